#include "http1/fuzz/head_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return nimbra::fuzz::headFuzzOne(data, size);
}

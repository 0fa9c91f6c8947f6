#include "server_plex/fuzz/server_answer_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return orvane::fuzz::serverAnswerFuzzOne(data, size);
}

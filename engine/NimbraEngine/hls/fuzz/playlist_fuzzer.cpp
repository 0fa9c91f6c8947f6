#include "hls/fuzz/playlist_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return nimbra::fuzz::playlistFuzzOne(data, size);
}

// libFuzzer's entry for one target; RIRA_FUZZ_ENTRY names it (Track, NumberText, Video).
#include "fuzzentries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    rira::fuzz::RIRA_FUZZ_ENTRY(data, size);
    return 0;
}

// libFuzzer target: arbitrary bytes handed to the processor as the state a
// host restores, then the state saved again (which must restore too), then a
// few blocks played. Any crash or sanitizer report is a finding.
#include "FuzzSupport.h"

#include <algorithm>
#include <limits>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& processor = fuzzsupport::freshSound();
    processor.setStateInformation (data, (int) std::min<size_t> (size, (size_t) std::numeric_limits<int>::max()));

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    processor.setStateInformation (saved.getData(), (int) saved.getSize());

    fuzzsupport::play (processor);
    return 0;
}

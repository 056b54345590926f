// libFuzzer target: arbitrary bytes as a preset file of each kind, loaded by
// the processor's preset manager of that kind and read by the library scan's
// metadata reader, then a few blocks played. Any crash or sanitizer report is
// a finding.
#include "FuzzSupport.h"
#include "presets/PresetData.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& processor = fuzzsupport::freshSound();
    for (auto* manager : { &processor.mainPresetManager, &processor.varPresetManager })
    {
        const auto file = manager->getPresetFolder().getChildFile ("Fuzzed." + manager->fileExtension);
        file.replaceWithData (data, size);
        manager->loadPreset ("Fuzzed");
        PresetData::readFromFile (file);
        file.deleteFile();
    }

    fuzzsupport::play (processor);
    return 0;
}

#include "HostedPlugin.h"

juce::PluginDescription HostedPlugin::describe()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, QUORVANE_VST3_BUNDLE);
    if (found.isEmpty())
        return {};
    return *found.getFirst();
}

std::unique_ptr<juce::AudioPluginInstance> HostedPlugin::create (double sampleRate, int blockSize)
{
    // The bundle is scanned once per test program, as a host keeps its plug-in list.
    static const auto description = describe();
    juce::VST3PluginFormat format;
    juce::String error;
    return format.createInstanceFromDescription (description, sampleRate, blockSize, error);
}

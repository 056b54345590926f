#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <memory>

// Loads the built Quorvane.vst3 bundle through the framework's VST3 hosting, the
// way a DAW does: scan the bundle, create an instance, then talk to it only
// through the generic plug-in interface.
struct HostedPlugin
{
    static juce::PluginDescription describe();
    static std::unique_ptr<juce::AudioPluginInstance> create (double sampleRate = 48000.0, int blockSize = 512);
};

#pragma once

// The host's transport as the plug-in reads it at every block, and the
// host's switch of the plug-in's processing (VST3 setProcessing), which the
// framework's hosting only turns inside a deactivation.

#include "HostTestSupport.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <atomic>

namespace hosttest
{
struct Transport : juce::AudioPlayHead
{
    double rate = sampleRate;
    std::atomic<juce::int64> sample { 0 };
    std::atomic<bool> playing { false };

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        const auto at = sample.load();
        info.setTimeInSamples (at);
        info.setTimeInSeconds ((double) at / rate);
        info.setBpm (120.0);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setPpqPosition ((double) at / rate * 2.0);
        info.setIsPlaying (playing.load());
        return info;
    }
};

inline void setProcessing (juce::AudioPluginInstance& plugin, bool on)
{
    auto* component = static_cast<Steinberg::FUnknown*> (plugin.getPlatformSpecificData());
    ASSERT_NE (component, nullptr);
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    ASSERT_EQ (component->queryInterface (Steinberg::Vst::IAudioProcessor::iid, (void**) &processor), Steinberg::kResultOk);
    processor->setProcessing (on ? 1 : 0);
    processor->release();
}
} // namespace hosttest

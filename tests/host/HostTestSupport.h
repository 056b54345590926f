#pragma once

// What the host tests share: finding a parameter by ID in the layout, setting
// it as a host does (the change reaches the plug-in with the next block, on
// the audio thread) and playing blocks with MIDI.

#include "HostedPlugin.h"
#include "../processor/ParameterLayoutRows.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace hosttest
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

using Events = std::vector<std::pair<int, juce::MidiMessage>>;

inline int indexOf (const char* id)
{
    for (int i = 0; i < (int) std::size (layout::layoutRows); ++i)
        if (juce::String (layout::layoutRows[i].id) == id)
            return i;
    return -1;
}

inline juce::AudioProcessorParameter* parameterOf (juce::AudioPluginInstance& plugin, const char* id)
{
    const int index = indexOf (id);
    return index >= 0 ? plugin.getParameters()[index] : nullptr;
}

// The normalised value of a plain one, by the layout's range.
inline float normalisedOf (juce::AudioPluginInstance& plugin, const char* id, float plain)
{
    const auto& row = layout::layoutRows[indexOf (id)];
    if (row.choices != layout::Choices::none)
        return plain / (float) (parameterOf (plugin, id)->getNumSteps() - 1);
    juce::NormalisableRange<float> range (row.start, row.end, row.interval, row.skew, row.symmetric);
    return range.convertTo0to1 (plain);
}

// Sets a parameter from its plain value through the host's interface.
inline void setPlain (juce::AudioPluginInstance& plugin, const char* id, float plain)
{
    auto* parameter = parameterOf (plugin, id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValue (normalisedOf (plugin, id, plain));
}

inline juce::AudioBuffer<float> play (juce::AudioPluginInstance& plugin, int numBlocks, const Events& events = {})
{
    juce::AudioBuffer<float> out (2, numBlocks * blockSize), block (2, blockSize);
    juce::MidiBuffer midi;
    for (int b = 0; b < numBlocks; ++b)
    {
        midi.clear();
        for (const auto& [position, message] : events)
            if (position >= b * blockSize && position < (b + 1) * blockSize)
                midi.addEvent (message, position - b * blockSize);
        block.clear();
        plugin.processBlock (block, midi);
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, b * blockSize, block, c, 0, blockSize);
    }
    return out;
}
} // namespace hosttest

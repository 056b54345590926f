#pragma once

// The real processor, prepared as a host prepares it, with helpers that set
// parameters as the host does, render blocks with MIDI and a play head, and
// read back what a musician or a host would notice.

#include "parameters/AudioParameterConnectableValue.h"
#include "processor/QuorvaneAudioProcessor.h"
#include "synth/SynthTestSupport.h"
#include "MessageLoop.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace processortest
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// What a change of the voices leaves for the message thread (their
// successors built aside and armed), done now, as a host's message thread
// does between two blocks.
inline void buildAskedVoices (QuorvaneAudioProcessor& processor)
{
    processor.messageThreadRequests.runPending();
}

// Sets a parameter from its plain value the way the host does (normalised,
// with the host notified).
inline void setParameter (juce::AudioProcessorValueTreeState& state, const juce::String& id, float plainValue)
{
    auto* parameter = state.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

inline float plainValue (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    auto* parameter = state.getParameter (id);
    return parameter->convertFrom0to1 (parameter->getValue());
}

// A host's play head: a position with whatever fields the test sets, or none.
struct TestPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return position; }
    juce::Optional<PositionInfo> position;

    static PositionInfo withTempo (double bpm, bool playing = true, double ppq = 0.0)
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        info.setPpqPosition (ppq);
        info.setIsPlaying (playing);
        return info;
    }
};

using Events = TimedEvents;

// Renders numBlocks blocks; each event's position counts from the start of
// this call. Returns the whole output, two channels.
inline juce::AudioBuffer<float> render (QuorvaneAudioProcessor& processor, int numBlocks, const Events& events = {},
                                        int block = blockSize)
{
    juce::AudioBuffer<float> out (2, numBlocks * block);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    for (int b = 0; b < numBlocks; ++b)
    {
        gatherBlockMidi (midi, events, b * block, block);

        buffer.clear();
        processor.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, b * block, buffer, c, 0, block);
    }
    return out;
}

inline bool isSilent (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = start; i < start + length; ++i)
            if (buffer.getSample (c, i) != 0.0f)
                return false;
    return true;
}

// The first sample at which two renders differ in any bit, in either
// channel; -1 when none does.
inline int firstDifferingSample (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int i = 0; i < std::min (a.getNumSamples(), b.getNumSamples()); ++i)
        for (int c = 0; c < 2; ++c)
            if (std::memcmp (a.getReadPointer (c, i), b.getReadPointer (c, i), sizeof (float)) != 0)
                return i;
    return -1;
}

inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;
    return true;
}

// A plain, repeatable sound: one sine oscillator per voice at unity output
// gain, no random start phases, the filters open, every effect off.
inline void setPlainSound (QuorvaneAudioProcessor& processor)
{
    auto& p = processor.parameters;
    setParameter (p, "OUTGAIN", 1.0f);
    setParameter (p, "RANDOMOSCPHASE", 0.0f);
    for (int n = 2; n <= 7; ++n)
        setParameter (p, "OSC" + juce::String (n) + "ON", 0.0f);
    setParameter (p, "OSC1WAVETYPE", 1.0f);
    setParameter (p, "FILTER1ONOFF", 0.0f);
    setParameter (p, "ATTACK", 0.0001f);
}

// A processor built and prepared at 48 kHz in blocks of 512.
inline std::unique_ptr<QuorvaneAudioProcessor> makePrepared (std::function<void (QuorvaneAudioProcessor&)> beforePrepare = {})
{
    auto processor = std::make_unique<QuorvaneAudioProcessor>();
    if (beforePrepare)
        beforePrepare (*processor);
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}

// The rows of the live matrix as the stored-row records describe them.
inline std::vector<ConnectionInfo> liveRows (QuorvaneAudioProcessor& processor)
{
    const std::scoped_lock lock (processor.matrixMutex);
    std::vector<ConnectionInfo> rows;
    for (const auto& connection : processor.connections)
        rows.push_back (ConnectionInfo::fromConnection (connection));
    return rows;
}

// The rows alone, without the per-voice copies.
inline std::vector<ConnectionInfo> rowsOnly (const std::vector<ConnectionInfo>& infos)
{
    std::vector<ConnectionInfo> rows;
    for (const auto& info : infos)
        if (! info.isChild)
            rows.push_back (info);
    return rows;
}

inline int countRow (QuorvaneAudioProcessor& processor, int rowId)
{
    const std::scoped_lock lock (processor.matrixMutex);
    int count = 0;
    for (const auto& connection : processor.connections)
        count += connection.parentId == rowId ? 1 : 0;
    return count;
}

// Every parameter of both states by ID, plain values (a modulatable one's
// exact base, which can lie off its parameter's grid).
inline std::map<juce::String, float> allParameterValues (QuorvaneAudioProcessor& processor)
{
    std::map<juce::String, float> values;
    for (auto* parameter : processor.getParameters())
    {
        if (auto* connectable = dynamic_cast<AudioParameterConnectableValue*> (parameter))
            values[connectable->paramID] = connectable->getConnectableValue()->baseValue;
        else if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values[ranged->paramID] = ranged->convertFrom0to1 (ranged->getValue());
    }
    return values;
}

inline juce::MemoryBlock stateOf (QuorvaneAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// Runs a check on every voice, naming the voice when it fails.
inline void forEveryVoice (QuorvaneAudioProcessor& processor, const std::function<void (SynthVoice&)>& check)
{
    for (int i = 0; i < processor.synth.getNumVoices(); ++i)
    {
        SCOPED_TRACE (testing::Message() << "voice " << i + 1);
        check (*processor.synth.getSynthVoice (i));
    }
}

using ::runMessages;
} // namespace processortest

#pragma once

// What the host tests share: finding a parameter by ID in the layout, setting
// it as a host does (the change reaches the plug-in with the next block, on
// the audio thread), playing blocks with MIDI at any block sizes, patches the
// engine takes at once, the checks a host makes on every output sample, pitch
// from the spectrum (AudioMeasures.h), the plug-in's own state inside the
// host's blob, audio threads of their own while this thread goes on
// dispatching messages, as in a DAW, and the host's window around the
// plug-in's editor.

#include "HostedPlugin.h"
#include "../AudioMeasures.h"
#include "../TimedMidi.h"
#include "../processor/ParameterLayoutRows.h"

#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace hosttest
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int ourParameterCount = (int) std::size (layout::layoutRows);

using Events = TimedEvents;

inline int indexOf (const char* id)
{
    for (int i = 0; i < ourParameterCount; ++i)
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

struct Setting
{
    const char* id;
    float plain;
};

// Renders blocks of the given sizes one after the other (a size may be 0);
// each event's position counts from the start of this call. Returns the
// whole output, two channels.
inline juce::AudioBuffer<float> playBlocks (juce::AudioPluginInstance& plugin, const std::vector<int>& sizes,
                                            const Events& events = {})
{
    int total = 0;
    int largest = 0;
    for (const int size : sizes)
    {
        total += size;
        largest = std::max (largest, size);
    }

    juce::AudioBuffer<float> out (2, total), block (2, largest);
    juce::MidiBuffer midi;
    int start = 0;
    for (const int size : sizes)
    {
        gatherBlockMidi (midi, events, start, size);
        block.setSize (2, size, false, false, true);
        block.clear();
        plugin.processBlock (block, midi);
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, start, block, c, 0, size);
        start += size;
    }
    return out;
}

inline juce::AudioBuffer<float> play (juce::AudioPluginInstance& plugin, int numBlocks, const Events& events = {},
                                      int size = blockSize)
{
    return playBlocks (plugin, std::vector<int> ((size_t) numBlocks, size), events);
}

// The host stops and prepares the plug-in again (message thread; the host
// skips a preparation that changes nothing unless it released first).
inline void prepareAgain (juce::AudioPluginInstance& plugin, double rate = sampleRate, int size = blockSize)
{
    plugin.releaseResources();
    plugin.prepareToPlay (rate, size);
}

// Sets a patch through the host's interface, hands it over with one block,
// then prepares again: the engine starts from the whole patch at once, without
// the voice rebuild a change of voices makes while it plays.
inline void applyPatch (juce::AudioPluginInstance& plugin, const std::vector<Setting>& patch,
                        double rate = sampleRate, int size = blockSize)
{
    for (const auto& setting : patch)
        setPlain (plugin, setting.id, setting.plain);
    play (plugin, 1, {}, size);
    prepareAgain (plugin, rate, size);
}

// One plain saw on every voice: no other oscillator, no filter, no effect, no
// random phase or voice variance, unity output gain.
inline std::vector<Setting> singleSaw()
{
    return { { "RANDOMOSCPHASE", 0.0f }, { "SLOP", 0.0f }, { "OUTGAIN", 1.0f }, { "OSC1WAVETYPE", 2.0f },
             { "OSC2ON", 0.0f }, { "OSC3ON", 0.0f }, { "OSC4ON", 0.0f }, { "OSC5ON", 0.0f }, { "OSC6ON", 0.0f },
             { "OSC7ON", 0.0f }, { "FILTER1ONOFF", 0.0f }, { "FILTER2ONOFF", 0.0f }, { "ATTACK", 0.001f },
             { "SUSTAIN", 0.999f } };
}

// The first sample a host must never receive (not a number, infinite,
// subnormal or above 1.0 in magnitude), described; empty when there is none.
inline juce::String firstBadSample (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        const auto* samples = buffer.getReadPointer (c);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float x = samples[i];
            const auto kind = std::fpclassify (x);
            if (kind == FP_NAN || kind == FP_INFINITE || kind == FP_SUBNORMAL || std::abs (x) > 1.0f)
                return "channel " + juce::String (c) + " sample " + juce::String (i) + ": " + juce::String (x, 10);
        }
    }
    return {};
}

using audiomeasure::centsBetween;
using audiomeasure::decibels;
using audiomeasure::dominantFrequency;
using audiomeasure::levelEnvelope;
using audiomeasure::modulationRate;
using audiomeasure::noteFrequency;
using audiomeasure::pitchTrack;
using audiomeasure::toneLevel;

// The plug-in's own state inside the host's: the "IComponent" stream holds the
// plug-in's block followed by the framework's private data.
inline std::unique_ptr<juce::XmlElement> masterOf (const juce::MemoryBlock& hostState)
{
    auto host = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    if (host == nullptr || host->getChildByName ("IComponent") == nullptr)
        return nullptr;
    juce::MemoryBlock component;
    component.fromBase64Encoding (host->getChildByName ("IComponent")->getAllSubText());
    return juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
}

// The host's state with the "IComponent" stream replaced by the given bytes.
inline juce::MemoryBlock withComponent (const juce::MemoryBlock& hostState, const juce::MemoryBlock& component)
{
    auto host = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    auto* element = host->getChildByName ("IComponent");
    element->deleteAllTextElements();
    element->addTextElement (component.toBase64Encoding());

    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*host, result);
    return result;
}

// The host's state with the plug-in's "Master" replaced.
inline juce::MemoryBlock withMaster (const juce::MemoryBlock& hostState, const juce::XmlElement& master)
{
    juce::MemoryBlock component;
    juce::AudioProcessor::copyXmlToBinary (master, component);
    return withComponent (hostState, component);
}

// A matrix row as a saved state holds it, added under the master element's
// "ModMatrix".
inline void addSavedMatrixRow (juce::XmlElement& master, const char* source, const char* destination, double amount,
                               int parentId, const char* secondary = "NONE")
{
    auto* connection = master.getChildByName ("ModMatrix")->createNewChildElement ("Connection");
    connection->setAttribute ("sourceID", source);
    connection->setAttribute ("destinationID", destination);
    connection->setAttribute ("amplitude", amount);
    connection->setAttribute ("isChild", 0);
    connection->setAttribute ("parentId", parentId);
    connection->setAttribute ("secondarySourceID", secondary);
}

inline juce::MemoryBlock stateOf (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    return state;
}

// The host-visible value of every one of our parameters.
inline std::vector<float> parameterValues (juce::AudioPluginInstance& plugin)
{
    std::vector<float> values;
    for (int i = 0; i < ourParameterCount; ++i)
        values.push_back (plugin.getParameters()[i]->getValue());
    return values;
}

// Runs each body on a thread of its own, as a host's audio threads, while this
// thread (the host's message thread) keeps dispatching messages; returns once
// every body has finished.
inline void onAudioThreads (const std::vector<std::function<void()>>& bodies)
{
    std::atomic<int> running { (int) bodies.size() };
    std::vector<std::thread> threads;
    for (const auto& body : bodies)
        threads.emplace_back ([&body, &running]
        {
            body();
            --running;
        });
    while (running > 0)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    for (auto& thread : threads)
        thread.join();
}

inline void onAudioThread (const std::function<void()>& body)
{
    onAudioThreads ({ body });
}

// Runs the host's message thread for a while.
inline void dispatchFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Runs the host's message thread until done() holds (true) or the time is up (false).
inline bool dispatchUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    while (! done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        dispatchFor (5);
    }
    return true;
}

// What the host reads once the plug-in's reports of what its macros wrote
// have come: messages run until the reads hold still for 60 ms, for at least
// 50 ms and at most two seconds, since a loaded machine runs its timers late.
inline std::vector<float> settledParameterValues (juce::AudioPluginInstance& plugin)
{
    dispatchFor (50);
    auto values = parameterValues (plugin);
    for (int waited = 0, still = 0; waited < 2000 && still < 60; waited += 20)
    {
        dispatchFor (20);
        auto again = parameterValues (plugin);
        still = again == values ? still + 20 : 0;
        values = std::move (again);
    }
    return values;
}

// The host's window around the plug-in's view, on the test display. The view
// attaches the plug-in's editor when the window is shown, and detaches and
// deletes it when the view is deleted. While it is attached, the plug-in's
// message thread is the host's.
class HostWindow
{
public:
    explicit HostWindow (juce::AudioPluginInstance& plugin) : view (plugin.createEditorIfNeeded())
    {
        if (view == nullptr)
            return;
        window.setSize (1200, 800);
        window.addAndMakeVisible (*view);
        window.addToDesktop (0);
        window.setVisible (true);
    }

    ~HostWindow()
    {
        view.reset();
        window.removeFromDesktop();
    }

    juce::Component window;
    std::unique_ptr<juce::AudioProcessorEditor> view;
};
} // namespace hosttest

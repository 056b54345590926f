#pragma once

// What the host tests share: finding a parameter by ID in the layout, setting
// it as a host does (the change reaches the plug-in with the next block, on
// the audio thread), playing blocks with MIDI at any block sizes, patches the
// engine takes at once, the checks a host makes on every output sample, pitch
// from the spectrum (AudioMeasures.h), the plug-in's own state inside the
// host's blob, audio threads of their own while this thread goes on
// dispatching messages, as in a DAW, and the host's window around the
// plug-in's editor; and the scenes of a held sound that a host changes
// between blocks (automation, a state load) in several rates and block sizes.

#include "HostedPlugin.h"
#include "StepMeasure.h"
#include "../AudioMeasures.h"
#include "../MessageLoop.h"
#include "../TimedMidi.h"
#include "../processor/ParameterLayoutRows.h"

#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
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
using audiomeasure::largestDifference;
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

// The folder of main presets the plug-in's library lists (below the test's
// fresh HOME).
inline juce::File libraryMainFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("TavrinAudio/Quorvane/Presets/Main");
}

// A main preset in the library the browser lists, made from the plug-in's
// own state: its parameters with the given plain values, its voice variance,
// and rows rows in its matrix, taking turns between a global row and a
// per-voice one.
inline bool writeLibraryPreset (juce::AudioPluginInstance& plugin, const juce::String& name,
                                const std::vector<Setting>& settings, int rows = 0)
{
    auto master = masterOf (stateOf (plugin));
    if (master == nullptr || master->getChildByName ("ModMatrix") == nullptr)
        return false;
    for (int row = 0; row < rows; ++row)
        addSavedMatrixRow (*master, row % 2 == 0 ? "SLOP" : "LFO1", row % 2 == 0 ? "REVERBDRYWET" : "FILTERFREQ",
                           0.1 + 0.001 * row, row + 1);

    juce::XmlElement preset ("Preset");
    for (const char* tag : { "Parameters", "ModMatrix", "VoiceVarParams" })
    {
        const auto* child = master->getChildByName (tag);
        if (child == nullptr)
            return false;
        preset.addChildElement (new juce::XmlElement (*child));
    }
    for (const auto& setting : settings)
    {
        auto* entry = preset.getChildByName ("Parameters")->getChildByAttribute ("id", setting.id);
        if (entry == nullptr)
            return false;
        entry->setAttribute ("value", setting.plain);
    }
    preset.createNewChildElement ("PatchInfo");

    const auto folder = libraryMainFolder();
    return folder.createDirectory() && preset.writeTo (folder.getChildFile (name + ".qv"));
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

// Runs the host's message thread until done() holds (true) or the time is up
// (false): by default the generous wait, as long as a loaded machine running
// the sanitizers may take for what should come at once.
inline bool dispatchUntil (const std::function<bool()>& done, int timeoutMs = generousWaitMs)
{
    return runMessagesUntil (done, timeoutMs);
}

// A change of the voice count or of legato, set by the host: handed over
// with the next block, after which the plug-in's message thread builds the
// new voices aside (at its next turn, which a busy machine may give it late);
// the block after that takes them in. Returns the block that handed it over.
inline juce::AudioBuffer<float> handOverVoiceChange (juce::AudioPluginInstance& plugin, int size = blockSize)
{
    auto block = play (plugin, 1, {}, size);
    dispatchFor (1000);
    return block;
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

// A scene's rate and block size.
struct Format
{
    double rate;
    int block;
};

inline constexpr Format formats[] = { { 48000.0, 64 }, { 48000.0, 512 }, { 48000.0, 2048 },
                                      { 192000.0, 64 }, { 192000.0, 512 }, { 192000.0, 2048 } };

inline const char* const onSwitchIds[] = { "SATURATIONBYPASS", "FILTERBYPASS", "CHORUSBYPASS",
                                           "FLUTTERBYPASS", "DELAYBYPASS", "REVERBBYPASS" };

// One sine on every voice, every effect off.
inline std::vector<Setting> heldSine (float outputGain = 0.5f)
{
    auto patch = singleSaw();
    patch.push_back ({ "OSC1WAVETYPE", 1.0f });   // "Sine"
    patch.push_back ({ "OUTGAIN", outputGain });
    patch.push_back ({ "ATTACK", 0.005f });
    for (const auto* id : onSwitchIds)
        patch.push_back ({ id, 0.0f });
    return patch;
}

// Fixed oscillator start phases and every effect on, so every setting is heard.
inline std::vector<Setting> everyEffectOn()
{
    auto patch = std::vector<Setting> { { "RANDOMOSCPHASE", 0.0f } };
    for (const auto* id : onSwitchIds)
        patch.push_back ({ id, 1.0f });
    return patch;
}

// A plug-in prepared in the format with the patch taken (applyPatch).
inline std::unique_ptr<juce::AudioPluginInstance> pluginWith (const Format& format, const std::vector<Setting>& patch)
{
    auto plugin = HostedPlugin::create (format.rate, format.block);
    if (plugin == nullptr)
        return nullptr;
    plugin->prepareToPlay (format.rate, format.block);
    applyPatch (*plugin, patch, format.rate, format.block);
    return plugin;
}

// A new instance given the plug-in's state before its preparation, as a DAW
// reopens a project, then prepared in the format.
inline std::unique_ptr<juce::AudioPluginInstance> restoredFrom (juce::AudioPluginInstance& plugin, const Format& format)
{
    auto restored = HostedPlugin::create (format.rate, format.block);
    if (restored == nullptr)
        return nullptr;
    const auto state = stateOf (plugin);
    restored->setStateInformation (state.getData(), (int) state.getSize());
    restored->prepareToPlay (format.rate, format.block);
    return restored;
}

inline int samplesOf (const Format& format, double seconds)
{
    return (int) std::round (seconds * format.rate);
}

// Renders seconds of sound in the format's blocks, the notes placed from the
// start, calling between each block and the next whatever is due before the
// block starting at that sample (a host's automation or state load).
struct BetweenBlocks
{
    double seconds;
    std::function<void (juce::AudioPluginInstance&)> change;
};

struct Render
{
    juce::AudioBuffer<float> out;
    std::vector<int> changedAt;   // the sample each change landed on
};

inline Render render (juce::AudioPluginInstance& plugin, const Format& format, double seconds, const Events& notes,
                      const std::vector<BetweenBlocks>& changes = {})
{
    const int total = samplesOf (format, seconds);
    Render result;
    result.out.setSize (2, total);
    juce::AudioBuffer<float> block (2, format.block);
    juce::MidiBuffer midi;
    size_t next = 0;
    for (int start = 0; start < total; start += format.block)
    {
        for (; next < changes.size() && samplesOf (format, changes[next].seconds) <= start; ++next)
        {
            changes[next].change (plugin);
            result.changedAt.push_back (start);
        }
        const int size = std::min (format.block, total - start);
        block.setSize (2, size, false, false, true);
        block.clear();
        gatherBlockMidi (midi, notes, start, size);
        plugin.processBlock (block, midi);
        for (int c = 0; c < 2; ++c)
            result.out.copyFrom (c, start, block, c, 0, size);
    }
    return result;
}

// How two renders differ: the first sample that differs in any bit (-1 when
// none does) and the largest difference.
struct Difference
{
    int at = -1;
    float largest = 0.0f;
};

inline Difference differenceOf (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    Difference d;
    for (int i = 0; i < std::min (a.getNumSamples(), b.getNumSamples()); ++i)
    {
        for (int c = 0; c < 2; ++c)
        {
            if (d.at < 0 && std::memcmp (a.getReadPointer (c, i), b.getReadPointer (c, i), sizeof (float)) != 0)
                d.at = i;
            d.largest = std::max (d.largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));
        }
    }
    return d;
}

inline juce::String describe (const Difference& d, const Format& format)
{
    if (d.at < 0)
        return "none";
    return "from " + juce::String (1000.0 * d.at / format.rate, 2) + " ms, largest " + juce::String (d.largest, 6)
           + " (" + juce::String (decibels (d.largest), 1) + " dBFS)";
}

inline BetweenBlocks setAt (double seconds, const char* id, float plain)
{
    return { seconds, [id, plain] (juce::AudioPluginInstance& plugin) { setPlain (plugin, id, plain); } };
}

inline BetweenBlocks loadAt (double seconds, juce::MemoryBlock state)
{
    return { seconds, [state = std::move (state)] (juce::AudioPluginInstance& plugin)
             {
                 plugin.setStateInformation (state.getData(), (int) state.getSize());
             } };
}

// The held sound's own step in the render's stretch [from, to) seconds.
inline float steadyOf (const Render& r, const Format& format, double from, double to)
{
    return steps::steadyStep (r.out, samplesOf (format, from), samplesOf (format, to - from));
}

// An event's largest step in the 20 ms around it.
inline float eventStepOf (const Render& r, const Format& format, int at)
{
    return steps::largestStep (r.out, at - samplesOf (format, 0.01), samplesOf (format, 0.02));
}

// Every event's step against the steady figure given, with its context.
inline void expectNoClick (const Render& r, const Format& format, int at, float steady, const juce::String& what)
{
    const float event = eventStepOf (r, format, at);
    EXPECT_GT (steady, 0.0f) << what;
    EXPECT_LE (event, steps::boundOverSteady * steady)
        << what << " at " << format.rate << " Hz, blocks of " << format.block << ": step " << event
        << " against a steady " << steady;
}

inline juce::String traceOf (const Format& format)
{
    return juce::String (format.rate) + " Hz, blocks of " + juce::String (format.block);
}
} // namespace hosttest

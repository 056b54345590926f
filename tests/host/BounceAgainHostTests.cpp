// A DAW bounces a project with the instance it has loaded: it stops, prepares
// the plug-in again for the offline render (maybe after giving it the
// project's state once more), or only stops and restarts its processing, and
// plays the project from its start while its message loop runs. Heard
// through the built bundle, every such bounce is the one a newly loaded
// instance renders, sample for sample, when the project sets the controllers
// it uses before its notes, as DAWs send them at a start. Those controllers
// (the sustain pedal, the wheels, channel pressure) are the player's: a stop
// or a preparation leaves them where they were, and the next note hears them.
#include "HostTransport.h"

#include <cstring>
#include <iostream>

using namespace hosttest;

namespace
{
juce::MidiMessage keyDown (int note, int velocity)
{
    return juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity);
}

juce::MidiMessage pedal (bool down)
{
    return juce::MidiMessage::controllerEvent (1, 64, down ? 127 : 0);
}

juce::MidiMessage modWheel (int value)
{
    return juce::MidiMessage::controllerEvent (1, 1, value);
}

// A project: its patch and matrix rows (amount 0.7, onto filter 1's cutoff),
// its notes, and the host's automation, each change landing with the block
// that starts at or after its time.
struct Project
{
    const char* name;
    int block;
    std::vector<Setting> patch;
    std::vector<const char*> filterRows;
    Events notes;
    std::vector<std::pair<double, Setting>> automation;
};

constexpr double projectSeconds = 0.4;

// The project's state, as a DAW keeps it with the project.
juce::MemoryBlock projectState (const Project& project)
{
    auto plugin = pluginWith ({ sampleRate, project.block }, project.patch);
    if (plugin == nullptr)
        return {};
    auto master = masterOf (stateOf (*plugin));
    if (master == nullptr)
        return {};
    int row = 0;
    for (const auto* source : project.filterRows)
        addSavedMatrixRow (*master, source, "FILTERFREQ", 0.7, ++row);
    return withMaster (stateOf (*plugin), *master);
}

// A new instance opening the project, prepared to play live or to bounce.
std::unique_ptr<juce::AudioPluginInstance> opened (const juce::MemoryBlock& state, const Format& format,
                                                   Transport& transport, bool offline)
{
    auto plugin = HostedPlugin::create (format.rate, format.block);
    if (plugin == nullptr)
        return nullptr;
    plugin->setStateInformation (state.getData(), (int) state.getSize());
    plugin->setPlayHead (&transport);
    plugin->setNonRealtime (offline);
    plugin->prepareToPlay (format.rate, format.block);
    return plugin;
}

// Plays the project from its start with the transport running, in the
// format's blocks; the transport stops after the last block.
juce::AudioBuffer<float> bounce (juce::AudioPluginInstance& plugin, Transport& transport, const Project& project,
                                 const Format& format)
{
    const int total = samplesOf (format, projectSeconds);
    juce::AudioBuffer<float> out (2, total), block (2, format.block);
    juce::MidiBuffer midi;
    size_t next = 0;
    transport.playing = true;
    for (int start = 0; start < total; start += format.block)
    {
        for (; next < project.automation.size() && samplesOf (format, project.automation[next].first) <= start; ++next)
            setPlain (plugin, project.automation[next].second.id, project.automation[next].second.plain);
        const int size = std::min (format.block, total - start);
        transport.sample = start;
        block.setSize (2, size, false, false, true);
        block.clear();
        gatherBlockMidi (midi, project.notes, start, size);
        plugin.processBlock (block, midi);
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, start, block, c, 0, size);
    }
    transport.playing = false;
    return out;
}

// The same, on an audio thread of its own while this thread runs the
// host's message loop; first, on that thread, whatever the host does there
// before it plays.
juce::AudioBuffer<float> bounceBesideMessageLoop (juce::AudioPluginInstance& plugin, Transport& transport,
                                                  const Project& project, const Format& format,
                                                  const std::function<void()>& before = {})
{
    juce::AudioBuffer<float> out;
    onAudioThread ([&]
    {
        if (before)
            before();
        out = bounce (plugin, transport, project, format);
    });
    return out;
}

// How the host goes from one bounce to the next. Preparing again, the
// framework's hosting deactivates the plug-in first, which stops its
// processing (the plug-in's reset) and releases it; a host that only stops
// and restarts processing reaches the plug-in's reset alone.
enum class Again
{
    preparedAgain,
    stateGivenAndPreparedAgain,
    processingStoppedAndStarted,
};

const char* nameOf (Again again)
{
    switch (again)
    {
        case Again::preparedAgain:               return "prepared again";
        case Again::stateGivenAndPreparedAgain:  return "state given, prepared again";
        case Again::processingStoppedAndStarted: return "processing stopped and started";
    }
    return "";
}

std::vector<Project> projects()
{
    // A chord under the pedal, let go, and two notes, the last still held
    // when the bounce ends.
    const Events chordUnderThePedal { { 0, pedal (true) },
                                      { 960, keyDown (48, 100) }, { 960, keyDown (55, 120) }, { 960, keyDown (64, 90) },
                                      { 4800, juce::MidiMessage::noteOff (1, 48) },
                                      { 4800, juce::MidiMessage::noteOff (1, 55) },
                                      { 4800, juce::MidiMessage::noteOff (1, 64) },
                                      { 7200, pedal (false) },
                                      { 9600, keyDown (60, 80) }, { 9600, keyDown (67, 80) },
                                      { 14400, juce::MidiMessage::noteOff (1, 60) } };

    // A saw through filter 1, opened by the project's rows; every effect
    // with lines on, the delay's echoes ringing past the bounce's end.
    auto filteredSaw = singleSaw();
    for (const Setting s : { Setting { "OUTGAIN", 0.5f }, Setting { "FILTER1ONOFF", 1.0f }, Setting { "FILTERFREQ", 300.0f } })
        filteredSaw.push_back (s);
    auto filteredSawThroughLines = filteredSaw;
    for (const Setting s : { Setting { "CHORUSBYPASS", 1.0f }, Setting { "FLUTTERBYPASS", 1.0f },
                             Setting { "DELAYBYPASS", 1.0f }, Setting { "REVERBBYPASS", 1.0f },
                             Setting { "DELAYFEEDBACK", 0.6f }, Setting { "DELAYRATEL", 0.1f },
                             Setting { "DELAYRATER", 0.14f } })
        filteredSawThroughLines.push_back (s);

    // A short note, then a chord held by the pedal while the voice count goes
    // to 3 and up to 6, legato comes on and the count goes to 2; the bounce
    // ends with the pedal down and keys held. The automation puts the count
    // and legato back at the start, as a DAW's lanes do, and the pedal goes
    // up at the start, as a DAW sends it there.
    const Events pedalAndVoiceChanges { { 0, pedal (false) },
                                        { 0, keyDown (45, 90) }, { 240, juce::MidiMessage::noteOff (1, 45) },
                                        { 480, keyDown (48, 100) }, { 480, keyDown (52, 64) }, { 480, keyDown (55, 120) },
                                        { 480, keyDown (60, 88) }, { 480, keyDown (64, 110) },
                                        { 1440, pedal (true) },
                                        { 2400, juce::MidiMessage::noteOff (1, 48) },
                                        { 2400, juce::MidiMessage::noteOff (1, 52) },
                                        { 2400, juce::MidiMessage::noteOff (1, 55) },
                                        { 9600, pedal (false) },
                                        { 10080, keyDown (57, 90) }, { 10080, keyDown (62, 70) },
                                        { 14400, pedal (true) }, { 15360, keyDown (69, 100) } };

    // The wheels and channel pressure set before the first note, moved while
    // notes sound and left up when the bounce ends.
    const Events wheelsLeftUp { { 0, juce::MidiMessage::pitchWheel (1, 0x3000) }, { 0, modWheel (90) },
                                { 0, juce::MidiMessage::channelPressureChange (1, 70) },
                                { 480, keyDown (57, 100) },
                                { 4800, juce::MidiMessage::pitchWheel (1, 0x1000) },
                                { 7200, modWheel (30) }, { 7200, juce::MidiMessage::channelPressureChange (1, 120) },
                                { 9600, keyDown (64, 80) }, { 14400, juce::MidiMessage::noteOff (1, 57) } };

    // The same with the first note on the project's first sample, right
    // after the controllers, as a DAW sends them at a start.
    auto wheelsWithTheFirstNote = wheelsLeftUp;
    wheelsWithTheFirstNote[3].first = 0;

    return {
        { "the default patch, random phase off", 512, { { "RANDOMOSCPHASE", 0.0f } }, {}, chordUnderThePedal, {} },
        { "the wheels and channel pressure on the filter", 64, filteredSaw, { "MODWHEEL", "AFTERTOUCH" }, wheelsLeftUp, {} },
        { "the wheels and channel pressure on the filter, the first note with them", 64, filteredSaw,
          { "MODWHEEL", "AFTERTOUCH" }, wheelsWithTheFirstNote, {} },
        { "a free LFO on the filter, the delay, chorus, flutter and reverb on", 64, filteredSawThroughLines,
          { "LFO1" }, chordUnderThePedal, {} },
        { "the pedal and changes of the voices", 64, filteredSaw, { "LFO1", "VELOCITY" }, pedalAndVoiceChanges,
          { { 0.0, { "NUMVOICES", 8.0f } }, { 0.0, { "LEGATO", 0.0f } }, { 0.08, { "NUMVOICES", 3.0f } },
            { 0.14, { "NUMVOICES", 6.0f } }, { 0.17, { "LEGATO", 1.0f } }, { 0.25, { "NUMVOICES", 2.0f } } } },
    };
}
} // namespace

TEST (BounceAgainHost, EveryBounceOfTheLoadedInstanceIsTheBounceOfANewlyOpenedOne)
{
    // The project is opened and played live for a while (so everything in
    // the instance has run), then bounced twice; both bounces are the one a
    // newly opened instance renders.
    for (const auto& project : projects())
    {
        const Format format { sampleRate, project.block };
        const auto state = projectState (project);
        ASSERT_GT (state.getSize(), 0u);

        Transport newTransport;
        auto newlyOpened = opened (state, format, newTransport, true);
        ASSERT_NE (newlyOpened, nullptr);
        const auto reference = bounceBesideMessageLoop (*newlyOpened, newTransport, project, format);
        ASSERT_EQ (firstBadSample (reference), "") << project.name;
        ASSERT_GT (steps::levelDb (reference, samplesOf (format, 0.03), samplesOf (format, 0.05)), -40.0) << project.name;

        for (const auto again : { Again::preparedAgain, Again::stateGivenAndPreparedAgain, Again::processingStoppedAndStarted })
        {
            SCOPED_TRACE (testing::Message() << project.name << ", " << nameOf (again) << ", blocks of " << format.block);
            Transport transport;
            auto plugin = opened (state, format, transport, false);
            ASSERT_NE (plugin, nullptr);
            bounceBesideMessageLoop (*plugin, transport, project, format);

            // The host stops and sets the plug-in up for an offline render.
            dispatchFor (20);
            plugin->setNonRealtime (true);
            prepareAgain (*plugin, format.rate, format.block);
            const auto first = bounceBesideMessageLoop (*plugin, transport, project, format);

            // It stops again, its message loop runs on a while, and it bounces again.
            play (*plugin, 4, {}, format.block);
            dispatchFor (20);
            std::function<void()> beforePlaying;
            switch (again)
            {
                case Again::preparedAgain:
                    prepareAgain (*plugin, format.rate, format.block);
                    break;
                case Again::stateGivenAndPreparedAgain:
                    plugin->setStateInformation (state.getData(), (int) state.getSize());
                    prepareAgain (*plugin, format.rate, format.block);
                    break;
                case Again::processingStoppedAndStarted:
                    beforePlaying = [&plugin]
                    {
                        setProcessing (*plugin, false);
                        setProcessing (*plugin, true);
                    };
                    break;
            }
            const auto second = bounceBesideMessageLoop (*plugin, transport, project, format, beforePlaying);

            const auto firstAgainstNew = differenceOf (first, reference);
            const auto secondAgainstNew = differenceOf (second, reference);
            std::cout << "[ figures  ] " << project.name << ", " << nameOf (again) << ": the first bounce differs "
                      << describe (firstAgainstNew, format) << "; the second " << describe (secondAgainstNew, format)
                      << std::endl;
            EXPECT_EQ (firstAgainstNew.at, -1);
            EXPECT_EQ (secondAgainstNew.at, -1);
        }
    }
}

namespace
{
// A controller the player holds before the host stops, and what the next
// note shows of it: its level or its pitch over a stretch of the note.
struct HeldController
{
    const char* name;
    std::vector<const char*> filterRows;
    juce::MidiMessage controller;
    Events note;
    double from, to;   // seconds into the note's render
    bool isPitch;
};

std::vector<HeldController> heldControllers()
{
    const Events heldNote { { 0, keyDown (69, 100) } };
    const Events shortNote { { 0, keyDown (69, 100) }, { 4800, juce::MidiMessage::noteOff (1, 69) } };
    return {
        { "the sustain pedal down", {}, pedal (true), shortNote, 0.3, 0.4, false },
        { "the pitch wheel up", {}, juce::MidiMessage::pitchWheel (1, 0x3fff), heldNote, 0.1, 0.4, true },
        { "the mod wheel up", { "MODWHEEL" }, modWheel (127), heldNote, 0.1, 0.4, false },
        { "channel pressure", { "AFTERTOUCH" }, juce::MidiMessage::channelPressureChange (1, 127), heldNote, 0.1, 0.4, false },
    };
}

// How the host interrupts the live play between the controller and the note.
enum class Interruption
{
    none,
    processingStoppedAndStarted,
    preparedAgain,
    preparedForAnotherBlockSize,
};

// A saw through filter 1 and the case's rows onto its cutoff.
juce::MemoryBlock patchStateOf (const HeldController& held, const Format& format)
{
    auto filteredSaw = singleSaw();
    for (const Setting s : { Setting { "OUTGAIN", 0.5f }, Setting { "FILTER1ONOFF", 1.0f }, Setting { "FILTERFREQ", 300.0f } })
        filteredSaw.push_back (s);
    return projectState ({ held.name, format.block, filteredSaw, held.filterRows, {}, {} });
}

// Opens the patch live, plays 0.1 s with the controller (when given) at its
// start, interrupts, and returns the next 0.5 s with the note.
juce::AudioBuffer<float> noteAfter (const HeldController& held, const juce::MemoryBlock& state, bool withController,
                                    Interruption interruption, const Format& format)
{
    Transport transport;
    auto plugin = opened (state, format, transport, false);
    if (plugin == nullptr)
        return {};

    const int blocks = samplesOf (format, 0.1) / format.block;
    const Events controller = withController ? Events { { 0, held.controller } } : Events {};
    onAudioThread ([&] { play (*plugin, blocks, controller, format.block); });

    // (the note then comes in blocks of the new size)
    const int block = interruption == Interruption::preparedForAnotherBlockSize ? format.block / 4 : format.block;
    if (interruption == Interruption::preparedAgain || interruption == Interruption::preparedForAnotherBlockSize)
        prepareAgain (*plugin, format.rate, block);
    dispatchFor (20);

    juce::AudioBuffer<float> out;
    onAudioThread ([&]
    {
        if (interruption == Interruption::processingStoppedAndStarted)
        {
            setProcessing (*plugin, false);
            setProcessing (*plugin, true);
        }
        out = play (*plugin, samplesOf (format, 0.5) / block, held.note, block);
    });
    return out;
}

double measureOf (const HeldController& held, const juce::AudioBuffer<float>& out, const Format& format)
{
    const int start = samplesOf (format, held.from), length = samplesOf (format, held.to - held.from);
    return held.isPitch ? dominantFrequency (out, 0, start, length, format.rate) : steps::levelDb (out, start, length);
}
} // namespace

TEST (FreshStartHost, WhatThePlayerHoldsStaysThroughAStopOfProcessingAndAPreparation)
{
    // Played live: the note after the host stopped and restarted processing,
    // or prepared again (for the same blocks or another size), sounds as the
    // note played on without a stop, in level within 0.5 dB or in pitch
    // within 3 cents; the controller at rest would have given it another
    // sound. A row from the mod wheel or channel pressure plays the held
    // value from the note's first sample: once the output's 1 ms fade in
    // from silence is through, its first 50 ms are the same samples as the
    // note played on without a stop. (After a preparation they played
    // without the row until the first matrix pass: -16.6 dBFS apart for
    // 7.5 ms.)
    const Format format { sampleRate, blockSize };
    for (const auto& held : heldControllers())
    {
        SCOPED_TRACE (held.name);
        const auto state = patchStateOf (held, format);
        const auto played = [&] (bool withController, Interruption interruption)
        {
            const auto out = noteAfter (held, state, withController, interruption, format);
            EXPECT_EQ (firstBadSample (out), "");
            return out.getNumSamples() > 0 ? measureOf (held, out, format) : 0.0;
        };

        const double atRest = played (false, Interruption::none);
        const double kept = played (true, Interruption::none);
        if (held.isPitch)
            ASSERT_GT (std::abs (centsBetween (kept, atRest)), 100.0) << kept << " Hz against " << atRest << " Hz";
        else
            ASSERT_GT (std::abs (kept - atRest), 6.0) << kept << " dB against " << atRest << " dB";

        const auto keptNote = noteAfter (held, state, true, Interruption::none, format);
        const std::pair<Interruption, const char*> interruptions[] = {
            { Interruption::processingStoppedAndStarted, "processing stopped and started" },
            { Interruption::preparedAgain, "prepared again" },
            { Interruption::preparedForAnotherBlockSize, "prepared again for blocks of a quarter the size" },
        };
        for (const auto& [interruption, name] : interruptions)
        {
            SCOPED_TRACE (name);
            const auto note = noteAfter (held, state, true, interruption, format);
            ASSERT_EQ (firstBadSample (note), "");
            const double after = measureOf (held, note, format);
            // (from the end of the output's 1 ms fade in from silence, which a fresh start plays)
            const int fadedIn = samplesOf (format, 0.0015);
            const double opening = decibels (largestDifference (note, keptNote, fadedIn, samplesOf (format, 0.05) - fadedIn));
            std::cout << "[ figures  ] " << held.name << ", " << name << ": the next note " << after
                      << (held.isPitch ? " Hz" : " dB") << ", played on without a stop " << kept << ", the controller at rest "
                      << atRest << "; its first 50 ms (from 1.5 ms) differ from the note played on by " << opening << " dBFS" << std::endl;
            if (held.isPitch)
                EXPECT_NEAR (centsBetween (after, kept), 0.0, 3.0);
            else
                EXPECT_NEAR (after, kept, 0.5);
            if (! held.filterRows.empty())
                EXPECT_LT (opening, -120.0);
        }
    }
}

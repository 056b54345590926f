// A parameter sounds as its value says, whatever it was before: an instance
// where nothing moved, one where the host moved a parameter away and back,
// and one given a saved state play the same notes alike.
#include "HostTestSupport.h"

using namespace hosttest;

namespace
{
juce::MidiMessage keyDown (int note) { return juce::MidiMessage::noteOn (1, note, (juce::uint8) 100); }
juce::MidiMessage keyUp (int note) { return juce::MidiMessage::noteOff (1, note); }

// How far the render lies from the reference: the RMS of the difference
// against the reference's own, in dB (both channels).
double differenceDb (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& other)
{
    double difference = 0.0, level = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < reference.getNumSamples(); ++i)
        {
            const double r = reference.getSample (c, i), d = (double) other.getSample (c, i) - r;
            difference += d * d;
            level += r * r;
        }
    return level > 0.0 ? 10.0 * std::log10 (difference / level + 1.0e-30) : 0.0;
}

constexpr double sameSoundDb = -90.0;
} // namespace

TEST (ParameterHistoryHost, TheReverbRingsAtItsFeedbackNeverMovedMovedBackOrRestored)
{
    // The reverb took its feedback only when the value changed: untouched, it
    // rang with a decay of 0.1 while the knob read 0.5, and a project saved
    // with 0.5 came back 18 dB quieter in its tail than it was saved.
    const Format format { 48000.0, 512 };
    auto patch = heldSine();
    patch.push_back ({ "REVERBBYPASS", 1.0f });

    auto untouched = pluginWith (format, patch);
    auto moved = pluginWith (format, patch);
    ASSERT_NE (untouched, nullptr);
    ASSERT_NE (moved, nullptr);
    render (*moved, format, 0.5, {}, { setAt (0.1, "REVERBFEEDBACK", 0.9f), setAt (0.3, "REVERBFEEDBACK", 0.5f) });
    render (*untouched, format, 0.5, {});

    // Given the moved one's state before its preparation, as a DAW reopens a
    // project, it plays as many blocks as the others have.
    auto restored = restoredFrom (*moved, format);
    ASSERT_NE (restored, nullptr);
    play (*restored, 1, {}, format.block);
    render (*restored, format, 0.5, {});

    const Events note { { 0, keyDown (69) }, { 9600, keyUp (69) } };
    const auto reference = render (*untouched, format, 3.0, note).out;
    EXPECT_GT (steps::levelDb (reference, samplesOf (format, 2.0), samplesOf (format, 1.0)), -60.0) << "the tail rings on";
    EXPECT_LE (differenceDb (reference, render (*moved, format, 3.0, note).out), sameSoundDb) << "moved away and back";
    EXPECT_LE (differenceDb (reference, render (*restored, format, 3.0, note).out), sameSoundDb) << "restored";
}

TEST (ParameterHistoryHost, NoParameterSoundsOfHavingBeenMovedAwayAndBack)
{
    // Every parameter moved away from its value and back, each move handed
    // over in a block of no samples (so no time passes at the other value,
    // and what glides or runs free stands where it stood), with every effect
    // on. A chord then plays as on an instance left alone, handed as many
    // blocks of no samples. The parameters whose value the host cannot hand
    // back exactly are moved on an instance of their own: the plug-in puts
    // every value it is handed on the parameter's interval grid, where a
    // default may not lie (ATTACK's 0.01 does not), or a rounding away from
    // where the layout wrote it.
    //
    // Rendered as a bounce: a voice count or legato moved away and back asks
    // for new voices, which in real time the plug-in's message thread builds
    // at its next tick, and a loaded machine can give it that tick in the
    // middle of the chord; offline, the next block makes them.
    const Format format { 48000.0, 512 };
    const auto sound = everyEffectOn();
    const auto bounced = [&]
    {
        auto plugin = pluginWith (format, sound);
        if (plugin != nullptr)
            plugin->setNonRealtime (true);
        return plugin;
    };
    const Events chord { { 0, keyDown (48) }, { 0, keyDown (60) }, { 0, keyDown (67) }, { 12000, keyUp (48) },
                         { 12000, keyUp (60) }, { 12000, keyUp (67) } };

    const auto comesBackExactly = [&] (juce::AudioPluginInstance& plugin, int index)
    {
        const auto& row = layout::layoutRows[index];
        if (row.choices != layout::Choices::none)
            return true;
        auto plain = row.defaultValue;
        for (const auto& setting : sound)
            if (juce::String (setting.id) == row.id)
                plain = setting.plain;
        const juce::NormalisableRange<float> range (row.start, row.end, row.interval, row.skew, row.symmetric);
        return range.snapToLegalValue (range.convertFrom0to1 (plugin.getParameters()[index]->getValue())) == plain;
    };
    const auto moveAwayAndBack = [] (juce::AudioPluginInstance& plugin, int index, bool moves)
    {
        auto* parameter = plugin.getParameters()[index];
        const float value = parameter->getValue();
        if (moves)
            parameter->setValue (value < 0.5f ? 0.8f : 0.2f);
        playBlocks (plugin, { 0 });
        if (moves)
            parameter->setValue (value);
        playBlocks (plugin, { 0 });
    };
    const auto chordAfter = [&] (juce::AudioPluginInstance& plugin)
    {
        render (plugin, format, 0.5, {});
        return render (plugin, format, 1.5, chord).out;
    };

    auto untouched = bounced();
    auto moved = bounced();
    auto nearlyBack = bounced();
    ASSERT_NE (untouched, nullptr);
    ASSERT_NE (moved, nullptr);
    ASSERT_NE (nearlyBack, nullptr);
    std::vector<int> movable;
    juce::StringArray inexact;
    for (int index = 0; index < ourParameterCount; ++index)
    {
        const bool exact = comesBackExactly (*moved, index);
        if (exact)
            movable.push_back (index);
        else
            inexact.add (layout::layoutRows[index].id);
        moveAwayAndBack (*untouched, index, false);
        moveAwayAndBack (*moved, index, exact);
        moveAwayAndBack (*nearlyBack, index, ! exact);
    }
    std::cout << "[ figure   ] " << movable.size() << " parameters moved; not handed back exactly: "
              << inexact.joinIntoString (" ") << std::endl;
    EXPECT_GT (movable.size(), (size_t) ourParameterCount * 3 / 4);

    const auto reference = chordAfter (*untouched);
    EXPECT_GT (steps::levelDb (reference, 0, reference.getNumSamples()), -40.0);

    // Those the host hands back a grid step or a rounding away play within
    // what such a step makes (ATTACK's, 1 % of its time, −57 dB).
    const double nearly = differenceDb (reference, chordAfter (*nearlyBack));
    std::cout << "[ figure   ] moved and handed back nearly: " << nearly << " dB" << std::endl;
    EXPECT_LE (nearly, -50.0);

    const double all = differenceDb (reference, chordAfter (*moved));
    if (all <= sameSoundDb)
        return;

    // Which ones: each moved alone on an instance of its own.
    auto once = bounced();
    ASSERT_NE (once, nullptr);
    moveAwayAndBack (*once, 0, false);
    const auto referenceOnce = chordAfter (*once);
    juce::StringArray found;
    for (const int index : movable)
    {
        auto plugin = bounced();
        ASSERT_NE (plugin, nullptr);
        moveAwayAndBack (*plugin, index, true);
        if (const double alone = differenceDb (referenceOnce, chordAfter (*plugin)); alone > sameSoundDb)
            found.add (juce::String (layout::layoutRows[index].id) + " (" + juce::String (alone, 1) + " dB)");
    }
    ADD_FAILURE() << "every parameter moved away and back plays " << all << " dB from the instance left alone; each alone:\n"
                  << found.joinIntoString ("\n");
}

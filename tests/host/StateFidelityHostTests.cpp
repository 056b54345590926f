// What the host saves comes back as the same sound. Every parameter of both
// layouts, the oscillator macros included, set by the host on its audio
// thread and saved at once: a new instance given that state (state first,
// prepare after, as a DAW opens a project) plays the same notes bit for bit,
// reads through the host as the original did and saves the same values back.
// A state saved before the played coarse tunings were kept plays the pitch
// macro from its own value, and macros a host sets before it prepares the
// plug-in play as after. And the host validators' restoration round: random
// values for every parameter in a random order, read through the host, save,
// other random values, restore, and every parameter reads what the host read
// before the save.
#include "HostTestSupport.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <thread>

using namespace hosttest;

namespace
{
// The sound every row starts from: fixed oscillator start phases and every
// effect on, so the effects' settings are heard too.
const auto baseSound = everyEffectOn();

// Rows whose value is not the general one: the macros at values that move the
// oscillators audibly, and periodic shapes for the modulation oscillators
// (the random ones draw from the system's random source).
const std::map<juce::String, float> plainValueFor {
    { "MACROOSCPITCH", 12.0f },    { "MACROOSCNUM", 3.0f },      { "MACROOSCDETUNE", 0.5f },
    { "MACROOSCPANSPREAD", 0.5f }, { "MACROOSCMIX", 0.5f },      { "MACROOSCGAIN", 0.6f },
    { "MACROOSCSHAPE", 5.0f },     { "MACROOSCPULSE", 0.2f },    { "CHORUSOSC1SHAPE", 1.0f },
    { "CHORUSOSC2SHAPE", 1.0f },   { "FLUTTEROSC1SHAPE", 1.0f }, { "FLUTTEROSC2SHAPE", 1.0f },
};

// The output gain glides to a new value over a few blocks, so the instance
// that set it plays as a new instance given it only after them. A new voice
// count or legato needs no such wait: the voices are rebuilt in the block that
// hands the value over, where the old ones, playing nothing yet, fade out
// under the new ones, and the effects run on as in any other block.
const std::map<juce::String, int> leadInBlocksFor { { "OUTGAIN", 8 } };

// A frozen delay plays its line, empty here, and nothing else.
const std::set<juce::String> silentRows { "DELAYFREEZE" };

// The one row whose sound is not repeatable: random oscillator start phases.
const juce::String randomPhaseRow ("RANDOMOSCPHASE");

constexpr int playedBlocks = 10;

const Events chord {
    { 100, juce::MidiMessage::noteOn (1, 57, (juce::uint8) 110) },
    { 300, juce::MidiMessage::noteOn (1, 64, (juce::uint8) 80) },
    { 700, juce::MidiMessage::noteOn (1, 69, (juce::uint8) 60) },
    { 5 * blockSize, juce::MidiMessage::noteOff (1, 57) },
    { 6 * blockSize + 11, juce::MidiMessage::noteOff (1, 64) },
};

// A value the parameter can hold: on its interval grid, or one of its
// choices. Any other value is moved onto the grid inside the host's own call,
// where the framework's wrapper reports nothing back, so the host would go on
// reading a value that no parameter holds.
float valueOnGrid (juce::AudioPluginInstance& plugin, int index, float normalised)
{
    const auto& row = layout::layoutRows[index];
    if (row.choices != layout::Choices::none)
    {
        const auto last = (float) (plugin.getParameters()[index]->getNumSteps() - 1);
        return std::round (normalised * last) / last;
    }
    const juce::NormalisableRange<float> range (row.start, row.end, row.interval, row.skew, row.symmetric);
    return range.convertTo0to1 (range.snapToLegalValue (range.convertFrom0to1 (normalised)));
}

// A normalised value away from the one the parameter has, on its grid.
float valueAwayFrom (juce::AudioPluginInstance& plugin, int index)
{
    const auto& row = layout::layoutRows[index];
    if (const auto special = plainValueFor.find (row.id); special != plainValueFor.end())
        return normalisedOf (plugin, row.id, special->second);
    return valueOnGrid (plugin, index, plugin.getParameters()[index]->getValue() < 0.5f ? 0.8f : 0.2f);
}

std::unique_ptr<juce::XmlElement> savedChild (const juce::MemoryBlock& hostState, const char* tag)
{
    auto master = masterOf (hostState);
    if (master == nullptr || master->getChildByName (tag) == nullptr)
        return nullptr;
    return std::make_unique<juce::XmlElement> (*master->getChildByName (tag));
}

// Where the first sample differs, described; empty when none does.
juce::String firstDifference (const juce::AudioBuffer<float>& expected, const juce::AudioBuffer<float>& actual)
{
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            if (expected.getSample (c, i) != actual.getSample (c, i))
                return "channel " + juce::String (c) + " sample " + juce::String (i) + ": "
                     + juce::String (expected.getSample (c, i), 9) + " against " + juce::String (actual.getSample (c, i), 9);
    return {};
}
} // namespace

// The table of all our parameters in slices, so a test runner can run the
// slices side by side.
constexpr int rowsPerSlice = 50;
constexpr int numSlices = (ourParameterCount + rowsPerSlice - 1) / rowsPerSlice;

class EveryParameterSetByTheHost : public ::testing::TestWithParam<int>
{
};

TEST_P (EveryParameterSetByTheHost, ComesBackAsTheSameSoundInANewInstance)
{
    juce::StringArray faults;
    const int firstRow = GetParam() * rowsPerSlice;

    for (int index = firstRow; index < std::min (firstRow + rowsPerSlice, ourParameterCount); ++index)
    {
        const juce::String id (layout::layoutRows[index].id);

        auto original = HostedPlugin::create (sampleRate, blockSize);
        ASSERT_NE (original, nullptr);
        original->prepareToPlay (sampleRate, blockSize);

        const int leadInBlocks = leadInBlocksFor.count (id) > 0 ? leadInBlocksFor.at (id) : 0;

        // The host hands the values over inside a block on its audio thread,
        // and saves the state right after, before its message thread runs.
        std::thread audio ([&]
        {
            for (const auto& setting : baseSound)
                setPlain (*original, setting.id, setting.plain);
            original->getParameters()[index]->setValue (valueAwayFrom (*original, index));
            play (*original, 1);
        });
        audio.join();
        const auto saved = stateOf (*original);

        auto restored = HostedPlugin::create (sampleRate, blockSize);
        ASSERT_NE (restored, nullptr);
        restored->setStateInformation (saved.getData(), (int) saved.getSize());
        restored->prepareToPlay (sampleRate, blockSize);
        play (*restored, 1);

        // What the new instance saves again is what it was given.
        for (const char* tag : { "Parameters", "VoiceVarParams" })
        {
            const auto before = savedChild (saved, tag), after = savedChild (stateOf (*restored), tag);
            if (before == nullptr || after == nullptr || ! after->isEquivalentTo (before.get(), false))
                faults.add (id + ": " + tag + " saved again differ");
        }

        // The host reads every parameter of the new instance as it read the
        // original's, once the original's reports of what its macros wrote
        // have reached it.
        const auto originalReads = settledParameterValues (*original), restoredReads = settledParameterValues (*restored);
        for (size_t i = 0; i < originalReads.size(); ++i)
            if (std::abs (restoredReads[i] - originalReads[i]) > 1.0e-5f)
                faults.add (id + ": " + layout::layoutRows[i].id + " reads " + juce::String (restoredReads[i]) + " against "
                            + juce::String (originalReads[i]));

        play (*original, leadInBlocks);
        play (*restored, leadInBlocks);

        const auto expected = play (*original, playedBlocks, chord);
        const auto actual = play (*restored, playedBlocks, chord);
        if (silentRows.count (id) == 0 && expected.getRMSLevel (0, 0, expected.getNumSamples()) < 1.0e-4f)
            faults.add (id + ": the original plays nothing");
        if (id != randomPhaseRow)
            if (const auto difference = firstDifference (expected, actual); difference.isNotEmpty())
                faults.add (id + ": " + difference);
    }

    EXPECT_TRUE (faults.isEmpty()) << faults.size() << " rows:\n" << faults.joinIntoString ("\n");
}

INSTANTIATE_TEST_SUITE_P (StateFidelityHost, EveryParameterSetByTheHost, ::testing::Range (0, numSlices),
                          [] (const ::testing::TestParamInfo<int>& slice)
                          {
                              const int first = slice.param * rowsPerSlice;
                              return "Rows" + std::to_string (first) + "To"
                                   + std::to_string (std::min (first + rowsPerSlice, ourParameterCount) - 1);
                          });

TEST (StateFidelityHost, RandomValuesRestoredReadBackAsSavedTwentyTimesInARow)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr) << "run under xvfb-run";
    auto plugin = HostedPlugin::create (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (sampleRate, blockSize);
    const auto& parameters = plugin->getParameters();

    // With the editor open the plug-in's message thread is the host's, as it
    // always is but on Linux without an editor: what the plug-in reports from
    // there comes between the host's own calls, while the host dispatches
    // messages (a report from a thread of the plug-in's own could cross the
    // host's next write, and the framework's host would hand the older value
    // back later).
    HostWindow window (*plugin);
    ASSERT_NE (window.view, nullptr);

    // Every parameter in a new order each time, so a macro is written now
    // before, now after the oscillator values it spreads.
    std::mt19937 random (20);
    std::uniform_real_distribution<float> anyValue (0.0f, 1.0f);
    std::vector<int> order ((size_t) ourParameterCount);
    std::iota (order.begin(), order.end(), 0);
    const auto randomiseEveryParameter = [&]
    {
        std::shuffle (order.begin(), order.end(), random);
        for (const int i : order)
            parameters[i]->setValue (valueOnGrid (*plugin, i, anyValue (random)));
    };

    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE (testing::Message() << "round " << round);

        // The host reads once the plug-in's reports of what its macros wrote
        // (inside the host's own calls, where the wrapper drops them) came.
        randomiseEveryParameter();
        const auto read = settledParameterValues (*plugin);
        const auto saved = stateOf (*plugin);
        dispatchFor (50);

        randomiseEveryParameter();
        plugin->setStateInformation (saved.getData(), (int) saved.getSize());

        // Read at once and again once the message thread ran what was posted.
        for (const int wait : { 0, 50 })
        {
            dispatchFor (wait);
            juce::StringArray notRestored;
            for (int i = 0; i < ourParameterCount; ++i)
                if (std::abs (parameters[i]->getValue() - read[(size_t) i]) > 0.1f)
                    notRestored.add (juce::String (layout::layoutRows[i].id) + " reads " + juce::String (parameters[i]->getValue())
                                     + ", read " + juce::String (read[(size_t) i]) + " before the save");
            EXPECT_TRUE (notRestored.isEmpty()) << "after " << wait << " ms: " << notRestored.joinIntoString (", ");
        }
    }
}

// A state as a project keeps it, every parameter at a random value of its
// own (the macros too, each unrelated to the oscillator values it would
// spread), opened in a new instance as a DAW opens a project: the state
// given on the host's thread while the plug-in's message thread runs (no
// editor is open), then the preparation. Every parameter reads back as
// saved, and the state saved again is the one given, for several seeds.
TEST (StateFidelityHost, RandomStatesOpenedInNewInstancesGiveBackEveryParameter)
{
    auto source = HostedPlugin::create (sampleRate, blockSize);
    ASSERT_NE (source, nullptr);
    const auto saved = stateOf (*source);

    for (const unsigned seed : { 5u, 11u, 23u, 42u })
    {
        SCOPED_TRACE (testing::Message() << "seed " << seed);
        std::mt19937 random (seed);
        std::uniform_real_distribution<float> anyValue (0.0f, 1.0f);

        // Every main parameter's stored value, as a normalised value on its grid.
        auto master = masterOf (saved);
        ASSERT_NE (master, nullptr);
        auto* parameters = master->getChildByName ("Parameters");
        ASSERT_NE (parameters, nullptr);
        std::vector<float> expected (parameterValues (*source));
        for (auto* entry : parameters->getChildIterator())
        {
            const int index = indexOf (entry->getStringAttribute ("id").toRawUTF8());
            if (index < 0 || layout::layoutRows[index].state != layout::State::Main)
                continue;
            const float normalised = valueOnGrid (*source, index, anyValue (random));
            expected[(size_t) index] = normalised;
            const auto* parameter = source->getParameters()[index];
            const auto plain = parameter->getNumSteps() > 1 && layout::layoutRows[index].choices != layout::Choices::none
                                   ? (float) std::round (normalised * (float) (parameter->getNumSteps() - 1))
                                   : juce::NormalisableRange<float> (layout::layoutRows[index].start, layout::layoutRows[index].end,
                                                                     layout::layoutRows[index].interval, layout::layoutRows[index].skew,
                                                                     layout::layoutRows[index].symmetric)
                                         .convertFrom0to1 (normalised);
            entry->setAttribute ("value", plain);
            entry->removeAttribute ("playedValue");
        }
        const auto state = withMaster (saved, *master);

        auto restored = HostedPlugin::create (sampleRate, blockSize);
        ASSERT_NE (restored, nullptr);
        restored->setStateInformation (state.getData(), (int) state.getSize());
        restored->prepareToPlay (sampleRate, blockSize);
        play (*restored, 2);

        juce::StringArray notRestored;
        const auto reads = settledParameterValues (*restored);
        for (int i = 0; i < ourParameterCount; ++i)
            if (layout::layoutRows[i].state == layout::State::Main && std::abs (reads[(size_t) i] - expected[(size_t) i]) > 1.0e-5f)
                notRestored.add (juce::String (layout::layoutRows[i].id) + " reads " + juce::String (reads[(size_t) i], 4)
                                 + ", saved " + juce::String (expected[(size_t) i], 4));
        EXPECT_TRUE (notRestored.isEmpty()) << notRestored.size() << " parameters: " << notRestored.joinIntoString (", ");

        // Each value saved again, as a number, against the one given (within
        // a float's rounding: the given ones are the layout's grid in doubles).
        const auto given = savedChild (state, "Parameters"), again = savedChild (stateOf (*restored), "Parameters");
        ASSERT_NE (given, nullptr);
        ASSERT_NE (again, nullptr);
        juce::StringArray savedOtherwise;
        for (const auto* entry : given->getChildIterator())
        {
            const auto id = entry->getStringAttribute ("id");
            const auto* other = again->getChildByAttribute ("id", id);
            const auto value = entry->getDoubleAttribute ("value");
            if (other == nullptr || std::abs (other->getDoubleAttribute ("value") - value) > 1.0e-6 * std::max (1.0, std::abs (value)))
                savedOtherwise.add (id + " " + (other == nullptr ? juce::String ("missing") : other->getStringAttribute ("value"))
                                    + " against " + entry->getStringAttribute ("value"));
        }
        EXPECT_TRUE (savedOtherwise.isEmpty()) << "saved again otherwise: " << savedOtherwise.joinIntoString (", ");
    }
}

TEST (StateFidelityHost, AStateSavedBeforePlayedTuningsWereKeptPlaysThePitchMacroFromItsOwnValue)
{
    // One saw, saved and then edited into the states a host may hold: one of
    // an earlier version has no mark that it keeps the played coarse tunings,
    // and gives each tuning as the host knew it.
    auto source = HostedPlugin::create (sampleRate, blockSize);
    ASSERT_NE (source, nullptr);
    source->prepareToPlay (sampleRate, blockSize);
    applyPatch (*source, singleSaw());
    const auto saved = stateOf (*source);

    struct Case
    {
        const char* name;
        bool marked;
        float pitchMacro, coarse;
        double semitonesPlayed;
    };
    const Case cases[] = {
        { "earlier state, the macro moved", false, 12.0f, 0.0f, 12.0 },
        { "earlier state, the macro at its default and the tuning set by hand", false, 0.0f, 5.0f, 5.0 },
        { "state of this version, the tuning set after the macro", true, 12.0f, 0.0f, 0.0 },
    };
    for (const auto& c : cases)
    {
        auto master = masterOf (saved);
        ASSERT_NE (master, nullptr);
        auto* parameters = master->getChildByName ("Parameters");
        ASSERT_TRUE (parameters->hasAttribute ("playedValuesKept"));
        if (! c.marked)
            parameters->removeAttribute ("playedValuesKept");
        for (auto* entry : parameters->getChildIterator())
        {
            if (entry->getStringAttribute ("id") == "MACROOSCPITCH")
                entry->setAttribute ("value", c.pitchMacro);
            if (entry->getStringAttribute ("id") == "OSC1COARSE")
                entry->setAttribute ("value", c.coarse);
        }
        const auto edited = withMaster (saved, *master);

        // Into a new instance, state first, and into one already playing.
        for (const bool stateFirst : { true, false })
        {
            SCOPED_TRACE (testing::Message() << c.name << (stateFirst ? ", state first" : ", prepared first"));
            auto plugin = HostedPlugin::create (sampleRate, blockSize);
            ASSERT_NE (plugin, nullptr);
            if (! stateFirst)
                plugin->prepareToPlay (sampleRate, blockSize);
            plugin->setStateInformation (edited.getData(), (int) edited.getSize());
            if (stateFirst)
                plugin->prepareToPlay (sampleRate, blockSize);

            EXPECT_NEAR (parameterOf (*plugin, "OSC1COARSE")->getValue(), normalisedOf (*plugin, "OSC1COARSE", c.coarse), 1.0e-6f);
            EXPECT_NEAR (parameterOf (*plugin, "MACROOSCPITCH")->getValue(), normalisedOf (*plugin, "MACROOSCPITCH", c.pitchMacro), 1.0e-6f);
            const auto out = play (*plugin, 100, { { 0, juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100) } });
            EXPECT_NEAR (centsBetween (dominantFrequency (out, 0, 8192, 32768, sampleRate), noteFrequency (57.0 + c.semitonesPlayed)),
                         0.0, 5.0);
        }
    }
}

TEST (StateFidelityHost, MacrosTheHostSetsBeforeItPreparesPlayAsWhenSetAfter)
{
    // A host may hand values over before it prepares the plug-in (automation
    // at the start of a project): the macros move the oscillators all the same.
    const Setting macros[] = {
        { "MACROOSCPITCH", 12.0f }, { "MACROOSCNUM", 3.0f },       { "MACROOSCDETUNE", 0.5f }, { "MACROOSCPANSPREAD", 0.5f },
        { "MACROOSCMIX", 0.5f },    { "MACROOSCGAIN", 0.6f },      { "MACROOSCSHAPE", 5.0f },  { "MACROOSCPULSE", 0.2f },
    };
    for (const auto& macro : macros)
    {
        SCOPED_TRACE (macro.id);
        std::map<bool, juce::AudioBuffer<float>> played;
        for (const bool setFirst : { true, false })
        {
            auto plugin = HostedPlugin::create (sampleRate, blockSize);
            ASSERT_NE (plugin, nullptr);
            if (! setFirst)
                plugin->prepareToPlay (sampleRate, blockSize);
            setPlain (*plugin, "RANDOMOSCPHASE", 0.0f);
            setPlain (*plugin, macro.id, macro.plain);
            if (setFirst)
                plugin->prepareToPlay (sampleRate, blockSize);
            played[setFirst] = play (*plugin, playedBlocks, chord);
        }
        EXPECT_GT (played[false].getRMSLevel (0, 0, played[false].getNumSamples()), 1.0e-4f);
        EXPECT_EQ (firstDifference (played[false], played[true]), "");
    }
}

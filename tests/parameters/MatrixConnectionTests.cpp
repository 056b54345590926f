/*
 * Covers what a MatrixConnection settles when it is built and what it adds when applied.
 * Construction derives the pass and the special cases from the ids of its values, and tells the
 * destination that it is modulated. Applying adds source times amount times second source to one
 * of the destination's sums, provided the row is enabled and its values still exist. A global row
 * also needs a source marked as belonging to the latest voice, which a "SLOP" source gets from the
 * connection itself.
 */
#include "parameters/MatrixConnection.h"
#include "parameters/MatrixPasses.h"
#include "parameters/MatrixTestSupport.h"
#include <gtest/gtest.h>
#include <vector>

using matrixtest::makeValue;

TEST (MatrixConnection, TakesItsPassAndFlagsFromTheValuesItIsBuiltOn)
{
    struct Case
    {
        const char* sourceId;
        const char* secondaryId; // nullptr: no second source at all
        bool fast, sourceIsSlop, secondaryIsNone;
    };

    // Ids are compared exactly, so "velocity" goes to the slow pass. A null second source is
    // treated like one called "NONE".
    const Case cases[] = {
        { "VELOCITY", "NONE", true, false, true },
        { "KEYTRACK", "NONE", true, false, true },
        { "VOICEMOD", "NONE", true, false, true },
        { "V1MOD", "NONE", false, false, true },
        { "velocity", "NONE", false, false, true },
        { "LFO1", "MODWHEEL", false, false, false },
        { "SLOP", nullptr, false, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sourceId);
        auto source = makeValue (c.sourceId, 1.0f);
        auto destination = makeValue ("FILTERMIX");
        auto secondary = c.secondaryId != nullptr ? makeValue (c.secondaryId, 0.5f) : nullptr;

        const MatrixConnection connection (source, destination, false, false, 0.5f, false, 7, secondary);

        EXPECT_EQ (connection.fast, c.fast);
        EXPECT_EQ (connection.sourceIsSlop, c.sourceIsSlop);
        EXPECT_EQ (connection.secondaryIsNone, c.secondaryIsNone);
        EXPECT_EQ (bool (source->isLatestVoiceValue), c.sourceIsSlop);
        EXPECT_EQ (connection.parentId, 7);
        EXPECT_FLOAT_EQ (connection.ramp.getCurrentValue(), 0.0f);
        EXPECT_FALSE (connection.ramp.isSmoothing());

        // A real second source is read once, so its change flag is consumed.
        if (secondary != nullptr)
        {
            // makeValue leaves the change mark set by its base write. It is still set for "NONE",
            // which the constructor does not read.
            EXPECT_EQ (bool (secondary->changed), c.secondaryIsNone);
        }
    }
}

TEST (MatrixConnection, TellsTheDestinationsKnobOfEveryNewConnection)
{
    auto destination = makeValue ("FILTERFREQ");
    const auto before = destination->modulationStateCount();

    const auto none = makeValue ("NONE");
    const MatrixConnection first (makeValue ("LFO1"), destination, false, false, 0.5f, false, 1, none);
    EXPECT_EQ (destination->modulationStateCount(), before + 1);
    // This row is built disabled, yet it raises the destination's count just as the enabled one
    // does.
    const MatrixConnection second (makeValue ("LFO2"), destination, false, false, 0.5f, true, 2, none);

    // A knob that already showed the first connection still sees the second.
    EXPECT_TRUE (destination->isModulated);
    EXPECT_TRUE (destination->lastNotedModulationState());
    EXPECT_EQ (destination->modulationStateCount(), before + 2);
}

TEST (MatrixConnection, SlopDrivesGlobalDestinationsWithoutAVoiceStartingANote)
{
    auto slop = makeValue ("SLOP", 0.8f);
    auto reverbMix = makeValue ("REVERBDRYWET", 0.1f);
    // Makes sure the flag is not there from the start, so that it must come from building the row
    // below.
    ASSERT_FALSE (slop->isLatestVoiceValue);

    MatrixConnectionArray connections;
    const auto none = makeValue ("NONE");
    matrixtest::addGlobalRow (connections, 1, slop, reverbMix, none, 0.5f);
    runMatrixPasses (connections, true, true);

    EXPECT_FLOAT_EQ (reverbMix->finalValue, 0.1f + 0.8f * 0.5f);
    EXPECT_TRUE (reverbMix->isLatestVoiceValue);
}

TEST (MatrixConnection, ApplyAddsToTheGivenPassOnlyWhileEnabledAndAllValuesLive)
{
    struct Case
    {
        const char* what;
        bool fastPass, disabled, secondaryGone;
        float expectedFast, expectedSlow;
    };

    // The pass comes from the argument and not from the source: "LFO1" belongs to the slow pass
    // but lands in the fast sum when apply is told so. The amount is 1 * 0.5, since "NONE" scales
    // by 1 although its own value is 0.
    const Case cases[] = {
        { "fast pass", true, false, false, 0.5f, 0.0f },
        { "slow pass", false, false, false, 0.0f, 0.5f },
        { "disabled", false, true, false, 0.0f, 0.0f },
        { "second source gone", false, false, true, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto source = makeValue ("LFO1", 1.0f);
        // The row is global, so without this flag it would add nothing and the enabled cases would
        // fail.
        source->isLatestVoiceValue = true;
        auto destination = makeValue ("FILTERMIX");
        auto secondary = makeValue ("NONE");

        MatrixConnection connection (source, destination, false, false, 0.5f, c.disabled, 1, secondary);
        // The local pointer is the only owner, so this destroys the value. A connection therefore
        // must not keep its values alive, and has to check that they still exist each time it is
        // applied.
        if (c.secondaryGone)
            secondary.reset();

        connection.apply (c.fastPass);
        EXPECT_FLOAT_EQ (destination->fastSum, c.expectedFast);
        EXPECT_FLOAT_EQ (destination->slowSum, c.expectedSlow);
    }
}

/*
 * Runs whole arrays of connections through runMatrixPasses and checks the sums and final values
 * left in the destinations. The two flags say whether the fast and the slow pass are due, and a
 * connection takes part only in the pass its source belongs to. A pass zeroes the sums of the
 * destinations it serves, adds up the rows and recomputes the final values. Per-voice rows
 * approach their target through a ramp that advances once per run, while global rows take effect
 * at once but only for the latest voice.
 */
#include "parameters/MatrixPasses.h"
#include "parameters/MatrixTestSupport.h"
#include <gtest/gtest.h>
#include <array>

using matrixtest::makeValue;

namespace
{
float sumOf (const ConnectableValue& value, bool fastPass)
{
    return fastPass ? value.fastSum : value.slowSum;
}

// Runs only the pass that owns connections from this source.
void runOwnPass (MatrixConnectionArray& connections, bool fastPass)
{
    // The flags are opposites, so exactly one pass is due; passing the negated value runs the
    // other one.
    runMatrixPasses (connections, fastPass, ! fastPass);
}
} // namespace

TEST (MatrixPasses, PerVoiceRowsGlideOverFourRunsAndGlobalRowsFollowOnlyTheLatestVoice)
{
    struct Case
    {
        const char* what;
        const char* sourceId;
        bool perVoice;
        bool sourceOfLatestVoice;
        std::array<float, 6> sumPerRun;
    };

    // A per-voice row starts its ramp at 0 and the first run still delivers that start. Four steps
    // of 0.125 follow, so 0.5 is reached in the fifth run and held in the sixth.
    const Case cases[] = {
        { "per-voice, fast source", "VELOCITY", true, false, { 0.0f, 0.125f, 0.25f, 0.375f, 0.5f, 0.5f } },
        { "per-voice, slow source", "LFO1", true, false, { 0.0f, 0.125f, 0.25f, 0.375f, 0.5f, 0.5f } },
        { "global, fast source of the latest voice", "VELOCITY", false, true, { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f } },
        { "global, slow source of the latest voice", "LFO1", false, true, { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f } },
        { "global, another voice's source", "VELOCITY", false, false, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto source = makeValue (c.sourceId, 1.0f);
        source->isLatestVoiceValue = c.sourceOfLatestVoice;
        auto destination = makeValue ("FILTERMIX");
        const auto none = makeValue ("NONE");

        MatrixConnectionArray connections;
        // Both flags are set together here, which makes the per-voice cases an active voice row; a
        // disabled parent row would have only the first one set.
        connections.add ({ source, destination, c.perVoice, c.perVoice, 0.5f, false, 1, none });
        const bool fast = source->isFastSource;

        for (size_t run = 0; run < c.sumPerRun.size(); ++run)
        {
            SCOPED_TRACE (testing::Message() << "run " << run);
            runOwnPass (connections, fast);
            EXPECT_FLOAT_EQ (sumOf (*destination, fast), c.sumPerRun[run]);
            EXPECT_FLOAT_EQ (destination->finalValue, c.sumPerRun[run]);

            // Samples with no pass due, and runs of the other pass, move nothing:
            // the ramp steps once per run of its own pass, not once per sample.
            runMatrixPasses (connections, false, false);
            runOwnPass (connections, ! fast);
            EXPECT_FLOAT_EQ (sumOf (*destination, fast), c.sumPerRun[run]);
        }

        // The destination takes over the source's latest-voice flag, which lets it serve in turn
        // as the source of a global row.
        EXPECT_EQ (bool (destination->isLatestVoiceValue), c.sourceOfLatestVoice);
        if (! c.perVoice && ! c.sourceOfLatestVoice)
        {
            // A skipped global row must leave the sum untouched and not merely at 0, because a
            // touched zero sum would clamp the base and, in exponential mode, scale it by about
            // 0.971.
            EXPECT_TRUE (fast ? destination->fastUntouched : destination->slowUntouched);
        }
    }
}

TEST (MatrixPasses, DestinationPlaysItsBaseMovedByTheUnclampedSum)
{
    struct Case
    {
        const char* what;
        float start, end, base;
        bool exponential;
        float amount, expectedFinal;
    };

    // Row one is 19900 * 0.5 + 1000 = 10950 and row two is 1 * -0.5 + 0.8 = 0.3. In the last row
    // the sum keeps its 1.7, and the clamp to the range brings the final value down to 1.
    const Case cases[] = {
        { "linear: range length times sum plus base", 100.0f, 20000.0f, 1000.0f, false, 0.5f, 10950.0f },
        { "linear: negative amount", 0.0f, 1.0f, 0.8f, false, -0.5f, 0.3f },
        { "exponential: an eighth is an octave", 0.0f, 20000.0f, 440.0f, true, 0.125f, 880.0f },
        { "amount above 1 stays 1.7; only the range bounds the result", 0.0f, 1.0f, 0.0f, false, 1.7f, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto source = makeValue ("LFO1", 1.0f);
        source->isLatestVoiceValue = true;
        auto destination = makeValue ("FILTERFREQ", c.base, { c.start, c.end });
        destination->setExponential (c.exponential);

        MatrixConnectionArray connections;
        const auto none = makeValue ("NONE");
        matrixtest::addGlobalRow (connections, 1, source, destination, none, c.amount);
        runMatrixPasses (connections, true, true);

        // The sum is checked apart from the final value, since a sum wrongly limited to 1 would
        // give the same final value in the last case.
        EXPECT_FLOAT_EQ (destination->slowSum, c.amount);
        EXPECT_FLOAT_EQ (destination->finalValue, c.expectedFinal);
    }
}

TEST (MatrixPasses, SecondSourceScalesTheContribution)
{
    struct Case
    {
        const char* what;
        const char* secondaryId;
        float secondaryFinal;
        float expectedSum;
    };

    // The sum is source times amount times second source, so 1 * 0.5 * 0.5 = 0.25 in the second
    // row. "NONE" is given 0.25 to show that its value is ignored: using it would give 0.125.
    const Case cases[] = {
        { "\"NONE\" scales by exactly 1, whatever its value", "NONE", 0.25f, 0.5f },
        { "a second source at 0.5 halves", "MODWHEEL", 0.5f, 0.25f },
        { "a second source at 0 silences", "AFTERTOUCH", 0.0f, 0.0f },
        { "a negative second source inverts", "LFO2", -1.0f, -0.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto source = makeValue ("LFO1", 1.0f);
        source->isLatestVoiceValue = true;
        auto destination = makeValue ("FILTERMIX", 0.0f, { -1.0f, 1.0f });
        auto secondary = makeValue (c.secondaryId, c.secondaryFinal, { -1.0f, 1.0f });

        MatrixConnectionArray connections;
        matrixtest::addGlobalRow (connections, 1, source, destination, secondary, 0.5f);
        runMatrixPasses (connections, true, true);

        EXPECT_FLOAT_EQ (destination->slowSum, c.expectedSum);
    }
}

// A destination starts with a sum of 0.3 held from earlier runs on base 0.2.
TEST (MatrixPasses, ConnectionsThatAddNothingStillZeroTheirPassSum)
{
    struct Case
    {
        const char* what;
        const char* sourceId;
        bool disabled, secondaryGone, sourceGone;
        bool sumCleared;
    };

    // The two passes differ on purpose in this table when the second source is gone: the slow pass
    // still zeroes the sum, the fast pass leaves it held. Merging their loops would change one of
    // the results. A missing source skips the row before any clearing.
    const Case cases[] = {
        { "disabled, slow pass: the destination falls back to its base", "LFO1", true, false, false, true },
        { "disabled, fast pass", "VELOCITY", true, false, false, true },
        { "second source gone, slow pass: still zeroes", "LFO1", false, true, false, true },
        { "second source gone, fast pass: skipped", "VELOCITY", false, true, false, false },
        { "source gone: skipped, the held sum stays", "LFO1", false, false, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto source = makeValue (c.sourceId, 1.0f);
        source->isLatestVoiceValue = true;
        auto destination = makeValue ("FILTERMIX", 0.2f);
        auto secondary = makeValue ("NONE");
        const bool fast = source->isFastSource;
        // Stands in for an earlier run: 1 * 0.3 + 0.2 puts the final value at 0.5, which is what a
        // skipped row must leave behind.
        destination->addToSum (fast, 0.3f);
        destination->recomputeFinalValue();

        MatrixConnectionArray connections;
        connections.add ({ source, destination, false, false, 0.5f, c.disabled, 1, secondary });
        // The array does not own the values, so releasing the local pointer ends the value while
        // its row stays in place.
        if (c.secondaryGone)
            secondary.reset();
        if (c.sourceGone)
            source.reset();

        runOwnPass (connections, fast);

        EXPECT_FLOAT_EQ (sumOf (*destination, fast), c.sumCleared ? 0.0f : 0.3f);
        // Zeroing the sum is not enough: the pass must also recompute, or the destination would go
        // on playing 0.5 instead of its base.
        EXPECT_FLOAT_EQ (destination->finalValue, c.sumCleared ? 0.2f : 0.5f);
    }
}

TEST (MatrixPasses, RowsOnOneDestinationAddUpAndEachRunStartsFromZero)
{
    auto lfo = makeValue ("LFO1", 1.0f);
    auto modWheel = makeValue ("MODWHEEL", 1.0f);
    auto velocity = makeValue ("VELOCITY", 1.0f);
    for (auto* source : { &lfo, &modWheel, &velocity })
        (*source)->isLatestVoiceValue = true;

    // The range length of 2 makes the scale visible in the result: 2 * (0.75 + 0.125) + 0 = 1.75,
    // still below the clamp.
    auto destination = makeValue ("FILTERMIX", 0.0f, { 0.0f, 2.0f });
    const auto none = makeValue ("NONE");

    MatrixConnectionArray connections;
    matrixtest::addGlobalRow (connections, 1, lfo, destination, none, 0.25f);
    // The fast row sits between the two slow ones, so the slow rows have to find each other's sum
    // across it. The sum may be cleared only once per pass; if each row cleared it, the third
    // would wipe out the first and leave 0.5 instead of 0.75.
    matrixtest::addGlobalRow (connections, 2, velocity, destination, none, 0.125f);
    matrixtest::addGlobalRow (connections, 3, modWheel, destination, none, 0.5f);

    // Repeating the run shows that sums do not pile up: without the clearing, the second run would
    // reach a slow sum of 1.5.
    for (int run = 0; run < 3; ++run)
    {
        runMatrixPasses (connections, true, true);
        EXPECT_FLOAT_EQ (destination->slowSum, 0.75f);
        EXPECT_FLOAT_EQ (destination->fastSum, 0.125f);
        EXPECT_FLOAT_EQ (destination->finalValue, 2.0f * 0.875f);
    }
}

TEST (MatrixPasses, FastPassRecomputesOnlyWhenTheSumMovedSlowPassOnEveryRun)
{
    struct Case
    {
        const char* sourceId;
        int callsAfterThreeSteadyRuns;
    };

    // Three steady runs give one recomputation in the fast pass, for the move from 0 to 0.5, and
    // three in the slow pass. Zeroing the sum at the start of a run must not count as a move, or
    // the fast pass would recompute every time too.
    for (const auto& c : { Case { "VELOCITY", 1 }, Case { "LFO1", 3 } })
    {
        SCOPED_TRACE (c.sourceId);
        auto source = makeValue (c.sourceId, 1.0f);
        source->isLatestVoiceValue = true;
        auto destination = makeValue ("GLIDEAMOUNT");
        int recomputations = 0;
        // The hook runs when modulation is applied, so counting its calls counts the
        // recomputations.
        destination->onModulatedValueChanged = [&recomputations] { ++recomputations; };

        MatrixConnectionArray connections;
        const auto none = makeValue ("NONE");
        matrixtest::addGlobalRow (connections, 1, source, destination, none, 0.5f);
        const bool fast = source->isFastSource;

        for (int run = 0; run < 3; ++run)
            runOwnPass (connections, fast);
        EXPECT_EQ (recomputations, c.callsAfterThreeSteadyRuns);

        // The source has no modulation of its own, so its final value becomes 0.5 at once and the
        // next sum is 0.5 * 0.5 = 0.25. That is a real move, so both passes recompute exactly once
        // more.
        source->setBaseValue (0.5f);
        runOwnPass (connections, fast);
        EXPECT_EQ (recomputations, c.callsAfterThreeSteadyRuns + 1);
        EXPECT_FLOAT_EQ (destination->finalValue, 0.25f);
    }
}

TEST (MatrixPasses, OnlyARealTargetChangeRestartsTheRamp)
{
    struct Case
    {
        const char* what;
        float newAmount;
        std::array<float, 2> nextSums;
    };

    // Near 100 the relative tolerance is about 0.000012, and 100.00001 stays within it. For 101
    // the ramp restarts from 100 in steps of 0.25, and as in a new ramp the first run still
    // delivers the start.
    const Case cases[] = {
        { "within the relative epsilon: the ramp stays put", 100.00001f, { 100.0f, 100.0f } },
        { "a real change: four steps from where it stands", 101.0f, { 100.0f, 100.25f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto source = makeValue ("VELOCITY", 1.0f);
        auto destination = makeValue ("OSC1GAIN", 0.0f, { 0.0f, 1000.0f });

        MatrixConnectionArray connections;
        const auto none = makeValue ("NONE");
        connections.add ({ source, destination, true, true, 100.0f, false, 1, none });
        // Five runs are needed for four steps, since the first delivers 0: the sums are 0, 25, 50,
        // 75 and 100.
        for (int run = 0; run < 5; ++run)
            runMatrixPasses (connections, true, true);
        ASSERT_FLOAT_EQ (destination->fastSum, 100.0f);

        // The amount is changed inside the array's own element, so the ramp's progress is kept;
        // changing a copy would have no effect on the passes.
        connections.getReference (0).amount = c.newAmount;
        for (const float expected : c.nextSums)
        {
            runMatrixPasses (connections, true, true);
            // Compared exactly, because a float comparison with tolerance would hide a ramp that
            // had drifted slightly from 100.
            EXPECT_EQ (destination->fastSum.load(), expected);
        }
    }
}

/*
 * Pins down how a ConnectableValue combines its base value with a slow and a fast modulation sum,
 * and what it reports while doing so. Sums go in through addToSum; a base write or
 * recomputeFinalValue then produces the final value. Linear mode gives scale times the total sum
 * plus the base, exponential mode multiplies the base by a factor, and both clamp to the range.
 * While neither sum has been touched, the base passes through unclamped. Tests that count writes
 * or hook calls attach a CallbackCounts, which measures from the moment of attaching, so earlier
 * setup writes stay out of the counts.
 */
#include "parameters/ConnectableValue.h"
#include <gtest/gtest.h>
#include <array>
#include <cmath>
#include <limits>

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// What the editor's knob would see of a value: its base and display writes
// counted since attachTo, and the processor's hook's calls.
struct CallbackCounts
{
    int modulated = 0;

    // The hook captures this object's address, so the object must stay in place for as long as the
    // value may call the hook; a copy made afterwards would leave the calls counted in the
    // original. The value in turn must still exist when base() or display() reads its counters.
    void attachTo (ConnectableValue& valueToWatch)
    {
        value = &valueToWatch;
        baseAtStart = value->baseWriteCount();
        displayAtStart = value->displayWriteCount();
        value->onModulatedValueChanged = [this] { ++modulated; };
    }

    int base() const { return (int) (value->baseWriteCount() - baseAtStart); }
    int display() const { return (int) (value->displayWriteCount() - displayAtStart); }

    ConnectableValue* value = nullptr;
    std::uint32_t baseAtStart = 0, displayAtStart = 0;
};
}

TEST (ConnectableValue, FinalValueFollowsBaseAndBothSumsInEachMode)
{
    struct Case
    {
        const char* what;
        bool exponential;
        bool setRange;
        float start, end;
        // Touching is separate from the amount: adding 0 still marks a sum as touched, and that
        // alone switches on the clamp and, in exponential mode, the factor.
        bool touchSlow, touchFast;
        float slow, fast, base, expected;
    };

    // In the first row the range length is 19900, so 19900 * 0.5 + 1000 = 10950, and two passes of
    // 0.25 give the same. The exponential factor is an approximation that is exactly 2 at a sum of
    // 0.125 but about 0.971 at 0 and 18.78 at 0.5, which is why a touched zero sum moves 440 to
    // roughly 427.
    const Case cases[] = {
        { "linear: scale times sum plus base", false, true, 100, 20000, true, false, 0.5f, 0, 1000, 10950 },
        { "linear: the two passes add up", false, true, 100, 20000, true, true, 0.25f, 0.25f, 1000, 10950 },
        { "linear: fast pass alone", false, true, 100, 20000, false, true, 0, 0.5f, 1000, 10950 },
        { "linear: clamped to the end", false, true, 0, 10, true, false, 0, 0, 20, 10 },
        { "linear: clamped to the start", false, true, 0, 10, true, false, 0, 0, -3, 0 },
        { "linear: no range yet, modulation has no effect", false, false, 0, 1, true, false, 3, 0, 0.5f, 0.5f },
        { "linear: no range yet, the base is still clamped", false, false, 0, 1, true, false, 3, 0, 5, 1 },
        { "untouched sums: the base as it is, unclamped", false, true, 0, 1, false, false, 0, 0, 5, 5 },
        { "exponential: one eighth doubles", true, true, 0, 20000, true, false, 0.125f, 0, 440, 880 },
        { "exponential: a touched zero sum is not the base", true, true, 0, 20000, true, false, 0, 0, 440, 440 * 0.9710078f },
        { "exponential: half", true, true, 0, 100, true, false, 0.5f, 0, 1, 18.783249f },
        { "exponential: minus half", true, true, 0, 100, true, false, -0.5f, 0, 1, 0.05343994f },
        { "exponential: clamped to the end", true, true, 0, 20000, false, true, 0, 0.5f, 2000, 20000 },
        { "exponential: untouched sums leave the base", true, true, 0, 20000, false, false, 0, 0, 440, 440 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ConnectableValue value ("FILTERFREQ");
        value.setExponential (c.exponential);
        if (c.setRange)
            value.setRange ({ c.start, c.end });
        if (c.touchSlow)
            value.addToSum (false, c.slow);
        if (c.touchFast)
            value.addToSum (true, c.fast);

        // This write computes the final value from the sums already present, so it has to come
        // after the addToSum calls.
        value.setBaseValue (c.base);
        EXPECT_FLOAT_EQ (value.finalValue, c.expected);
        EXPECT_FLOAT_EQ (value.lastSum, c.slow + c.fast);

        // The passes' recomputation reaches the same value.
        value.finalValue = -12345.0f;
        // The marker value lies outside the range of every row, so the check below fails if the
        // recomputation leaves finalValue alone. That includes the untouched rows, where the base
        // has to be written back.
        value.recomputeFinalValue();
        EXPECT_FLOAT_EQ (value.finalValue, c.expected);
    }
}

TEST (ConnectableValue, SetBaseValueReportsChangesAndCallsModulationHookOnlyWhenModulated)
{
    ConnectableValue value ("ATTACK");
    CallbackCounts counts;
    counts.attachTo (value);
    // The counter is already attached here, and the base count is still 1 after the first
    // setBaseValue below, so setting a range does not count as a base write.
    value.setRange ({ 0.0f, 1.0f });

    EXPECT_TRUE (value.changed);
    EXPECT_EQ (value.readFinalValue(), 0.0f);
    EXPECT_FALSE (value.changed);

    // 5 lies outside the range of 0 to 1 but is kept, because without a touched sum no clamp
    // applies. For the same reason the hook stays silent.
    value.setBaseValue (5.0f);
    EXPECT_EQ (value.finalValue, 5.0f);
    EXPECT_TRUE (value.changed);
    EXPECT_EQ (counts.base(), 1);
    EXPECT_EQ (counts.modulated, 0);

    // Peeking leaves the flag for the engine; reading clears it.
    EXPECT_EQ (value.peekFinalValue(), 5.0f);
    EXPECT_TRUE (value.changed);
    EXPECT_EQ (value.readFinalValue(), 5.0f);
    EXPECT_FALSE (value.changed);

    // With a sum touched, the next base write applies modulation: 1 * 0.25 + 0.5 = 0.75, and the
    // hook runs once.
    value.addToSum (false, 0.25f);
    value.setBaseValue (0.5f);
    EXPECT_EQ (value.finalValue, 0.75f);
    EXPECT_EQ (counts.base(), 2);
    EXPECT_EQ (counts.modulated, 1);
    EXPECT_TRUE (value.changed);
}

TEST (ConnectableValue, RecomputeMarksAChangeOnlyWhenModulationIsApplied)
{
    ConnectableValue value ("DECAY");
    CallbackCounts counts;
    value.setRange ({ 0.0f, 10.0f });
    value.setBaseValue (2.0f);
    counts.attachTo (value);
    // A base write sets the change mark, so it is consumed here; otherwise the EXPECT_FALSE after
    // the recomputation would see the mark left by setup.
    value.readFinalValue();

    // Nothing has been added to either sum, so this gives back the base without marking a change
    // or calling the hook.
    value.recomputeFinalValue();
    EXPECT_EQ (value.finalValue, 2.0f);
    EXPECT_FALSE (value.changed);
    EXPECT_EQ (counts.modulated, 0);

    // Clearing and then adding is the order a matrix pass works in. The result is 10 * 0.1 + 2 =
    // 3, and the base write count stays at 0 because recomputing leaves the base alone.
    value.clearSum (false);
    value.addToSum (false, 0.1f);
    value.recomputeFinalValue();
    EXPECT_FLOAT_EQ (value.finalValue, 3.0f);
    EXPECT_TRUE (value.changed);
    EXPECT_EQ (counts.modulated, 1);
    EXPECT_EQ (counts.base(), 0);
}

TEST (ConnectableValue, SumsKeepTheirFlagsPerPassUntilModulationIsReset)
{
    ConnectableValue value ("SUSTAIN");
    value.setRange ({ 0.0f, 1.0f });
    value.setBaseValue (0.5f);

    value.addToSum (true, 0.2f);
    value.addToSum (true, 0.1f);
    EXPECT_FLOAT_EQ (value.fastSum, 0.3f);
    EXPECT_FALSE (value.fastUntouched);
    EXPECT_TRUE (value.slowUntouched);

    // Clearing does more than zero the sum: it makes the sum count as untouched again and records
    // that this pass has cleared it. The slow pass keeps its own flags.
    value.clearSum (true);
    EXPECT_EQ (value.fastSum, 0.0f);
    EXPECT_TRUE (value.fastUntouched);
    EXPECT_TRUE (value.fastClearedThisPass);
    EXPECT_FALSE (value.slowClearedThisPass);

    // The cleared fast sum no longer contributes, so the result is 1 * -0.4 + 0.5 = 0.1.
    value.addToSum (false, -0.4f);
    value.recomputeFinalValue();
    EXPECT_FLOAT_EQ (value.finalValue, 0.1f);
    // Consumes the change mark, so that the one checked at the end must come from resetModulation.
    value.readFinalValue();

    value.resetModulation();
    EXPECT_EQ (value.slowSum, 0.0f);
    EXPECT_EQ (value.fastSum, 0.0f);
    EXPECT_TRUE (value.slowUntouched);
    EXPECT_TRUE (value.fastUntouched);
    EXPECT_EQ (value.finalValue, 0.5f);
    EXPECT_TRUE (value.changed);
}

TEST (ConnectableValue, DisplayValueCountsEveryWrite)
{
    ConnectableValue value ("FILTERFREQ");
    CallbackCounts counts;
    counts.attachTo (value);

    // The same value is written twice on purpose: both writes count, so the counter tells of
    // writes and not of differences. Display writes leave the base counter alone.
    value.setDisplayValue (0.25f);
    value.setDisplayValue (0.25f);
    EXPECT_EQ (value.displayValue, 0.25f);
    EXPECT_EQ (counts.display(), 2);
    EXPECT_EQ (counts.base(), 0);
}

TEST (ConnectableValue, OnlyTheThreeFastSourceIdsRunInTheFastPass)
{
    struct Case { const char* id; bool fast; };
    // The match is exact and case-sensitive: "Velocity" is not "VELOCITY", and an id that fits
    // none of the three goes to the slow pass.
    const Case cases[] = {
        { "VELOCITY", true }, { "KEYTRACK", true }, { "VOICEMOD", true },
        { "Velocity", false }, { "V1MOD", false }, { "LFO1", false }, { "", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        EXPECT_EQ (ConnectableValue (c.id).isFastSource, c.fast);
    }
}

TEST (ConnectableValue, NewValueStartsAtZeroWithNoOwner)
{
    // A scale of 0 is what makes modulation ineffective until setRange is called. The voice number
    // of -1 cannot be confused with the voices made in the test support, which are numbered from
    // 1.
    ConnectableValue value ("LFO1", 1.0f);
    EXPECT_EQ (value.id, "LFO1");
    EXPECT_EQ (value.baseValue, 0.0f);
    EXPECT_EQ (value.finalValue, 0.0f);
    EXPECT_EQ (value.voiceNumber, -1);
    EXPECT_EQ (value.scale, 0.0f);
    EXPECT_TRUE (value.changed);
    EXPECT_FALSE (value.exponential);
}

TEST (ConnectableValue, NonFiniteBaseIsIgnored)
{
    for (const float bad : { notANumber, infinity, -infinity })
    {
        SCOPED_TRACE (bad);
        ConnectableValue value ("OUTGAIN");
        value.setRange ({ 0.0f, 1.0f });
        value.setBaseValue (0.3f);
        // Clears the mark left by the valid write, so a rejected write that still marked a change
        // would be noticed.
        value.readFinalValue();
        CallbackCounts counts;
        counts.attachTo (value);

        value.setBaseValue (bad);
        EXPECT_EQ (value.baseValue, 0.3f);
        EXPECT_EQ (value.finalValue, 0.3f);
        EXPECT_FALSE (value.changed);
        EXPECT_EQ (counts.base(), 0);
    }
}

TEST (ConnectableValue, ExponentialModeStaysDefinedForExtremeSums)
{
    // Out-of-range and NaN intermediates take the most negative integer, whose
    // bits make -0: the product is zero and the clamp keeps it. Sums that give a
    // NaN pattern make a NaN product, which the clamp turns into the start.
    struct Case { const char* what; float sum, expected; };
    const Case cases[] = {
        { "NaN sum", notANumber, 0.0f },
        { "infinite sum", infinity, 0.0f },
        { "minus infinite sum", -infinity, 0.0f },
        { "far above the integer range", 1.0e9f, 0.0f },
        { "far below the integer range", -1.0e9f, 0.0f },
        { "NaN bit pattern", 121.0f, -10.0f },
        { "just below the NaN patterns: infinite factor", 120.9f, 10.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ConnectableValue value ("FILTERFREQ");
        // The start is -10 and not 0 so that the two outcomes can be told apart: a zero product
        // stays 0 inside the range, while a NaN product ends up at -10.
        value.setRange ({ -10.0f, 10.0f });
        value.setExponential (true);
        value.addToSum (false, c.sum);
        value.setBaseValue (3.0f);
        EXPECT_EQ (value.finalValue, c.expected);
    }

    const float nanFactor = ConnectableValue::exponentialFactor (notANumber);
    EXPECT_EQ (nanFactor, 0.0f);
    // Minus zero compares equal to zero, so the check above cannot see the sign; signbit can.
    EXPECT_TRUE (std::signbit (nanFactor));
    EXPECT_EQ (ConnectableValue::exponentialFactor (0.125f), 2.0f);
}

TEST (ConnectableValue, OwnBaseWritesDoWhatSharedOnesDo)
{
    // The writer-alone path against the shared one: the same base, final
    // value, change mark, counted writes and hook calls, modulated or not,
    // and a non-finite base ignored by both.
    struct Case
    {
        const char* what;
        bool exponential, modulated;
        float base;
    };
    // The range of -10 to 10 has length 20, so the linear sum of 0.125 adds 2.5: base 7 gives 9.5,
    // while 8 and 9 are clamped to 10. In the exponential row the factor is 2, so 3, 4 and 5 give
    // 6, 8 and 10. Adding the write index to NaN or infinity leaves it non-finite, so those rows
    // reject all three writes.
    const Case cases[] = {
        { "unmodulated", false, false, 0.25f },
        { "linear modulation, clamped", false, true, 7.0f },
        { "exponential modulation", true, true, 3.0f },
        { "not finite", false, true, notANumber },
        { "infinite, unmodulated", false, false, infinity },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::array<ConnectableValue, 2> values { ConnectableValue ("ADSR1"), ConnectableValue ("ADSR1") };
        std::array<CallbackCounts, 2> counts;
        for (size_t k = 0; k < 2; ++k)
        {
            auto& value = values[k];
            value.setRange ({ -10.0f, 10.0f });
            value.setExponential (c.exponential);
            if (c.modulated)
                value.addToSum (false, 0.125f);
            value.setBaseValue (1.0f);
            value.readFinalValue();
            // Attached after the setup write and read, so the counts cover the three compared
            // writes alone.
            counts[k].attachTo (value);
            for (int write = 0; write < 3; ++write)
            {
                if (k == 0)
                    value.setBaseValue (c.base + (float) write);
                else
                    value.setOwnBaseValue (c.base + (float) write);
            }
        }

        // NaN is unequal to itself, so this also fails if both paths were to store the NaN base.
        EXPECT_EQ (values[1].baseValue, values[0].baseValue);
        EXPECT_EQ (values[1].finalValue, values[0].finalValue);
        EXPECT_EQ (values[1].changed, values[0].changed);
        EXPECT_EQ (counts[1].base(), counts[0].base());
        EXPECT_EQ (counts[1].modulated, counts[0].modulated);
    }
}

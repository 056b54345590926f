/*
 * Checks a parameter together with the ConnectableValue it shares with other owners: the host
 * writes normalised numbers through setValue, the value keeps them as a plain base, and modulation
 * summed onto that base reaches only the final value. The tests build parameters through
 * makeParameter, take the shared value with getConnectableValue, and compare both sides after each
 * write. The later tests keep such values alive past their parameter, because a parameter built
 * afterwards may take over one left behind. What a test still holds when it builds the next
 * parameter therefore decides which value that parameter gets.
 */
#include "parameters/AudioParameterConnectableValue.h"
#include "parameters/MetaAudioParameterChoice.h"
#include "parameters/MetaAudioParameterFloat.h"
#include <gtest/gtest.h>
#include <limits>
#include <set>
#include <thread>

namespace
{
// The id also serves as the display name. The range is in plain units, as is defaultValue, whereas
// setValue and getValue work in 0 to 1.
std::unique_ptr<AudioParameterConnectableValue> makeParameter (const char* id,
                                                              juce::NormalisableRange<float> range,
                                                              float defaultValue)
{
    return std::make_unique<AudioParameterConnectableValue> (juce::ParameterID { id, 1 }, id, range, defaultValue, 1.0f, false);
}
}

TEST (AudioParameterConnectableValue, HostValueIsTheNormalisedSnappedBase)
{
    struct Case { float normalised, base; };
    // With a range of 0 to 10 in steps of 1, 0.54 becomes 5.4 and snaps to 5, so the host reads
    // back 0.5 and not 0.54. 1.7 and -0.3 end at the limits 10 and 0. No expected base equals the
    // default of 2, so a write that was dropped would fail.
    const Case cases[] = { { 0.5f, 5.0f }, { 0.54f, 5.0f }, { 1.7f, 10.0f }, { -0.3f, 0.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.normalised);
        auto parameter = makeParameter ("STEPS", { 0.0f, 10.0f, 1.0f }, 2.0f);
        auto value = parameter->getConnectableValue();
        // A new value starts out with changed set, so it is read once before the write; otherwise
        // the check on changed below could pass without setValue having done anything.
        value->readFinalValue();

        parameter->setValue (c.normalised);
        EXPECT_EQ (value->baseValue, c.base);
        EXPECT_EQ (value->finalValue, c.base);
        EXPECT_TRUE (value->changed);
        EXPECT_FLOAT_EQ (parameter->getValue(), c.base / 10.0f);
    }
}

TEST (AudioParameterConnectableValue, NonFiniteHostValueIsIgnored)
{
    for (const float bad : { std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity() })
    {
        SCOPED_TRACE (bad);
        auto parameter = makeParameter ("OUTPUT", { 0.0f, 10.0f, 0.01f }, 2.5f);
        auto value = parameter->getConnectableValue();
        // The write count tells an ignored write from one that stored the old 2.5 again, which the
        // value checks alone could not.
        const auto writesBefore = value->baseWriteCount();

        parameter->setValue (bad);
        EXPECT_EQ (value->baseValue, 2.5f);
        EXPECT_EQ (value->finalValue, 2.5f);
        EXPECT_FLOAT_EQ (parameter->getValue(), 0.25f);
        EXPECT_EQ (value->baseWriteCount(), writesBefore);
    }
}

TEST (AudioParameterConnectableValue, StartsAtItsExactDefaultAndReportsItToTheHost)
{
    // The attack's default is off its grid: kept exactly as the value, reported
    // to the host normalised after snapping to the grid.
    const juce::NormalisableRange<float> range { 0.0001f, 12.0f, 0.001f, 0.3f };
    auto parameter = makeParameter ("ATTACK", range, 0.01f);
    auto value = parameter->getConnectableValue();

    EXPECT_EQ (parameter->defaultValue, 0.01f);
    EXPECT_EQ (value->baseValue, 0.01f);
    EXPECT_EQ (value->finalValue, 0.01f);
    EXPECT_TRUE (value->changed);
    EXPECT_EQ (value->id, "ATTACK");
    // The scale is the length of the range, 11.9999 here, not its upper end.
    EXPECT_EQ (value->scale, 12.0f - 0.0001f);
    // Snapping counts steps from the range's start: (0.01 - 0.0001) / 0.001 is 9.9, rounded to 10
    // steps, which gives 0.0101. The host is told the normalised form of 0.0101 while the value
    // itself stays at 0.01.
    EXPECT_EQ (parameter->getDefaultValue(), range.convertTo0to1 (range.snapToLegalValue (0.01f)));
    EXPECT_NE (parameter->getDefaultValue(), range.convertTo0to1 (0.01f));
    // The largest 32-bit int is JUCE's figure for a parameter without discrete steps; the range's
    // interval does not change it.
    EXPECT_EQ (parameter->getNumSteps(), 2147483647);
}

TEST (AudioParameterConnectableValue, ModulationNeverShowsAsAParameterChange)
{
    auto parameter = makeParameter ("FILTERFREQ", { 0.0f, 100.0f, 0.1f }, 40.0f);
    auto value = parameter->getConnectableValue();

    // The amount is a share of the range: 40 + 0.3 * 100 = 70. The host still reads 0.4, which
    // comes from the base of 40.
    value->addToSum (false, 0.3f);
    value->recomputeFinalValue();
    EXPECT_FLOAT_EQ (value->finalValue, 70.0f);
    EXPECT_FLOAT_EQ (parameter->getValue(), 0.4f);
}

TEST (AudioParameterConnectableValue, AllThreeOwnClassesAreMetaParameters)
{
    auto connectable = makeParameter ("A", { 0.0f, 1.0f }, 0.0f);
    MetaAudioParameterFloat metaFloat (juce::ParameterID { "B", 1 }, "B", { 0.0f, 1.0f, 1.0f }, 1.0f);
    MetaAudioParameterChoice metaChoice (juce::ParameterID { "C", 1 }, "C", juce::StringArray { "x", "y" }, 1);
    // A plain JUCE parameter serves as the control: it shows that the meta flag comes from the
    // classes under test and not from JUCE's default.
    juce::AudioParameterFloat plainFloat (juce::ParameterID { "D", 1 }, "D", { 0.0f, 1.0f }, 0.0f);

    EXPECT_TRUE (connectable->isMetaParameter());
    EXPECT_TRUE (metaFloat.isMetaParameter());
    EXPECT_TRUE (metaChoice.isMetaParameter());
    EXPECT_FALSE (plainFloat.isMetaParameter());
    EXPECT_EQ (metaFloat.get(), 1.0f);
    EXPECT_EQ (metaChoice.getIndex(), 1);
}

TEST (AudioParameterConnectableValue, DefaultTextShowsTheDecimalsTheIntervalNeeds)
{
    struct Case { float interval, value; int maximumLength; const char* text; };
    // An interval of 0.25 needs two decimals and one of 0.001 three, while an interval of 0 gives
    // seven. A maximum length of 0 means no limit; 3 cuts "12.500" to "12." without rounding.
    const Case cases[] = {
        { 0.001f, 0.5f, 0, "0.500" },
        { 1.0f, 5.0f, 0, "5" },
        { 0.0f, 0.5f, 0, "0.5000000" },
        { 0.25f, 0.5f, 0, "0.50" },
        { 0.001f, 12.5f, 3, "12." },
        { 0.001f, 12.5f, 0, "12.500" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "interval " << c.interval << " value " << c.value);
        auto parameter = makeParameter ("TEXT", { 0.0f, 20.0f, c.interval }, 0.0f);
        const auto normalised = parameter->getNormalisableRange().convertTo0to1 (c.value);
        EXPECT_EQ (parameter->getText (normalised, c.maximumLength), c.text);
    }

    auto parameter = makeParameter ("TEXT", { 0.0f, 20.0f, 0.01f }, 0.0f);
    // The text is read as a plain value and then normalised, so 7.25 in a range of 0 to 20 gives
    // 0.3625.
    EXPECT_FLOAT_EQ (parameter->getValueForText ("7.25"), 7.25f / 20.0f);
}

TEST (AudioParameterConnectableValue, GivenTextFunctionsReplaceTheDefaults)
{
    const auto attributes = juce::AudioParameterFloatAttributes()
                                .withStringFromValueFunction ([] (float v, int) { return juce::String (juce::roundToInt (v * 100.0f)) + "%"; })
                                .withValueFromStringFunction ([] (const juce::String& text) { return text.getFloatValue() / 100.0f; });
    AudioParameterConnectableValue parameter (juce::ParameterID { "MIX", 1 }, "Mix", { 0.0f, 1.0f, 0.01f }, 0.5f, 1.0f, false, attributes);

    EXPECT_EQ (parameter.getText (0.25f, 0), "25%");
    EXPECT_FLOAT_EQ (parameter.getValueForText ("40"), 0.4f);
}

TEST (AudioParameterConnectableValue, ALaterParameterTakesOverAValueLeftBehind)
{
    // This reference outlives the first parameter, which is destroyed at the end of the inner
    // block, and so leaves its value behind for the second.
    std::shared_ptr<ConnectableValue> heldByTheEngine;
    int modulatedCalls = 0;
    {
        auto first = makeParameter ("FIRST", { 0.0f, 10.0f, 0.1f }, 2.0f);
        heldByTheEngine = first->getConnectableValue();
        heldByTheEngine->onModulatedValueChanged = [&modulatedCalls] { ++modulatedCalls; };
        heldByTheEngine->setExponential (true);
    }

    auto second = makeParameter ("SECOND", { 100.0f, 200.0f, 1.0f }, 150.0f);
    // The same object must come back, now with the second parameter's id, range and default, but
    // with the callback and the exponential setting it was given earlier.
    ASSERT_EQ (second->getConnectableValue(), heldByTheEngine);
    EXPECT_EQ (heldByTheEngine->id, "SECOND");
    EXPECT_EQ (heldByTheEngine->baseValue, 150.0f);
    EXPECT_EQ (heldByTheEngine->finalValue, 150.0f);
    EXPECT_EQ (heldByTheEngine->range.start, 100.0f);
    EXPECT_EQ (heldByTheEngine->scale, 100.0f);
    EXPECT_TRUE (heldByTheEngine->exponential);

    // Added linearly, 0.125 of the scale of 100 would give only 162.5. Reaching 200, the top of
    // the range, shows that the exponential setting still acts after the takeover. The single
    // callback shows that the takeover itself did not count as modulation.
    heldByTheEngine->addToSum (false, 0.125f);
    heldByTheEngine->recomputeFinalValue();
    EXPECT_EQ (heldByTheEngine->finalValue, 200.0f);
    EXPECT_EQ (modulatedCalls, 1);

    // A value nobody else holds is not taken over: the next parameter gets a fresh one.
    second.reset();
    // Both references have to go before the third parameter is built, since either one would keep
    // the old value alive with its callback and exponential setting.
    heldByTheEngine.reset();
    auto third = makeParameter ("THIRD", { 0.0f, 1.0f }, 0.0f);
    EXPECT_EQ (third->getConnectableValue()->onModulatedValueChanged, nullptr);
    EXPECT_FALSE (third->getConnectableValue()->exponential);
}

TEST (AudioParameterConnectableValue, InstancesOnTwoThreadsNeverShareAPooledValue)
{
    constexpr int perThread = 300;
    std::vector<std::shared_ptr<ConnectableValue>> keptAlive;

    // Fill the pool with live values, as a torn-down instance whose engine still
    // holds them would.
    for (int i = 0; i < 2 * perThread; ++i)
    {
        auto parameter = makeParameter ("OLD", { 0.0f, 1.0f }, 0.0f);
        keptAlive.push_back (parameter->getConnectableValue());
    }

    std::vector<std::unique_ptr<AudioParameterConnectableValue>> built[2];
    // Each thread fills a list of its own, so whatever the two have in common lies inside
    // makeParameter.
    auto build = [] (std::vector<std::unique_ptr<AudioParameterConnectableValue>>& into)
    {
        for (int i = 0; i < perThread; ++i)
            into.push_back (makeParameter ("NEW", { 0.0f, 1.0f }, 0.0f));
    };

    std::thread a (build, std::ref (built[0]));
    std::thread b (build, std::ref (built[1]));
    a.join();
    b.join();

    // The set drops repeated pointers, so one value handed to two parameters would leave fewer
    // than 600 entries. The lists still own their parameters here, which keeps the values alive
    // and rules out a freed address being counted twice.
    std::set<ConnectableValue*> distinct;
    for (auto& list : built)
        for (auto& parameter : list)
            distinct.insert (parameter->getConnectableValue().get());

    EXPECT_EQ (distinct.size(), (size_t) (2 * perThread));
}

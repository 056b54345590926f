#include "synth/AdsrEnvelope.h"
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <set>
#include <thread>
#include <vector>

namespace
{
using Stage = AdsrEnvelope::Stage;

constexpr int linearCurve = 1;
constexpr int easeInCubic = 3;
constexpr int easeOutExpo = 8;
constexpr int easeOutElastic = 9;
constexpr int easeInOutElastic = 10;
constexpr int easeInBounce = 13;

const AdsrLookupTableGenerator::Table& sharedTable (int type)
{
    return *AdsrLookupTableGenerator::getSharedTable (type);
}

float point (int type, int index)
{
    return sharedTable (type).processSample (static_cast<float> (index));
}

std::vector<float> render (AdsrEnvelope& envelope, int numSamples)
{
    std::vector<float> out;
    out.reserve (static_cast<size_t> (numSamples));
    for (int i = 0; i < numSamples; ++i)
        out.push_back (envelope.getNextSample());
    return out;
}

// Renders until the envelope leaves `stage` (or the limit runs out) and returns
// what it rendered, the sample that left the stage included.
std::vector<float> renderWhileIn (AdsrEnvelope& envelope, Stage stage, int limit = 10'000'000)
{
    std::vector<float> out;
    while (envelope.getStage() == stage && static_cast<int> (out.size()) < limit)
        out.push_back (envelope.getNextSample());
    return out;
}

// The examples run at the reference rate, where the envelope's sample counts
// (the 4096-sample straight attack, the 0.01 step, the lookup pattern) are
// counts of samples; other rates keep their times.
constexpr double rate = 48000.0;

// An envelope at the reference rate, reading its curve on every sample.
AdsrEnvelope makeEnvelope (float attack, float decay, float sustain, float release, int curveType, int interval = 1,
                           double sampleRate = rate)
{
    AdsrEnvelope envelope;
    envelope.setSampleRate (sampleRate);
    envelope.rebuildCurveTable (curveType);
    envelope.setLookupInterval (interval);
    envelope.setParameters (attack, decay, sustain, release, curveType);
    return envelope;
}
} // namespace

TEST (AdsrEnvelope, ShortestAttackClimbsAHundredthPerReferenceSampleAndKeepsTheOvershootAsPeak)
{
    // At 48 kHz a hundredth per sample; at other rates the same climb per time,
    // so it peaks after as long (101 samples at 48 kHz, about 2.1 ms).
    struct Case { double sampleRate; int samplesBelowOne; };
    const Case cases[] = { { rate, 100 }, { 96000.0, 200 }, { 44100.0, 91 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);
        AdsrEnvelope envelope;
        envelope.setSampleRate (c.sampleRate);
        envelope.noteOn();

        const double step = 0.01 * rate / c.sampleRate;
        const auto attack = render (envelope, c.samplesBelowOne);
        for (size_t i = 0; i < attack.size(); ++i)
            ASSERT_NEAR (attack[i], step * static_cast<double> (i + 1), 1.0e-5) << i;
        EXPECT_LT (attack.back(), 1.0f);
        EXPECT_EQ (envelope.getStage(), Stage::attack);

        // The level it lands on, up to one step above 1, is the peak.
        const auto peak = envelope.getNextSample();
        EXPECT_GE (peak, 1.0f);
        EXPECT_LT (peak, 1.0 + step);
        if (c.sampleRate == rate)
            EXPECT_FLOAT_EQ (peak, 1.0099994f);
        EXPECT_EQ (envelope.getStage(), Stage::decay);

        // The shortest decay reaches the sustain level 1 on its first sample.
        EXPECT_EQ (envelope.getNextSample(), 1.0f);
        EXPECT_EQ (envelope.getStage(), Stage::sustain);
        for (const auto v : render (envelope, 64))
            EXPECT_EQ (v, 1.0f);
    }
}

TEST (AdsrEnvelope, AttacksOfAtMost4096ReferenceSamplesRampStraightWhateverTheCurve)
{
    // 4096 samples at 48 kHz are 85.3 ms: attacks up to that long ramp straight
    // at every rate, longer ones follow the curve at every rate.
    struct Case { double sampleRate; float attack; int curveType; int interval; bool straight; };
    const Case cases[] = {
        { 44100.0, 0.05f, linearCurve, 1, true },       // 2205 samples
        { 44100.0, 0.05f, easeInBounce, 500, true },
        { 44100.0, 0.05f, 0, 500, true },               // even without a curve
        { rate, 0.0853f, easeInCubic, 1, true },        // 4094 samples
        { 96000.0, 0.0853f, easeInCubic, 1, true },     // 8188 samples, as long
        { 22050.0, 0.0853f, easeInCubic, 1, true },
        { rate, 0.0855f, easeInCubic, 1, false },       // 4104 samples: the curve
        { 96000.0, 0.0855f, easeInCubic, 1, false },
        { 22050.0, 0.0855f, easeInCubic, 1, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, " << c.attack << " s, curve " << c.curveType);
        AdsrEnvelope envelope;
        envelope.setSampleRate (c.sampleRate);
        envelope.rebuildCurveTable (c.curveType);
        envelope.setLookupInterval (c.interval);
        envelope.setParameters (c.attack, 1.0f, 1.0f, 1.0f, c.curveType);
        envelope.noteOn();

        const auto length = std::trunc (static_cast<double> (c.attack) * c.sampleRate);
        const auto attack = renderWhileIn (envelope, Stage::attack);

        if (! c.straight)
        {
            // The cubic curve starts flat: its first point is 0, not one ramp step.
            EXPECT_EQ (attack.front(), 0.0f);
            const auto half = static_cast<int> (length) / 2;
            EXPECT_NEAR (attack[(size_t) half],
                         point (easeInCubic, static_cast<int> (4095.0f * (static_cast<float> (half) / static_cast<float> (length)))),
                         1.0e-6f);
            continue;
        }

        const auto ramp = 1.0 / (static_cast<double> (c.attack) * c.sampleRate);
        for (size_t i = 0; i + 1 < attack.size(); ++i)
            ASSERT_NEAR (attack[i], static_cast<double> (i + 1) * ramp, 1.0e-4) << i;

        EXPECT_NEAR (static_cast<double> (attack.size()), length, 1.0);
        EXPECT_EQ (attack.back(), 1.0f);
        EXPECT_EQ (envelope.getStage(), Stage::decay);
    }
}

TEST (AdsrEnvelope, LinearTableAttackStepsThroughTheTableAndPeaksJustBelowOne)
{
    auto envelope = makeEnvelope (1.0f, 1.0f, 0.0f, 1.0f, linearCurve);
    envelope.noteOn();

    const auto attack = renderWhileIn (envelope, Stage::attack);
    ASSERT_EQ (envelope.getStage(), Stage::decay);

    for (size_t c = 0; c < attack.size(); ++c)
    {
        const auto index = static_cast<int> (4095.0f * (static_cast<float> (c) / 48000.0f));
        ASSERT_EQ (attack[c], static_cast<float> (index) / 4095.0f) << c;
        ASSERT_EQ (index >= 4094, c + 1 == attack.size()) << c;    // ends on the first index of 4094
    }

    EXPECT_EQ (attack.back(), 4094.0f / 4095.0f);

    // The decay starts from that peak: its first sample reads the top of the curve.
    EXPECT_EQ (envelope.getNextSample(), 4094.0f / 4095.0f);
}

TEST (AdsrEnvelope, CurveIsReadOnTheLookupPatternAndExtrapolatedInBetween)
{
    // Over two seconds the curve is read where the sample counter (in samples
    // at 48 kHz) has no bit in common with the mask interval − 1, and moves by
    // 1 / stage length per sample in between. At another rate the reads fall at
    // the same times: the first sample that reaches each of those points.
    constexpr float seconds = 2.0f;

    struct Case { const char* stage; int interval; double sampleRate; int observed; std::set<int> reads; };
    const Case cases[] = {
        { "attack", 500, rate, 1100, { 0, 4, 8, 12, 512, 516, 520, 524, 1024, 1028, 1032, 1036 } },
        { "release", 500, rate, 1100, { 0, 4, 8, 12, 512, 516, 520, 524, 1024, 1028, 1032, 1036 } },
        { "attack", 256, rate, 1100, { 0, 256, 512, 768, 1024 } },
        { "attack", 500, 96000.0, 2200, { 0, 8, 16, 24, 1024, 1032, 1040, 1048, 2048, 2056, 2064, 2072 } },
        { "release", 256, 96000.0, 2200, { 0, 512, 1024, 1536, 2048 } },
        // 44.1 kHz: reference sample m is reached at sample ceil (m × 44100 / 48000).
        { "attack", 500, 44100.0, 1000, { 0, 4, 8, 12, 471, 475, 478, 482, 941, 945, 949, 952 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.stage << ", interval " << c.interval << ", " << c.sampleRate << " Hz");
        const bool isAttack = std::string (c.stage) == "attack";
        const auto length = static_cast<int> (std::trunc (static_cast<double> (seconds) * c.sampleRate));

        // The release starts from a held level of 1, so both stages output the bare curve.
        auto envelope = makeEnvelope (isAttack ? seconds : 0.0f, 0.0f, 1.0f, seconds, easeOutExpo, c.interval, c.sampleRate);
        envelope.noteOn();
        if (! isAttack)
        {
            render (envelope, 400);
            ASSERT_EQ (envelope.getStage(), Stage::sustain);
            envelope.noteOff();
        }

        const auto out = render (envelope, c.observed);
        std::set<int> reads;

        for (int counter = 0; counter < c.observed; ++counter)
        {
            const auto index = isAttack
                ? static_cast<int> (4095.0f * (static_cast<float> (counter) / static_cast<float> (length)))
                : 4095 - static_cast<int> (4095.0f * static_cast<float> (counter) * (1.0f / static_cast<float> (length)));
            const auto onCurve = point (easeOutExpo, index);
            const auto v = out[static_cast<size_t> (counter)];

            if (counter == 0)
            {
                ASSERT_EQ (v, onCurve);
                reads.insert (counter);
                continue;
            }

            const auto previous = out[static_cast<size_t> (counter - 1)];
            const auto extrapolated = isAttack ? static_cast<float> (previous + 1.0 / length)
                                               : previous - 1.0f / static_cast<float> (length);
            if (onCurve == extrapolated)
                continue;    // this sample cannot tell which it was
            ASSERT_TRUE (v == onCurve || v == extrapolated) << counter << ": " << v;
            if (v == onCurve)
                reads.insert (counter);
        }

        EXPECT_EQ (reads, c.reads);
    }
}

TEST (AdsrEnvelope, DecayFollowsTheCurveBackwardsToTheSustainLevel)
{
    // A 0.05 s attack ends at exactly 1, so the decay runs from 1 to 0.5.
    auto envelope = makeEnvelope (0.05f, 1.0f, 0.5f, 1.0f, linearCurve);
    envelope.noteOn();
    renderWhileIn (envelope, Stage::attack);
    ASSERT_EQ (envelope.getStage(), Stage::decay);

    const auto decay = renderWhileIn (envelope, Stage::decay);
    ASSERT_EQ (envelope.getStage(), Stage::sustain);
    EXPECT_EQ (decay.front(), 1.0f);

    for (size_t c = 0; c < decay.size(); ++c)
    {
        const auto index = std::max (0, 4095 - static_cast<int> (4096.0f * (static_cast<float> (c) / 48000.0f)));
        if (index <= 1)
        {
            EXPECT_EQ (c + 1, decay.size()) << "the first index of 1 ends the decay";
            EXPECT_EQ (decay[c], 0.5f);
            break;
        }
        ASSERT_FLOAT_EQ (decay[c], 0.5f * (static_cast<float> (index) / 4095.0f) + 0.5f) << c;
    }

    for (const auto v : render (envelope, 100))
        EXPECT_EQ (v, 0.5f);
}

TEST (AdsrEnvelope, ReleaseScalesTheCurveFromTheLevelAtNoteOffAndThenHoldsZero)
{
    struct Case { int curveType; float release; };
    const Case cases[] = {
        { easeInOutElastic, 1.0f },    // dips below 0 before its time runs out
        { linearCurve, 0.5f },         // runs out its time
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.curveType);
        auto envelope = makeEnvelope (0.0f, 0.0f, 0.8f, c.release, c.curveType);
        envelope.noteOn();
        render (envelope, 200);
        ASSERT_EQ (envelope.getNextSample(), 0.8f);
        envelope.noteOff();

        const auto length = static_cast<int> (std::trunc (static_cast<double> (c.release) * rate));
        const auto out = render (envelope, length + 1000);
        bool ended = false;

        for (int counter = 0; counter < static_cast<int> (out.size()); ++counter)
        {
            const auto v = out[static_cast<size_t> (counter)];
            if (ended || counter >= length)
            {
                ASSERT_EQ (v, 0.0f) << counter;
                continue;
            }

            const auto step = 1.0f / static_cast<float> (length);
            const auto index = 4095 - static_cast<int> (4095.0f * static_cast<float> (counter) * step);
            ASSERT_EQ (v, 0.8f * point (c.curveType, index)) << counter;
            ended = v <= 0.0f;
        }

        EXPECT_EQ (ended, c.curveType == easeInOutElastic);
        EXPECT_EQ (envelope.getStage(), Stage::release);
    }
}

TEST (AdsrEnvelope, WithoutACurveLongStagesGiveUp)
{
    for (const int type : { 0, 14, -1 })
    {
        SCOPED_TRACE (type);

        // A long attack stays at 0 and never finishes.
        auto longAttack = makeEnvelope (1.0f, 1.0f, 0.5f, 1.0f, type);
        EXPECT_FALSE (longAttack.hasCurveTable());
        longAttack.noteOn();
        for (const auto v : render (longAttack, 100'000))
            ASSERT_EQ (v, 0.0f);
        EXPECT_EQ (longAttack.getStage(), Stage::attack);

        // A long decay jumps at once to the sustain level; a release gives 0.
        auto longDecay = makeEnvelope (0.0f, 1.0f, 0.5f, 1.0f, type);
        longDecay.noteOn();
        renderWhileIn (longDecay, Stage::attack);
        EXPECT_EQ (longDecay.getNextSample(), 0.5f);
        EXPECT_EQ (longDecay.getStage(), Stage::sustain);
        longDecay.noteOff();
        for (const auto v : render (longDecay, 100))
            ASSERT_EQ (v, 0.0f);
    }
}

TEST (AdsrEnvelope, NoteOnRetriggersFromTheCurrentLevelOrHoldsForLegato)
{
    // Seconds-long Linear stages: 48000 samples of attack, then decay to 0.5.
    enum class Expect { unchanged, attackFromCurrentLevel, attackKeepsItsCounter };
    struct Case { const char* name; int before; int releasedAfter; bool legatoHold; bool keepCounters; Expect expect; };
    const Case cases[] = {
        { "legato in attack", 24000, -1, true, true, Expect::unchanged },
        { "legato in decay", 60000, -1, true, true, Expect::unchanged },
        { "legato in sustain", 100000, -1, true, false, Expect::unchanged },
        { "legato in release", 60000, 5000, true, false, Expect::attackFromCurrentLevel },
        { "legato from idle", 0, -1, true, false, Expect::attackFromCurrentLevel },
        { "retrigger in decay", 60000, -1, false, false, Expect::attackFromCurrentLevel },
        { "retrigger in release", 60000, 5000, false, false, Expect::attackFromCurrentLevel },
        { "retrigger in attack", 24000, -1, false, false, Expect::attackFromCurrentLevel },
        { "retrigger in attack keeping counters", 24000, -1, false, true, Expect::attackKeepsItsCounter },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto envelope = makeEnvelope (1.0f, 1.0f, 0.5f, 1.0f, linearCurve);
        if (c.before > 0)
        {
            envelope.noteOn();
            render (envelope, c.before);
        }
        if (c.releasedAfter >= 0)
        {
            envelope.noteOff();
            render (envelope, c.releasedAfter);
        }

        auto twin = envelope;    // what happens without the second note
        const auto level = envelope.getValue();

        envelope.setLegatoHold (c.legatoHold);
        envelope.setKeepCounters (c.keepCounters);
        envelope.noteOn();
        const auto next = render (envelope, 1000);

        switch (c.expect)
        {
            case Expect::unchanged:
                EXPECT_EQ (next, render (twin, 1000));
                break;
            case Expect::attackFromCurrentLevel:
                EXPECT_EQ (envelope.getStage(), Stage::attack);
                EXPECT_EQ (next.front(), level);    // counter 0 reads the curve's 0
                EXPECT_GT (next.back(), level);
                break;
            case Expect::attackKeepsItsCounter:
            {
                const auto curve = point (linearCurve, static_cast<int> (4095.0f * (24000.0f / 48000.0f)));
                EXPECT_FLOAT_EQ (next.front(), (1.0f - level) * curve + level);
                break;
            }
        }
    }
}

TEST (AdsrEnvelope, ShorteningTheAttackBelowTheTimeAlreadySpentEndsIt)
{
    // Two seconds of Linear attack, cut to one second after 60000 samples: the
    // attack has run its time, so it ends on the top of the curve and decays.
    auto envelope = makeEnvelope (2.0f, 1.0f, 0.5f, 1.0f, linearCurve);
    envelope.noteOn();
    const auto before = render (envelope, 60000).back();
    EXPECT_NEAR (before, 60000.0f / 96000.0f, 1.0e-3f);

    envelope.setParameters (1.0f, 1.0f, 0.5f, 1.0f, linearCurve);
    EXPECT_EQ (envelope.getNextSample(), 1.0f);
    EXPECT_EQ (envelope.getStage(), Stage::decay);

    const auto decay = render (envelope, 1000);
    EXPECT_EQ (decay.front(), 1.0f);
    EXPECT_GT (decay.back(), 0.98f);
}

TEST (AdsrEnvelope, NoteOffInIdleDoesNothing)
{
    auto envelope = makeEnvelope (0.0f, 0.0f, 1.0f, 1.0f, linearCurve);
    envelope.noteOff();
    EXPECT_EQ (envelope.getStage(), Stage::idle);
    EXPECT_EQ (envelope.getNextSample(), 0.0f);

    envelope.noteOn();
    EXPECT_FLOAT_EQ (envelope.getNextSample(), 0.01f);
}

TEST (AdsrEnvelope, ParametersAreClampedAndBadInputIsIgnored)
{
    const auto inf = std::numeric_limits<float>::infinity();
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    struct Case { float in[4]; float stored[4]; };
    const Case cases[] = {
        { { 20.0f, 0.0f, -0.2f, 1.0e9f }, { 12.0f, AdsrEnvelope::minimumTime, 0.0f, 12.0f } },
        { { 1.0e-9f, -3.0f, 1.5f, 0.5f }, { AdsrEnvelope::minimumTime, AdsrEnvelope::minimumTime, 1.0f, 0.5f } },
        { { inf, -inf, inf, -inf }, { 12.0f, AdsrEnvelope::minimumTime, 1.0f, AdsrEnvelope::minimumTime } },
        { { nan, nan, nan, nan }, { 0.3f, 0.4f, 0.6f, 0.7f } },    // keeps what was set before
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.in[0] << ", " << c.in[1] << ", " << c.in[2] << ", " << c.in[3]);
        AdsrEnvelope envelope;
        envelope.setParameters (0.3f, 0.4f, 0.6f, 0.7f, linearCurve);
        envelope.setParameters (c.in[0], c.in[1], c.in[2], c.in[3], easeInCubic);
        EXPECT_EQ (envelope.getAttack(), c.stored[0]);
        EXPECT_EQ (envelope.getDecay(), c.stored[1]);
        EXPECT_EQ (envelope.getSustain(), c.stored[2]);
        EXPECT_EQ (envelope.getRelease(), c.stored[3]);
        EXPECT_EQ (envelope.getCurve(), easeInCubic);
    }

    // Repeating the same call mid-note changes nothing.
    auto envelope = makeEnvelope (0.05f, 1.0f, 0.5f, 1.0f, linearCurve, 500);
    envelope.noteOn();
    render (envelope, 1000);
    auto twin = envelope;
    envelope.setParameters (0.05f, 1.0f, 0.5f, 1.0f, linearCurve);
    EXPECT_EQ (render (envelope, 5000), render (twin, 5000));

    // Lookup intervals below 1 read the curve on every sample.
    for (const int interval : { 0, -5 })
    {
        envelope.setLookupInterval (interval);
        EXPECT_EQ (envelope.getLookupInterval(), 1);
    }
}

TEST (AdsrEnvelope, SampleRateChangesRetimeTheStagesAndBadRatesAreIgnored)
{
    struct Case { double sampleRate; double expectedRate; };
    const Case cases[] = {
        { 22050.0, 22050.0 },
        { 0.0, rate },
        { -44100.0, rate },
        { std::numeric_limits<double>::quiet_NaN(), rate },
        { std::numeric_limits<double>::infinity(), rate },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);
        auto envelope = makeEnvelope (0.05f, 1.0f, 1.0f, 1.0f, linearCurve);
        envelope.setSampleRate (c.sampleRate);
        EXPECT_EQ (envelope.getSampleRate(), c.expectedRate);

        // The 0.05 s straight attack follows the rate, though its time did not change.
        envelope.noteOn();
        const auto attack = renderWhileIn (envelope, Stage::attack);
        EXPECT_NEAR (static_cast<double> (attack.size()), 0.05 * c.expectedRate, 1.0);
    }
}

TEST (AdsrEnvelope, AppliesItselfToEveryChannelOfABufferRange)
{
    constexpr int numSamples = 64;
    auto fill = [] (juce::AudioBuffer<float>& buffer)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, 0.5f + 0.001f * static_cast<float> (i + ch));
    };

    juce::AudioBuffer<float> original (2, numSamples + 16);
    fill (original);

    // Sustain at 0.25 scales the range; idle clears it.
    auto sustained = makeEnvelope (0.0f, 0.0f, 0.25f, 1.0f, linearCurve);
    sustained.noteOn();
    render (sustained, 200);
    ASSERT_EQ (sustained.getStage(), Stage::sustain);

    AdsrEnvelope idle;
    auto attacking = makeEnvelope (0.05f, 1.0f, 0.25f, 1.0f, linearCurve);
    attacking.noteOn();
    auto twin = attacking;
    const auto attackGains = render (twin, numSamples);

    struct Case { const char* name; AdsrEnvelope* envelope; };
    const Case cases[] = { { "sustain", &sustained }, { "idle", &idle }, { "attack", &attacking } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AudioBuffer<float> buffer;
        buffer.makeCopyOf (original);
        c.envelope->applyEnvelopeToBuffer (buffer, 8, numSamples);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const auto in = original.getSample (ch, i);
                const auto inRange = i >= 8 && i < 8 + numSamples;
                const auto gain = ! inRange ? 1.0f
                                : c.envelope == &sustained ? 0.25f
                                : c.envelope == &idle      ? 0.0f
                                                           : attackGains[static_cast<size_t> (i - 8)];
                ASSERT_EQ (buffer.getSample (ch, i), in * gain) << ch << ", " << i;
            }
    }

    // A range reaching past the buffer stops at its end.
    juce::AudioBuffer<float> buffer;
    buffer.makeCopyOf (original);
    sustained.applyEnvelopeToBuffer (buffer, numSamples, 1000);
    EXPECT_EQ (buffer.getSample (1, numSamples + 15), original.getSample (1, numSamples + 15) * 0.25f);
}

TEST (AdsrEnvelope, SwitchingCurvesTakesEffectAtTheNextRead)
{
    auto envelope = makeEnvelope (1.0f, 1.0f, 0.5f, 1.0f, linearCurve);
    envelope.noteOn();
    render (envelope, 1000);

    envelope.rebuildCurveTable (easeInCubic);
    const auto index = static_cast<int> (4095.0f * (1000.0f / 48000.0f));
    EXPECT_EQ (envelope.getNextSample(), point (easeInCubic, index));

    envelope.rebuildCurveTable (0);
    EXPECT_FALSE (envelope.hasCurveTable());
    EXPECT_EQ (envelope.getNextSample(), 0.0f);
}

TEST (AdsrEnvelope, CurvesSwitchedFromAnotherThreadNeverBreakTheAudio)
{
    // A listener thread keeps switching curves while the audio thread renders
    // notes; no table is ever freed, so every value stays a real envelope value.
    auto envelope = makeEnvelope (0.2f, 0.2f, 0.5f, 0.2f, linearCurve);
    std::atomic<bool> done { false };
    std::atomic<int> switches { 0 };

    std::thread listener ([&]
    {
        for (int i = 0; ! done.load(); ++i)
        {
            envelope.rebuildCurveTable (i % 16 - 1);
            switches.fetch_add (1);
            std::this_thread::yield();
        }
    });

    int rendered = 0;
    bool allFinite = true;
    float largest = 0.0f;
    while (switches.load() < 20'000 || rendered < 200'000)
    {
        if (rendered % 20'000 == 0)
            envelope.noteOn();
        else if (rendered % 20'000 == 15'000)
            envelope.noteOff();

        const auto v = envelope.getNextSample();
        allFinite = allFinite && std::isfinite (v);
        largest = std::max (largest, std::abs (v));
        ++rendered;
    }

    done.store (true);
    listener.join();
    EXPECT_TRUE (allFinite);
    EXPECT_LT (largest, 2.1f);
}

TEST (AdsrEnvelope, StaysFiniteAndBoundedForEveryCurveTimeAndSampleRate)
{
    const auto inf = std::numeric_limits<float>::infinity();
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const float times[] = { 0.0f, 1.0e-7f, AdsrEnvelope::minimumTime, 0.003f, 0.1f, 12.0f, 1.0e6f, inf, nan };
    const float sustains[] = { 0.0f, 0.5f, 1.0f, -1.0f, 2.0f, nan };
    const double sampleRates[] = { 1234.5678, 8000.0, 44100.0, 96000.0, 384000.0 };

    // The elastic curve overshoots to 1.3731, and extrapolating up to 500 samples
    // past a read of a stage of at least 4097 samples adds under 0.13; a release
    // from such a level scales the curve once more: 1.5 × 1.3731 < 2.1.
    constexpr float bound = 2.1f;
    constexpr int notePart = 6000;

    size_t variant = 0;
    for (int type = -1; type <= 14; ++type)
        for (const auto sampleRate : sampleRates)
            for (const int interval : { 1, 500 })
                for (const auto time : times)
                {
                    ++variant;
                    const auto sustain = sustains[variant % std::size (sustains)];
                    const auto otherTime = times[(variant * 7) % std::size (times)];

                    AdsrEnvelope envelope;
                    envelope.setSampleRate (sampleRate);
                    envelope.rebuildCurveTable (type);
                    envelope.setLookupInterval (interval);
                    envelope.setParameters (time, otherTime, sustain, time, type);

                    envelope.noteOn();
                    auto out = render (envelope, notePart);
                    envelope.noteOff();
                    const auto released = render (envelope, notePart);
                    envelope.setParameters (otherTime, time, sustain, otherTime, type);
                    envelope.noteOn();
                    const auto again = render (envelope, notePart);
                    out.insert (out.end(), released.begin(), released.end());
                    out.insert (out.end(), again.begin(), again.end());

                    for (size_t i = 0; i < out.size(); ++i)
                        ASSERT_TRUE (std::isfinite (out[i]) && std::abs (out[i]) <= bound)
                            << "curve " << type << ", " << sampleRate << " Hz, interval " << interval << ", time "
                            << time << ", other time " << otherTime << ", sustain " << sustain << ": sample " << i
                            << " is " << out[i];
                }
}

// The voices render their envelopes a stretch at a time; every value must be
// the one the sample-by-sample path gives, through every stage, stage end,
// lookup pattern and rate, and across settings changed between stretches.
TEST (AdsrEnvelope, StretchesRenderExactlyTheSamplesOneAtATimeWould)
{
    struct Case
    {
        float attack, decay, sustain, release;
        int curve, interval;
        double sampleRate;
    };
    const Case cases[] = {
        { 0.01f, 1.0f, 0.999f, 0.01f, linearCurve, 500, rate },       // the default sound's filter envelope
        { 0.3f, 0.2f, 0.4f, 0.25f, easeInCubic, 1, rate },
        { 0.3f, 0.2f, 0.0f, 0.25f, easeOutExpo, 64, 44100.0 },
        { 0.0001f, 0.0001f, 0.5f, 0.0001f, easeOutElastic, 500, 96000.0 },
        { 0.2f, 0.05f, 1.0f, 0.5f, easeInOutElastic, 7, rate },
        { 0.15f, 0.4f, 0.3f, 0.1f, easeInBounce, 500, 22050.0 },
        { 0.05f, 0.5f, 0.3f, 0.3f, easeInCubic, 500, 88200.0 },
        { 0.02f, 0.3f, 0.6f, 0.4f, easeOutExpo, 37, 192000.0 },
        { 0.02f, 0.3f, 0.6f, 0.4f, linearCurve, 500, 47999.0 },
    };
    const int stretchLengths[] = { 1, 7, 64, 13, 500, 2 };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "curve " << c.curve << " interval " << c.interval << " rate " << c.sampleRate);
        auto single = makeEnvelope (c.attack, c.decay, c.sustain, c.release, c.curve, c.interval, c.sampleRate);
        single.noteOn();
        auto stretched = single;

        const int total = (int) (1.2 * c.sampleRate);
        std::vector<float> stretch (500);
        int done = 0;
        for (int s = 0; done < total; ++s)
        {
            // Note-off in the decay or sustain, a retrigger in the release that
            // keeps its counters, and a shorter decay set mid-stage.
            for (auto* envelope : { &single, &stretched })
            {
                if (done >= total / 2 && envelope->getStage() != Stage::release && envelope->getStage() != Stage::idle && s % 40 == 39)
                    envelope->noteOff();
                if (envelope->getStage() == Stage::release && s % 97 == 96)
                {
                    envelope->setKeepCounters (true);
                    envelope->noteOn();
                }
                if (s == 30)
                    envelope->setParameters (c.attack, c.decay * 0.5f, c.sustain, c.release, c.curve);
            }

            const int length = std::min (stretchLengths[(size_t) s % std::size (stretchLengths)], total - done);
            stretched.renderSamples (stretch.data(), length);
            for (int i = 0; i < length; ++i)
            {
                const float expected = single.getNextSample();
                ASSERT_EQ (std::memcmp (&stretch[(size_t) i], &expected, sizeof (float)), 0)
                    << "sample " << done + i << ": " << stretch[(size_t) i] << " against " << expected;
            }
            ASSERT_EQ (stretched.getStage(), single.getStage());
            done += length;
        }
    }
}

// A voice renders its envelopes together; each must give exactly what it
// gives on its own, whichever stages the others are in, whatever curve-read
// interval and rate (reads on counters, on reference samples, or on every
// sample) each has.
TEST (AdsrEnvelope, EnvelopesRenderedTogetherGiveWhatEachGivesAlone)
{
    const std::array<std::array<AdsrEnvelope, 3>, 2> sets { {
        { makeEnvelope (0.01f, 1.0f, 0.999f, 0.01f, linearCurve, 500),
          makeEnvelope (0.2f, 0.3f, 0.4f, 0.2f, easeInCubic, 64),
          makeEnvelope (0.05f, 0.6f, 0.2f, 0.6f, easeOutExpo, 1, 44100.0) },
        { makeEnvelope (0.02f, 0.8f, 0.3f, 0.1f, easeInCubic, 500, 44100.0),
          makeEnvelope (0.01f, 2.0f, 0.5f, 0.3f, linearCurve, 32, 96000.0),
          makeEnvelope (0.1f, 0.5f, 0.1f, 0.2f, easeOutExpo, 8) },
    } };
    for (const auto& set : sets)
    {
        auto together = set;
        auto alone = together;
        for (auto* envelopes : { &together, &alone })
            for (auto& envelope : *envelopes)
                envelope.noteOn();

        std::array<std::vector<float>, 3> outs;
        for (auto& out : outs)
            out.resize (64);
        const int lengths[] = { 64, 1, 17, 64, 5 };
        for (int s = 0; s < 1500; ++s)
        {
            const int length = lengths[(size_t) s % std::size (lengths)];
            for (auto* envelopes : { &together, &alone })
            {
                if (s == 700)
                    for (auto& envelope : *envelopes)
                        envelope.noteOff();
                if (s == 1100)
                    (*envelopes)[1].noteOn();
            }

            const bool three = s % 3 != 0;
            if (three)
                AdsrEnvelope::renderTogether<3> ({ &together[0], &together[1], &together[2] }, { outs[0].data(), outs[1].data(), outs[2].data() }, length);
            else
                AdsrEnvelope::renderTogether<2> ({ &together[0], &together[1] }, { outs[0].data(), outs[1].data() }, length);

            for (size_t e = 0; e < 3; ++e)
            {
                if (! three && e == 2)
                    continue;
                std::vector<float> expected ((size_t) length);
                alone[e].renderSamples (expected.data(), length);
                ASSERT_EQ (0, std::memcmp (outs[e].data(), expected.data(), (size_t) length * sizeof (float))) << "stretch " << s << ", envelope " << e;
            }
        }
    }
}

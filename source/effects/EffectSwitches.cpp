#include "effects/EffectSwitches.h"

#include "effects/WritablePages.h"

#include <algorithm>
#include <cmath>

EffectSwitches::EffectSwitches (std::array<EffectPair, numEffectTypes>& pairsToRun)
    : pairs (pairsToRun)
{
}

void EffectSwitches::prepare (double sampleRate, int maximumBlockSize, int numChannels)
{
    dryInput.setSize (std::max (1, numChannels), std::max (1, maximumBlockSize), false, false, true);
    fadeStep = (float) (1.0 / std::max (1.0, switchFadeSeconds * sampleRate));
    inputFadeStep = (float) (1.0 / std::max (1.0, inputFadeSeconds * sampleRate));
    inputFadeLength = (int) std::ceil (1.0 / inputFadeStep);
    fadeLevels.assign ((size_t) std::max (1, maximumBlockSize), 1.0f);
    inputFadeLevels.assign ((size_t) std::max (1, maximumBlockSize), 1.0f);
    for (auto& hold : dryHolds)
        hold.prepare (sampleRate);
    takeSwitchesAtOnce = true;
}

void EffectSwitches::prefaultForWriting() const noexcept
{
    for (int c = 0; c < dryInput.getNumChannels(); ++c)
        writablepages::prefault (dryInput.getReadPointer (c), (size_t) dryInput.getNumSamples() * sizeof (float));
    for (const auto* levels : { &fadeLevels, &inputFadeLevels })
        writablepages::prefault (levels->data(), levels->size() * sizeof (float));
}

std::array<bool, numEffectTypes> EffectSwitches::sounding() const noexcept
{
    std::array<bool, numEffectTypes> result {};
    for (size_t e = 0; e < result.size(); ++e)
        result[e] = isRunning ((EffectType) e);
    return result;
}

float EffectSwitches::presenceOf (EffectType effect) const noexcept
{
    const auto& fade = fades[(size_t) effect];
    return fade.waiting ? 0.0f : fade.output;
}

juce::int64 EffectSwitches::waitGoingOn (EffectType effect) const noexcept
{
    const auto& fade = fades[(size_t) effect];
    if (! fade.waiting || ! switchedOn[(size_t) effect] || dryHolds[(size_t) effect].isHolding())
        return 0;

    return std::max ((juce::int64) 0, samplesUntilOwnSound (pairs[(size_t) effect].live(), effect) - fade.samplesRun);
}

void EffectSwitches::restartInputFade (EffectType effect) noexcept
{
    auto& fade = fades[(size_t) effect];
    if (fade.waiting || (switchedOn[(size_t) effect] && fade.input < 1.0f))
    {
        fade.input = 0.0f;
        fade.samplesRun = 0;
    }
}

void EffectSwitches::follow (const std::array<bool, numEffectTypes>& on) noexcept
{
    for (size_t e = 0; e < pairs.size(); ++e)
    {
        auto& pair = pairs[e];
        auto& fade = fades[e];
        const bool wasRunning = fade.isRunning();
        switchedOn[e] = on[e];

        // Off and faded out: it forgets what it heard, and starts afresh when
        // it is switched on. Switched on from there, it runs on a slot that
        // holds nothing, or waits for one.
        if (! wasRunning)
        {
            if (on[e] && ! takeSwitchesAtOnce && ! pair.makeLiveEmpty())
                switchedOn[e] = false;
            if (! switchedOn[e])
            {
                pair.live().startFromSettings();
                pair.clearLive();
            }
        }
    }
}

void EffectSwitches::run (EffectType effect, juce::AudioBuffer<float>& buffer) noexcept
{
    const bool on = switchedOn[(size_t) effect];
    auto& unit = pairs[(size_t) effect].live();
    auto& fade = fades[(size_t) effect];
    const float target = on ? 1.0f : 0.0f;
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    auto& hold = dryHolds[(size_t) effect];
    if (takeSwitchesAtOnce || numChannels > dryInput.getNumChannels() || numSamples > dryInput.getNumSamples()
        || numSamples > (int) fadeLevels.size())
    {
        fade = { target, target, false, 0 };
        hold.stop();
    }

    // Switched on from nothing: under sound its output waits for its own
    // (switched off and on again meanwhile, it waits on), and holds the
    // sound it hears up while its own builds.
    if (on && ! fade.isRunning())
    {
        fade = { 0.0f, 0.0f, ! (Effect::peakOf (buffer) < Effect::silenceLevel), 0 };
        if (fade.waiting && unit.missingDryShare (effect) > 0.0f)
            hold.start();
        else
            hold.stop();
    }

    if (fade.input == target && fade.output == target && ! hold.isHolding())
    {
        unit.process (buffer, effect, on);
        return;
    }

    // The effect keeps running while it fades out, so its own sound (a tail
    // included) goes down with it rather than stopping. It hears its input
    // faded as its output is (more slowly while its output waits): what it
    // writes into its lines begins and ends with a fade, so no echo replays
    // a step later.
    const auto ramp = [] (float level, float step, float* levels, int count)
    {
        for (int i = 0; i < count; ++i)
            levels[i] = level = juce::jlimit (0.0f, 1.0f, level + step);
        return level;
    };
    const auto inputStep = on ? (fade.waiting ? inputFadeStep : fadeStep) : -fadeStep;
    fade.input = ramp (fade.input, inputStep, inputFadeLevels.data(), numSamples);

    for (int c = 0; c < numChannels; ++c)
    {
        dryInput.copyFrom (c, 0, buffer, c, 0, numSamples);
        juce::FloatVectorOperations::multiply (buffer.getWritePointer (c), inputFadeLevels.data(), numSamples);
    }
    unit.process (buffer, effect, true);

    // (asked after the block: the first block an effect runs takes its
    // settings, its delays among them, at once)
    const auto heardAt = samplesUntilOwnSound (unit, effect);
    hold.apply (buffer, dryInput, numSamples, unit.missingDryShare (effect), holdAtMostTimesHeard * heardAt);

    int from = 0;
    if (fade.waiting)
    {
        from = (int) juce::jlimit ((juce::int64) 0, (juce::int64) numSamples, heardAt - fade.samplesRun);
        fade.waiting = from == numSamples;
        std::fill (fadeLevels.begin(), fadeLevels.begin() + from, 0.0f);
    }
    fade.samplesRun += numSamples;
    if (from < numSamples)
        fade.output = ramp (fade.output, on ? fadeStep : -fadeStep, fadeLevels.data() + from, numSamples - from);

    // The output's share is an S-curve of the crossfade's progress (3p² −
    // 2p³): steepest half way, where two signals out of phase cancel, so the
    // dip they leave passes in a third of the crossfade rather than a half;
    // exactly 0 and 1 at its ends.
    for (int i = from; i < numSamples; ++i)
    {
        const auto progress = fadeLevels[(size_t) i];
        fadeLevels[(size_t) i] = progress * progress * (3.0f - 2.0f * progress);
    }

    if (! fade.isRunning())
        hold.stop();

    for (int c = 0; c < numChannels; ++c)
    {
        // Exactly the effect's output once faded in, exactly the input once out.
        auto* out = buffer.getWritePointer (c);
        const auto* dry = dryInput.getReadPointer (c);
        for (int i = 0; i < numSamples; ++i)
            out[i] = out[i] * fadeLevels[(size_t) i] + dry[i] * (1.0f - fadeLevels[(size_t) i]);
    }
}

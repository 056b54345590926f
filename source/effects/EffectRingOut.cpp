/*
 * Plays a lent range of effects in its own buffer and mixes the result into the chain's signal.
 * After start, each block goes through hearInput or hearSilence, which set the block's size and
 * fill the buffer, then run, which works on it in place, then addInto; isOver is asked after that.
 * The levels array is scratch that hearInput, run and addInto each fill anew. Fades end in two
 * ways: a stage's gives back its slot, the output's ends the whole ring-out.
 */
#include "effects/EffectRingOut.h"

#include "effects/WritablePages.h"

#include <algorithm>
#include <cmath>

namespace
{
    // The S-shaped share of a crossfade's progress (3p² − 2p³): exactly 0 and
    // 1 at its ends, steepest half way.
    float sCurve (float progress) noexcept
    {
        return progress * progress * (3.0f - 2.0f * progress);
    }
}

void EffectRingOut::prepare (double sampleRate, int numChannels, int maximumBlockSize)
{
    // The lengths are at least one sample because they are divided by later. At 48 kHz the
    // hand-over is 240 samples.
    handOverLength = (int) std::max (1.0, std::round (handOverSeconds * sampleRate));
    inaudibleLength = (int) std::max (1.0, std::round (inaudibleSeconds * sampleRate));
    levelLength = (int) std::max (1.0, std::round (levelSeconds * sampleRate));
    sound.setSize (std::max (1, numChannels), std::max (1, maximumBlockSize), false, false, true);
    sound.clear();
    levels.assign ((size_t) std::max (1, maximumBlockSize), 0.0f);
    lowCut.assign ((size_t) std::max (1, numChannels), {});
    // The factor of a one-pole high-pass, used in followQuietness; at 48 kHz it is about 0.9935.
    lowCutKeep = (float) (1.0 / (1.0 + juce::MathConstants<double>::twoPi * lowCutHz / sampleRate));
    active = ran = false;
    count = 0;
}

void EffectRingOut::prefaultForWriting() const noexcept
{
    for (int c = 0; c < sound.getNumChannels(); ++c)
        writablepages::prefault (sound.getReadPointer (c), (size_t) sound.getNumSamples() * sizeof (float));
    writablepages::prefault (levels.data(), levels.size() * sizeof (float));
}

void EffectRingOut::start (const Stage* newStages, int numStages, EffectType tapBefore, EffectType joinsBefore,
                           std::uint64_t newSerial) noexcept
{
    count = std::clamp (numStages, 0, (int) stages.size());
    std::copy (newStages, newStages + count, stages.begin());
    tap = tapBefore;
    join = joinsBefore;
    serial = newSerial;
    // Without a tap the hand-over counts as already done, so hearsInput is false from the first
    // block.
    heard = tapBefore == EffectType::blank ? handOverLength : 0;
    outputLevel = 1.0f;
    outputStep = 0.0f;
    blockPeak = 0.0f;
    withPower = withoutPower = 0.0;
    std::fill (lowCut.begin(), lowCut.end(), std::pair<float, float> {});
    // The mean square must fall from 1 to about 1e-9 (inaudibleLevel squared), some 20.7 time
    // constants of 0.1 s, so even a silent ring-out is not judged quiet for about 2 s.
    lowCutMeanSquare = 1.0;   // (loud until it has heard itself fall)
    quietFor = 0;
    active = true;
    ran = false;
}

Effect* EffectRingOut::slotOf (EffectType effect) const noexcept
{
    for (int k = 0; k < count; ++k)
        if (stages[(size_t) k].effect == effect)
            return stages[(size_t) k].slot;
    return nullptr;
}

bool EffectRingOut::holds (EffectType effect) const noexcept
{
    return slotOf (effect) != nullptr;
}

bool EffectRingOut::ringsOutOrder (const EffectType* effects, int numEffects, EffectType joinsBefore) const noexcept
{
    // A ring-out that still hears its tap or is fading would not sound the same once its slots
    // were live again, so it does not qualify.
    if (! active || numEffects != count || joinsBefore != join || hearsInput() || isFadingOut())
        return false;

    for (int k = 0; k < count; ++k)
    {
        const auto& s = stages[(size_t) k];
        if (s.effect != effects[k] || s.slot == nullptr || s.presence < 1.0f || s.letGoStep > 0.0f)
            return false;
    }
    return true;
}

void EffectRingOut::letGoOf (EffectType effect, int lengthInSamples) noexcept
{
    for (int k = 0; k < count; ++k)
        if (auto& s = stages[(size_t) k]; s.effect == effect && s.slot != nullptr)
            s.letGoStep = std::max (s.letGoStep, 1.0f / (float) std::max (1, lengthInSamples));
}

bool EffectRingOut::isLettingGoOf (EffectType effect) const noexcept
{
    for (int k = 0; k < count; ++k)
        if (const auto& s = stages[(size_t) k]; s.effect == effect && s.slot != nullptr && s.letGoStep > 0.0f)
            return true;
    return false;
}

void EffectRingOut::fadeOut (int lengthInSamples) noexcept
{
    outputStep = std::max (outputStep, 1.0f / (float) std::max (1, lengthInSamples));
}

void EffectRingOut::hearInput (juce::AudioBuffer<float>& signal) noexcept
{
    const int numChannels = std::min (signal.getNumChannels(), sound.getNumChannels());
    const int numSamples = std::min (signal.getNumSamples(), sound.getNumSamples());
    blockChannels = numChannels;
    blockSamples = numSamples;

    // The fade goes on across blocks through heard. With a length of 240 and blocks of 128, the
    // second block starts at progress 129/240 and its 112th sample is the first to give the
    // ring-out nothing.
    for (int i = 0; i < numSamples; ++i)
        levels[(size_t) i] = 1.0f - sCurve (std::min (1.0f, (float) (heard + i + 1) / (float) handOverLength));
    heard = std::min (handOverLength, heard + numSamples);

    // (what the signal keeps is what the ring-out does not take, so the two
    // add up to the signal)
    for (int c = 0; c < numChannels; ++c)
    {
        auto* in = signal.getWritePointer (c);
        auto* own = sound.getWritePointer (c);
        for (int i = 0; i < numSamples; ++i)
        {
            own[i] = in[i] * levels[(size_t) i];
            in[i] -= own[i];
        }
    }
}

void EffectRingOut::hearSilence (int numChannels, int numSamples) noexcept
{
    blockChannels = std::min (numChannels, sound.getNumChannels());
    blockSamples = std::min (numSamples, sound.getNumSamples());
    for (int c = 0; c < blockChannels; ++c)
        juce::FloatVectorOperations::clear (sound.getWritePointer (c), blockSamples);
}

EffectRingOut::Slots EffectRingOut::run (const std::array<bool, numEffectTypes>& switchedOn, float fadeStep,
                                         juce::AudioBuffer<float>& stageDry) noexcept
{
    Slots letGo {};
    // This refers to the memory of sound without copying, so each stage hears what the one before
    // it left there.
    juce::AudioBuffer<float> block (sound.getArrayOfWritePointers(), blockChannels, 0, blockSamples);

    for (int k = 0; k < count; ++k)
    {
        auto& s = stages[(size_t) k];
        if (s.slot == nullptr)
            continue;

        // (a stage that was not heard when it began, or has faded out, is let
        // go, unless it waits to be heard)
        const bool on = switchedOn[(size_t) s.effect] && s.letGoStep <= 0.0f;
        // A stage told to let go keeps its own step, even if its effect is switched off meanwhile.
        const float step = s.letGoStep > 0.0f ? s.letGoStep : fadeStep;
        // A stage that goes off gives up its wait; otherwise the test below would hold on to its
        // slot.
        if (! on)
            s.waitFor = 0;
        // Tested before processing, so a stage whose presence reaches 0 within a block still
        // finishes that block and gives its slot back at the next run.
        if (s.presence <= 0.0f && s.waitFor <= 0)
        {
            letGo[(size_t) s.effect] = s.slot;
            s.slot = nullptr;
            continue;
        }

        if (on && s.presence >= 1.0f)
        {
            s.slot->process (block, s.effect, true);
            continue;
        }

        // Its sound crossfaded with what it hears, S-shaped, as a switch fades.
        for (int i = 0; i < blockSamples; ++i)
        {
            // The wait is counted in samples, so the fade can begin inside a block: with waitFor
            // at 100, presence first rises at the 101st sample.
            if (s.waitFor > 0)
                --s.waitFor;
            else
                s.presence = std::clamp (s.presence + (on ? step : -step), 0.0f, 1.0f);
            levels[(size_t) i] = sCurve (s.presence);
        }
        // The input is saved first because process overwrites it; stageDry must be at least as
        // large as the block.
        for (int c = 0; c < blockChannels; ++c)
            stageDry.copyFrom (c, 0, block, c, 0, blockSamples);
        s.slot->process (block, s.effect, true);
        for (int c = 0; c < blockChannels; ++c)
        {
            auto* out = block.getWritePointer (c);
            const auto* dry = stageDry.getReadPointer (c);
            for (int i = 0; i < blockSamples; ++i)
                out[i] = dry[i] + levels[(size_t) i] * (out[i] - dry[i]);
        }
    }

    // The peak comes first, since followQuietness reads it; isOver uses it after the block.
    blockPeak = Effect::peakOf (block);
    followQuietness (block);
    ran = true;
    return letGo;
}

void EffectRingOut::followQuietness (const juce::AudioBuffer<float>& block) noexcept
{
    // What it plays above the lowest notes, whose residue (the saturation's
    // offset wandering through modulated lines) is far under hearing there.
    double sum = 0.0;
    for (int c = 0; c < blockChannels; ++c)
    {
        const auto* samples = block.getReadPointer (c);
        auto& [lastIn, lastOut] = lowCut[(size_t) c];
        for (int i = 0; i < blockSamples; ++i)
        {
            // The difference between neighbouring samples removes a steady offset, and the
            // filter's memory runs on from block to block.
            lastOut = lowCutKeep * (lastOut + samples[i] - lastIn);
            lastIn = samples[i];
            sum += (double) lastOut * lastOut;
        }
    }
    const auto blockMeanSquare = sum / (double) std::max (1, blockSamples * blockChannels);
    // One non-finite sample would stay in the filter's memory and the running mean for good, so
    // such a block leaves the mean alone and empties the filter.
    if (std::isfinite (blockMeanSquare))
    {
        const auto keep = std::exp (-(double) blockSamples / (double) inaudibleLength);
        lowCutMeanSquare = keep * lowCutMeanSquare + (1.0 - keep) * blockMeanSquare;
    }
    else
    {
        std::fill (lowCut.begin(), lowCut.end(), std::pair<float, float> {});
    }

    // Inaudible for long enough that whatever its effects still hold has
    // been heard: it fades out.
    const bool quiet = std::sqrt (lowCutMeanSquare) < inaudibleLevel && blockPeak < inaudiblePeak;
    // Any audible block starts the count again, as does input still being heard.
    quietFor = hearsInput() || ! quiet ? 0 : quietFor + blockSamples;
    // The slowest stage decides: an effect that may need 2 s to answer holds the ring-out for 2 s
    // of quiet, though inaudibleLength alone is 0.1 s.
    int answers = inaudibleLength;
    for (int k = 0; k < count; ++k)
        if (const auto& s = stages[(size_t) k]; s.slot != nullptr)
            answers = std::max (answers, s.slot->samplesUntilHeard (s.effect));
    // Calling this again in later blocks changes nothing, as fadeOut keeps the larger step; a fade
    // once begun is not taken back if the sound returns.
    if (quietFor >= answers)
        fadeOut (handOverLength);
}

void EffectRingOut::addInto (juce::AudioBuffer<float>& signal) noexcept
{
    const int numChannels = std::min (signal.getNumChannels(), blockChannels);
    const int numSamples = std::min (signal.getNumSamples(), blockSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        // While no fade is under way the step is 0 and the level stays at 1.
        outputLevel = std::max (0.0f, outputLevel - outputStep);
        levels[(size_t) i] = sCurve (outputLevel);
    }

    // (the power of the signal with it and without it: what letting go of it
    // would take from the sound there)
    double with = 0.0, without = 0.0;
    for (int c = 0; c < numChannels; ++c)
    {
        auto* out = signal.getWritePointer (c);
        const auto* own = sound.getReadPointer (c);
        for (int i = 0; i < numSamples; ++i)
        {
            // The power without the ring-out has to be summed before the sample is overwritten
            // with the mix.
            without += (double) out[i] * out[i];
            out[i] += levels[(size_t) i] * own[i];
            with += (double) out[i] * out[i];
        }
    }
    if (numSamples > 0 && std::isfinite (with) && std::isfinite (without))
    {
        // The weight follows the block's length, so the averages move at the same pace for any
        // block size: 256 samples at 48 kHz keep about 0.974 of the old value.
        const auto keep = std::exp (-(double) numSamples / (double) levelLength);
        withPower = keep * withPower + (1.0 - keep) * with / numSamples;
        withoutPower = keep * withoutPower + (1.0 - keep) * without / numSamples;
    }
}

float EffectRingOut::lossIfLetGo() const noexcept
{
    // With a power of 4 with it and 3 without it, the loss is 0.25; with 5 without it, the
    // ring-out cancels and the result is -0.25.
    return withPower > 0.0 ? (float) (1.0 - withoutPower / withPower) : 0.0f;
}

bool EffectRingOut::isOver() const noexcept
{
    if (outputStep > 0.0f && outputLevel <= 0.0f)
        return true;
    // Written as a negation so that a peak that is not a number counts as sounding.
    if (hearsInput() || ! (blockPeak < Effect::silenceLevel))
        return false;

    // A quiet output is not enough: a line may still hold a sound that has yet to come out, so
    // each slot not yet let go is asked too.
    for (int k = 0; k < count; ++k)
    {
        const auto& s = stages[(size_t) k];
        if (s.slot != nullptr && ! s.slot->isSilent (s.effect))
            return false;
    }
    return true;
}

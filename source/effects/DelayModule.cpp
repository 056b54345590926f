/*
 * Runs a stereo feedback delay block by block: setParameters stores plain values, process hands
 * them to the two lines and the filter as targets, then reads, filters, writes back and mixes
 * sample by sample. The lines and the filter keep their own glides, so whatever advances or ends a
 * glide first passes them the stored targets. Beside the sound, writtenLastBlock carries a block's
 * write count to followWrites, and clearedSamples the progress of a sliced clearing to isClear.
 * prepare comes first, since it sizes the lines.
 */
#include "effects/DelayModule.h"

#include "effects/EffectMath.h"
#include "effects/WritablePages.h"
#include "synth/ReferenceRate.h"
#include <cmath>
#include <type_traits>

bool DelayModule::isUsableTempo (double beatsPerMinute) noexcept
{
    return std::isfinite (beatsPerMinute) && beatsPerMinute > 0.0;
}

void DelayModule::prepare (double sampleRate)
{
    const auto lineLength = 2 * (int) sampleRate;
    const auto glideScale = referencerate::samplesPerSample (sampleRate);

    // The single | makes both calls run: with || a true from the left line would leave the right
    // one unprepared.
    if (leftLine.prepare (lineLength, glideScale) | rightLine.prepare (lineLength, glideScale))
    {
        quietLeft.markEmpty (leftLine.getLength());
        quietRight.markEmpty (rightLine.getLength());
    }
    leftLine.setTime (timeLeft);
    rightLine.setTime (timeRight);

    // Cutoffs go in before the rate: at a new rate the filter jumps to the cutoffs it holds, so in
    // the other order it would start at the old ones and glide.
    echoFilter.setCutoffs (highPassCutoff, lowPassCutoff);
    echoFilter.prepare (sampleRate);
}

void DelayModule::setParameters (const Settings& settings, double beatsPerMinute) noexcept
{
    assignIfFinite (mix, settings.dryWet);
    assignIfFinite (feedback, settings.feedback);
    assignIfFinite (lowPassCutoff, settings.lowPass);
    assignIfFinite (highPassCutoff, settings.highPass);
    freeze = settings.freeze != 0.0f;

    const auto syncedTime = [beatsPerMinute] (float& time, float divisionValue)
    {
        // (the test is written so that a NaN division fails it too)
        if (! (divisionValue >= 0.0f && divisionValue < (float) syncDivisions.size()) || ! isUsableTempo (beatsPerMinute))
            return;

        // At 120 bpm the share equals the division: 0.25 is a quarter of two seconds, 0.5 s. At 60
        // bpm a whole note gives 1.0 * 120 / 60 = 2.0, held to 1.0. The index is truncated, so 4.7
        // picks entry 4.
        time = (float) std::fmin (1.0, syncDivisions[(size_t) divisionValue] * 120.0 / beatsPerMinute);
    };

    if (sync)
    {
        syncedTime (timeLeft, settings.syncRateLeft);
        syncedTime (timeRight, settings.syncRateRight);
    }
    else
    {
        assignIfFinite (timeLeft, settings.rateLeft * 0.5f);
        assignIfFinite (timeRight, settings.rateRight * 0.5f);
    }
}

void DelayModule::process (juce::AudioBuffer<float>& buffer) noexcept
{
    leftLine.setTime (timeLeft);
    rightLine.setTime (timeRight);
    // Comes before the loop is chosen below: it sets the fade target that passesUntouched reads,
    // so a range that has just narrowed is filtered from this block on.
    echoFilter.setCutoffs (highPassCutoff, lowPassCutoff);

    // Set ahead of the early return, so that followWrites counts no writes after a mono or frozen
    // block.
    writtenLastBlock = buffer.getNumChannels() < 2 || freeze ? 0 : buffer.getNumSamples();
    if (buffer.getNumChannels() < 2)
        return;

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    const auto wet = mix;
    const auto dry = 1.0f - mix;

    // (in locals: the stores into the block could be the members, for all
    // the compiler knows)
    const auto frozen = freeze, crossed = pingPong;
    const auto feedbackGain = feedback;
    const auto numSamples = buffer.getNumSamples();
    // Both flags arrive as types, so their tests are settled at compile time: this one body
    // becomes four loops, and none tests them per sample.
    const auto run = [&] (auto steady, auto filtered)
    {
        using Steps = HDL::SpeedDelay<float>::Steps<decltype (steady)::value>;
        Steps leftSteps (leftLine), rightSteps (rightLine);
        auto tone = echoFilter;

        // (the filter's runs end where its glide works out its next stretch,
        // outside the loop over the samples)
        for (int i = 0; i < numSamples;)
        {
            const auto runEnd = decltype (filtered)::value ? std::min (numSamples, i + tone.startRun()) : numSamples;

            for (; i < runEnd; ++i)
            {
                auto delayedLeft = leftSteps.read();
                auto delayedRight = rightSteps.read();
                if constexpr (decltype (filtered)::value)
                    tone.process (delayedLeft, delayedRight);

                if (frozen)
                {
                    // Frozen, the input and the mix play no part: the output is the filtered echo
                    // alone at full level.
                    left[i] = delayedLeft;
                    right[i] = delayedRight;
                }
                else
                {
                    // Worked out before left[i] and right[i] take the mix, so the lines get the
                    // raw input. With feedback 0.5, an echo of 0.4 and an input of 0.2, the sum is
                    // 0.4; crossed, the left's sum goes into the right line.
                    const auto toLeft = delayedLeft * feedbackGain + left[i];
                    const auto toRight = delayedRight * feedbackGain + right[i];

                    leftSteps.write (crossed ? toRight : toLeft);
                    rightSteps.write (crossed ? toLeft : toRight);

                    left[i] = delayedLeft * wet + left[i] * dry;
                    right[i] = delayedRight * wet + right[i] * dry;
                }

                leftSteps.advance();
                rightSteps.advance();
            }
        }

        leftSteps.keep();
        rightSteps.keep();
        if constexpr (decltype (filtered)::value)
        {
            // The copy goes back before finishBlock; the other way round, this store would undo
            // the emptying that follows a finished fade to the open range.
            echoFilter = tone;
            echoFilter.finishBlock();
        }
    };

    // Once a time has been still for a while its glide stands: the block's
    // steps then skip it. An open filter range leaves the echoes as they are.
    const auto withFilter = [&] (auto steady)
    {
        // Asked once per block: a fade that ends midway still runs filtered to the block's end.
        if (echoFilter.passesUntouched())
            run (steady, std::false_type {});
        else
            run (steady, std::true_type {});
    };

    // One side still gliding puts both on the gliding loop, as they share it.
    if (leftLine.glideHolds() && rightLine.glideHolds())
        withFilter (std::true_type {});
    else
        withFilter (std::false_type {});
}

void DelayModule::reset() noexcept
{
    beginClearing();
    leftLine.clear();
    rightLine.clear();
    // Set last, because beginClearing has put the count back to 0; isClear is then true at once.
    clearedSamples = leftLine.getLength() + rightLine.getLength();
}

void DelayModule::beginClearing() noexcept
{
    leftLine.rewind();
    rightLine.rewind();
    echoFilter.reset();
    // Marked empty before clearSome has zeroed the samples, which holds only if nothing is
    // processed until isClear.
    quietLeft.markEmpty (leftLine.getLength());
    quietRight.markEmpty (rightLine.getLength());
    writtenLastBlock = 0;
    clearedSamples = 0;
}

int DelayModule::clearSome (int maxSamples) noexcept
{
    return slicedclear::zeroNext (lineSpans(), clearedSamples, maxSamples);
}

std::array<slicedclear::Span, 2> DelayModule::lineSpans() noexcept
{
    return { slicedclear::Span { leftLine.getWritableSamples(), leftLine.getLength() },
             slicedclear::Span { rightLine.getWritableSamples(), rightLine.getLength() } };
}

void DelayModule::takeVoiceOf (const DelayModule& other) noexcept
{
    sync = other.sync;
    pingPong = other.pingPong;
    timeLeft = other.timeLeft;
    timeRight = other.timeRight;
    mix = other.mix;
    lowPassCutoff = other.lowPassCutoff;
    highPassCutoff = other.highPassCutoff;
    feedback = other.feedback;
    freeze = other.freeze;
    leftLine.takeGlideOf (other.leftLine);
    rightLine.takeGlideOf (other.rightLine);
    // (its glides, designs and fade, with empty integrators)
    echoFilter = other.echoFilter;
    // Has to follow the assignment, which also brought over the other filter's integrators.
    echoFilter.reset();
}

void DelayModule::prefaultForWriting() const noexcept
{
    for (const auto* line : { &leftLine, &rightLine })
        writablepages::prefault (line->getSamples(), (size_t) line->getLength() * sizeof (float));
    echoFilter.mapPagesAhead();
}

void DelayModule::followWrites (bool quietInput, float level) noexcept
{
    quietLeft.follow (leftLine.getSamples(), leftLine.getLength(), leftLine.getWriteIndex(), writtenLastBlock, quietInput, level);
    quietRight.follow (rightLine.getSamples(), rightLine.getLength(), rightLine.getWriteIndex(), writtenLastBlock, quietInput, level);
}

bool DelayModule::holdsOnlySilence (float level) const noexcept
{
    // Quiet lines are not enough: the filter's integrators may still be ringing.
    return quietLeft.coversRingOf (leftLine.getLength()) && quietRight.coversRingOf (rightLine.getLength())
           && echoFilter.holdsOnlySilence (level);
}

void DelayModule::glideOver (long long numSamples) noexcept
{
    // Targets first: otherwise the skipped samples would glide toward the times of the last
    // processed block.
    leftLine.setTime (timeLeft);
    rightLine.setTime (timeRight);
    leftLine.glideOver (numSamples);
    rightLine.glideOver (numSamples);
    echoFilter.setCutoffs (highPassCutoff, lowPassCutoff);
    echoFilter.glideOver (numSamples);
}

void DelayModule::takeSettingsAtOnce() noexcept
{
    leftLine.setTime (timeLeft);
    rightLine.setTime (timeRight);
    // Jumps to the target just set, so a setTime after it would start a new glide instead.
    leftLine.jumpToTarget();
    rightLine.jumpToTarget();
    echoFilter.setCutoffs (highPassCutoff, lowPassCutoff);
    echoFilter.takeSettingsAtOnce();
}

#pragma once

#include "synth/DiodeFilter.h"
#include "synth/KrgMultiFilter.h"
#include "synth/Korg35Filter.h"
#include "synth/LadderFilter.h"

#include <cmath>
#include <cstddef>
#include <initializer_list>

// The stereo filter unit: a left and a right instance of every filter model,
// one pair active at a time, chosen by the user's filter type (the positions of
// the filter model names: 0 "NA", 1..6 the ladder modes, 7/8 Korg-35 low/high
// pass, 9 the diode ladder, 10 the multi-mode filter). Each voice owns two banks
// in series and each effect slot one; the owner drives it from the audio thread
// (and prepares it during set-up, never at the same time). All eight filters
// live inside the bank, so switching the type only moves two pointers, never
// allocates, and a pair that was used before resumes from its own state.
class FilterBank
{
public:
    static constexpr int numTypes = 11;
    static constexpr int multiModeType = 10;

    FilterBank();
    FilterBank (const FilterBank&) = delete;
    FilterBank& operator= (const FilterBank&) = delete;

    // Clears every filter and gives it the sample rate; the ladder pair becomes
    // active. No coefficients are computed: call setParameters next.
    void prepare (int newBlockSize, double sampleRate);

    // Empties every filter's state (ringing included), keeping its settings.
    void clearFilters() noexcept;

    // type: 0..10 (others keep the active pair, cutoff, resonance and mode);
    // envelopeModulation: 0..1, raises the cutoff towards 20 kHz;
    // cutoff: Hz; resonance: 0..10; mix: dry/wet 0..1 (for type 10 the model's
    // low/high cross-fade); drive: 0..1.
    void setParameters (int newType, float envelopeModulation, float cutoff,
                        float resonance, float mix, float drive);

    // One sample of one channel: 0 is the left filter, every other channel
    // shares the right one. Blends with the dry input except for type 10 and
    // above. A non-finite result (only a non-finite input can cause one) clears
    // that filter and gives silence.
    double processSample (int channel, double input) noexcept
    {
        const size_t side = channel == 0 ? 0 : 1;
        switch (activePair)
        {
            case Pair::korg35:    return finishSample (korg35Filters[side], input);
            case Pair::diode:     return finishSample (diodeFilters[side], input);
            case Pair::multiMode: return finishSample (krgMultiFilters[side], input);
            case Pair::ladder:    break;
        }
        return finishSample (ladderFilters[side], input);
    }

    // One sample of both channels, exactly as processSample (0, left) and
    // processSample (1, right) give them. The voices call this every sample:
    // one dispatch serves the pair and the two channels' independent filter
    // chains compile into one body, where they can run side by side.
    void processStereo (double& left, double& right) noexcept
    {
        switch (activePair)
        {
            case Pair::korg35:    processPair (korg35Filters, left, right); return;
            case Pair::diode:     processPair (diodeFilters, left, right); return;
            case Pair::multiMode: processPair (krgMultiFilters, left, right); return;
            case Pair::ladder:    break;
        }
        processPair (ladderFilters, left, right);
    }

    // processStereo over a stretch of samples, in place, each converted to
    // double and back as a caller of processStereo would: the same samples,
    // with the work laid out over the stretch where the model allows it.
    void processStereoRun (float* left, float* right, int numSamples) noexcept
    {
        // A stretch of a few samples (the settings moving every sample) runs
        // sample by sample: holding the states side by side would cost more.
        if (activePair == Pair::ladder && numSamples >= minimumRunSamples)
        {
            LadderFilter::processPairRun (ladderFilters[0], ladderFilters[1], left, right, numSamples, ladderDryLevel());
            return;
        }

        for (int i = 0; i < numSamples; ++i)
        {
            double l = left[i], r = right[i];
            processStereo (l, r);
            left[i] = (float) l;
            right[i] = (float) r;
        }
    }

    static constexpr int minimumRunSamples = 4;

    // processStereoRun on two banks (two voices' filters) over stretches of
    // the same length, each exactly as on its own; two ladders run side by
    // side in one loop.
    static void processStereoRuns (FilterBank& first, float* firstLeft, float* firstRight, FilterBank& second,
                                   float* secondLeft, float* secondRight, int numSamples) noexcept
    {
        if (first.activePair == Pair::ladder && second.activePair == Pair::ladder && numSamples >= minimumRunSamples)
        {
            LadderFilter::processTwoPairRuns (
                { first.ladderFilters[0], first.ladderFilters[1], firstLeft, firstRight, first.ladderDryLevel() },
                { second.ladderFilters[0], second.ladderFilters[1], secondLeft, secondRight, second.ladderDryLevel() },
                numSamples);
            return;
        }

        first.processStereoRun (firstLeft, firstRight, numSamples);
        second.processStereoRun (secondLeft, secondRight, numSamples);
    }

    // Whether processStereoRuns would run this bank side by side with
    // another such bank.
    bool runsSideBySide() const noexcept { return activePair == Pair::ladder; }

    // Whether setParameters with these arguments would change nothing.
    bool repeatsLastCall (int newType, float envelopeModulation, float cutoff, float resonance, float mix, float drive) const noexcept
    {
        return lastCall.matches (newType, workingCutoff (cutoff, envelopeModulation), resonance, mix, drive);
    }

    // The cutoff the bank works at for a base cutoff and an envelope
    // modulation: full modulation reaches 97.1 % of the way to 20 kHz. The voice
    // shows the same value on the filter display.
    static float workingCutoff (float cutoff, float envelopeModulation) noexcept;

    // workingCutoff of the last setParameters' cutoff and modulation (also when
    // its type was out of range), for the voice's filter display.
    float getWorkingCutoff() const noexcept { return lastWorkingCutoff; }

    bool isPrepared() const noexcept { return prepared; }
    int getType() const noexcept { return type; }
    float getDryLevel() const noexcept { return dryLevel; }
    const Filter& getLeftFilter() const noexcept { return *leftFilter; }
    const Filter& getRightFilter() const noexcept { return *rightFilter; }

    // Kept for the effect slot's block processing, which writes both.
    int numChannels = 2;
    int blockSize = 0;

private:
    // Which pair leftFilter and rightFilter point at.
    enum class Pair : unsigned char
    {
        ladder,
        korg35,
        diode,
        multiMode
    };

    // The dry level the ladder's stretch mixes in (none for the types that
    // do not mix).
    float ladderDryLevel() const noexcept { return type < multiModeType && dryLevel > 0.0f ? dryLevel : 0.0f; }

    // The models are final classes, so these calls bind statically and inline.
    template <typename Model>
    double finishSample (Model& filter, double input) noexcept
    {
        return finishOutput (filter, input, filter.processSample (input));
    }

    // The filtered sample mixed with the dry input, except for the
    // multi-mode model, which mixes its own outputs.
    double blendDry (double input, double y) const noexcept
    {
        return type < multiModeType ? mixWithDry (input, y, dryLevel) : y;
    }

    // The bank's part of a sample once the model has given its output y.
    template <typename Model>
    double finishOutput (Model& filter, double input, double y) noexcept
    {
        const double result = blendDry (input, y);
        if (! std::isfinite (result))
        {
            filter.reset();
            return 0.0;
        }

        return result;
    }

    template <typename Fn>
    void forEachFilter (Fn&& fn)
    {
        for (int i = 0; i < 2; ++i)
            for (Filter* filter : { (Filter*) &korg35Filters[i], (Filter*) &ladderFilters[i],
                                    (Filter*) &diodeFilters[i], (Filter*) &krgMultiFilters[i] })
                fn (*filter);
    }

    template <typename Model>
    void selectPair (Model (&pair)[2], Pair newActivePair) noexcept
    {
        leftFilter = &pair[0];
        rightFilter = &pair[1];
        activePair = newActivePair;
    }

    template <typename Model>
    void processPair (Model (&pair)[2], double& left, double& right) noexcept
    {
        left = finishSample (pair[0], left);
        right = finishSample (pair[1], right);
    }

    // The ladder runs both channels in one step, side by side.
    void processPair (LadderFilter (&pair)[2], double& left, double& right) noexcept
    {
        const double leftInput = left, rightInput = right;
        LadderFilter::processPair (pair[0], pair[1], left, right);
        left = finishOutput (pair[0], leftInput, left);
        right = finishOutput (pair[1], rightInput, right);
    }

    Korg35Filter korg35Filters[2];
    LadderFilter ladderFilters[2];
    DiodeFilter diodeFilters[2];
    KrgMultiFilter krgMultiFilters[2];

    // Point at the ladder pair from construction on, so that a call before
    // prepare filters silence instead of dereferencing nothing.
    Filter* leftFilter = &ladderFilters[0];
    Filter* rightFilter = &ladderFilters[1];
    Pair activePair = Pair::ladder;

    // The arguments of the last setParameters that did its work (with the
    // working cutoff in place of the cutoff and modulation it came from);
    // invalid until the first one after prepare.
    struct LastCall
    {
        int type = 0;
        float workingCutoff = 0.0f, resonance = 0.0f, mix = 0.0f, drive = 0.0f;
        bool valid = false;

        bool matches (int newType, float newWorkingCutoff, float newResonance, float newMix, float newDrive) const noexcept;
    };

    LastCall lastCall;
    bool prepared = false;
    float dryLevel = 0.0f;
    float lastMix = 1.0f;
    float lastWorkingCutoff = 0.0f;
    int type = 0;
};

#pragma once

#include "parameters/RelaxedAtomic.h"
#include "synth/FilterBank.h"
#include "synth/ModulationTargetSlot.h"
#include "synth/StretchScan.h"

// One of a voice's two filters: its four modulatable values, the settings
// the processor writes once per block, the stereo bank that filters the
// voice, and what was last handed to the bank. The voice (SynthVoice) reads
// the settings once per stretch and hands the bank only what changed; all of
// that runs on the audio thread. The processor writes type and
// envelopeAmount from its listeners (any thread), hence the relaxed atomics.
class VoiceFilter
{
public:
    // The settings other than the envelope term, which alone moves within a
    // stretch: read once a stretch, not on every sample.
    struct Settings
    {
        float cutoff = 0.0f, envelopeAmount = 0.0f, resonance = 0.0f, mix = 0.0f, drive = 0.0f;
        int type = 0;

        bool operator== (const Settings&) const = default;
    };

    // The settings as the values and the voice's variance offsets give them
    // now. Only looked at here: the change marks are consumed when the bank
    // really gets new settings (noteChange).
    Settings readSettings (int cutoffOffset, float resonanceOffset) const noexcept;

    // Takes the settings into the cache when they differ from it (the
    // envelope term aside) and tells whether they did.
    bool takeSettings (const Settings& settings) noexcept;

    // The envelope term of envelopeValue taken into the cache when it moved
    // or `always`; tells whether it was.
    bool takeEnvelopeTerm (float envelopeValue, float amount, bool always) noexcept
    {
        const float modulation = envelopeValue * amount * 0.01f;
        if (! always && modulation == cachedEnvelopeModulation)
            return false;

        cachedEnvelopeModulation = modulation;
        return true;
    }

    // Whether the bank already works with the cached settings (sending them
    // would change nothing), and sending them.
    bool bankHasCachedSettings() const noexcept
    {
        return bank.repeatsLastCall (cached.type, cachedEnvelopeModulation, cached.cutoff, cached.resonance, cached.mix,
                                     cached.drive);
    }

    void sendCachedSettings() noexcept
    {
        bank.setParameters (cached.type, cachedEnvelopeModulation, cached.cutoff, cached.resonance, cached.mix, cached.drive);
    }

    // takeEnvelopeTerm, then the settings sent when the term was taken.
    bool applyEnvelopeTerm (float envelopeValue, float amount, bool always) noexcept
    {
        if (! takeEnvelopeTerm (envelopeValue, amount, always))
            return false;

        sendCachedSettings();
        return true;
    }

    // After settings reached the bank: the values' change marks are consumed.
    // Gives the working cutoff, which the voice shows on the filter display.
    float noteChange() noexcept;

    // One stretch in place: takes the settings (and, where envelope is not
    // null, the filter envelope's value for each sample; otherwise its first
    // value serves the stretch) into the bank and runs the samples. Tells
    // whether settings were taken.
    bool run (const Settings& settings, const float* envelope, float firstEnvelopeValue, int numSamples, float* left,
              float* right) noexcept
    {
        bool pending = takeSettings (settings);
        bool changed = pending;
        if (envelope == nullptr)
        {
            if (applyEnvelopeTerm (firstEnvelopeValue, settings.envelopeAmount, pending))
                changed = true;
            bank.processStereoRun (left, right, numSamples);
            return changed;
        }

        // The samples between two settings the bank really takes (a moving
        // envelope often changes nothing it hears: a working cutoff held at
        // its ceiling, say) run as one stretch.
        // The samples whose term repeats the cached one are passed over four
        // at a time: an envelope at rest, or an amount of 0, moves nothing.
        int start = 0;
        for (int i = 0; i < numSamples; ++i)
        {
            if (! pending)
            {
                i = stretchscan::firstMovedTerm (envelope, i, numSamples, settings.envelopeAmount, cachedEnvelopeModulation);
                if (i >= numSamples)
                    break;
            }
            if (! takeEnvelopeTerm (envelope[i], settings.envelopeAmount, pending))
                continue;
            changed = true, pending = false;
            if (bankHasCachedSettings())
                continue;
            bank.processStereoRun (left + start, right + start, i - start);
            start = i;
            sendCachedSettings();
        }
        bank.processStereoRun (left + start, right + start, numSamples - start);
        return changed;
    }

    // What the cache holds (the envelope term kept rather than the raw
    // envelope value: with an envelope amount of 0 a moving envelope gives the
    // bank the same settings, so nothing is recomputed).
    const Settings& getCachedSettings() const noexcept { return cached; }
    float getCachedEnvelopeModulation() const noexcept { return cachedEnvelopeModulation; }

    ModulationTargetSlot freq, res, mix, overdrive;
    RelaxedAtomic<int> type { 0 };                // filter model index
    RelaxedAtomic<float> envelopeAmount { 0.0f }; // "AMOUNT" / "AMOUNT2", 0..100
    FilterBank bank;

private:
    float cachedEnvelopeModulation = 0.0f;
    Settings cached;
};

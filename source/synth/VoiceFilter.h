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

    // One stretch's pass through the bank, segment by segment: the bank's
    // settings hold over the samples [start, end), and where sendAtEnd the
    // cached settings go to the bank at end (the envelope term moved there).
    // The samples between two settings the bank really takes (a moving
    // envelope often changes nothing it hears: a working cutoff held at its
    // ceiling, say) make one segment.
    struct Pass
    {
        const float* envelope = nullptr;
        float amount = 0.0f;
        int numSamples = 0;
        int start = 0, end = 0;
        bool pending = false, changed = false, sendAtEnd = false;
    };

    // Takes the settings (and, where envelope is not null, the filter
    // envelope's value for each sample; otherwise its first value serves the
    // stretch) and finds the first segment.
    Pass beginPass (const Settings& settings, const float* envelope, float firstEnvelopeValue, int numSamples) noexcept
    {
        Pass pass;
        pass.envelope = envelope;
        pass.amount = settings.envelopeAmount;
        pass.numSamples = numSamples;
        pass.pending = pass.changed = takeSettings (settings);
        if (envelope != nullptr)
        {
            findSegmentEnd (pass, 0);
            return pass;
        }

        if (applyEnvelopeTerm (firstEnvelopeValue, settings.envelopeAmount, pass.pending))
            pass.changed = true;
        pass.end = numSamples;
        return pass;
    }

    // Once the segment's samples have run: the settings due at its end go to
    // the bank and the next segment begins. False when the stretch is done.
    bool nextSegment (Pass& pass) noexcept
    {
        if (! pass.sendAtEnd)
            return false;

        sendCachedSettings();
        pass.start = pass.end;
        findSegmentEnd (pass, pass.end + 1);
        return true;
    }

    // One stretch in place, all its segments. Tells whether settings were
    // taken.
    bool run (const Settings& settings, const float* envelope, float firstEnvelopeValue, int numSamples, float* left,
              float* right) noexcept
    {
        auto pass = beginPass (settings, envelope, firstEnvelopeValue, numSamples);
        do
            bank.processStereoRun (left + pass.start, right + pass.start, pass.end - pass.start);
        while (nextSegment (pass));
        return pass.changed;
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
    // The end of the segment that begins before sample `from`.
    void findSegmentEnd (Pass& pass, int from) noexcept
    {
        // The samples whose term repeats the cached one are passed over four
        // at a time: an envelope at rest, or an amount of 0, moves nothing.
        for (int i = from; i < pass.numSamples; ++i)
        {
            if (! pass.pending)
            {
                i = stretchscan::firstMovedTerm (pass.envelope, i, pass.numSamples, pass.amount, cachedEnvelopeModulation);
                if (i >= pass.numSamples)
                    break;
            }
            if (! takeEnvelopeTerm (pass.envelope[i], pass.amount, pass.pending))
                continue;
            pass.changed = true;
            pass.pending = false;
            if (bankHasCachedSettings())
                continue;
            pass.end = i;
            pass.sendAtEnd = true;
            return;
        }
        pass.end = pass.numSamples;
        pass.sendAtEnd = false;
    }

    float cachedEnvelopeModulation = 0.0f;
    Settings cached;
};

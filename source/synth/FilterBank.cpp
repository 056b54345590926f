#include "synth/FilterBank.h"

#include <initializer_list>

namespace
{
enum class Model
{
    ladder,
    korg35LowPass,
    korg35HighPass,
    diode,
    multiMode
};

struct TypeSetting
{
    Model model;
    int ladderMode;   // -1: the ladder keeps the mode it has
};

// Filter type number -> model and its setting. The user-facing order puts each
// two-pole ladder response before its four-pole one, the ladder's own mode
// numbers the other way round.
constexpr TypeSetting typeSettings[FilterBank::numTypes] = {
    { Model::ladder, -1 },                          // 0 "NA"
    { Model::ladder, LadderFilter::lowPass2 },      // 1 "Ladder-LP2"
    { Model::ladder, LadderFilter::lowPass4 },      // 2 "Ladder-LP4"
    { Model::ladder, LadderFilter::bandPass2 },     // 3 "Ladder-BP2"
    { Model::ladder, LadderFilter::bandPass4 },     // 4 "Ladder-BP4"
    { Model::ladder, LadderFilter::highPass2 },     // 5 "Ladder-HP2"
    { Model::ladder, LadderFilter::highPass4 },     // 6 "Ladder-HP4"
    { Model::korg35LowPass, -1 },                   // 7 "Korg35-LP"
    { Model::korg35HighPass, -1 },                  // 8 "Korg35-HP"
    { Model::diode, -1 },                           // 9 "Diode Ladder"
    { Model::multiMode, -1 },                       // 10 "KRG Multi"
};
} // namespace

FilterBank::FilterBank() = default;

void FilterBank::prepare (int newBlockSize, double sampleRate)
{
    forEachFilter ([sampleRate] (Filter& filter)
    {
        filter.reset();
        filter.setSampleRate (sampleRate);
    });

    selectPair (ladderFilters, Pair::ladder);
    lastCall.valid = false;
    prepared = true;
    blockSize = newBlockSize;
}

void FilterBank::clearFilters() noexcept
{
    forEachFilter ([] (Filter& filter) { filter.reset(); });
}

float FilterBank::workingCutoff (float cutoff, float envelopeModulation) noexcept
{
    const double e = envelopeModulation;
    const double e4 = e * e * e * e;
    const double fc = (double) cutoff + (double) (20000.0f - cutoff) * 0.9710078239440918 * e4;

    float limited = (float) fc;
    if (limited > 20000.0f)
        limited = 20000.0f;
    else if (limited < 20.0f)
        limited = 20.0f;
    return limited;   // NaN stays NaN: the filters then keep their cutoff
}

bool FilterBank::LastCall::matches (int newType, float newWorkingCutoff, float newResonance,
                                   float newMix, float newDrive) const noexcept
{
    return valid && newType == type && sameBits (newWorkingCutoff, workingCutoff)
        && sameBits (newResonance, resonance) && sameBits (newMix, mix) && sameBits (newDrive, drive);
}

void FilterBank::setParameters (int newType, float envelopeModulation, float cutoff,
                                float resonance, float mix, float drive)
{
    const float newWorkingCutoff = workingCutoff (cutoff, envelopeModulation);

    // A moving filter envelope calls once per sample, often with nothing the
    // filters see changed (a working cutoff held at its ceiling, say). The
    // rest of this call depends on nothing but these five values and leaves
    // the same state when repeated, so a repeat has nothing left to do.
    if (lastCall.matches (newType, newWorkingCutoff, resonance, mix, drive))
        return;

    lastCall = { newType, newWorkingCutoff, resonance, mix, drive, true };

    if (std::isfinite (mix))
        lastMix = mix;

    dryLevel = 1.0f - lastMix;
    type = newType;
    lastWorkingCutoff = newWorkingCutoff;

    if (newType >= 0 && newType < numTypes)
    {
        const auto& setting = typeSettings[newType];
        const double fc = lastWorkingCutoff;
        const float r = resonance * 0.2f;

        switch (setting.model)
        {
            case Model::ladder:         selectPair (ladderFilters, Pair::ladder);      break;
            case Model::korg35LowPass:
            case Model::korg35HighPass: selectPair (korg35Filters, Pair::korg35);      break;
            case Model::diode:          selectPair (diodeFilters, Pair::diode);        break;
            case Model::multiMode:      selectPair (krgMultiFilters, Pair::multiMode); break;
        }

        for (int i = 0; i < 2; ++i)
        {
            if (setting.model == Model::ladder && setting.ladderMode >= 0)
                ladderFilters[i].setMode (setting.ladderMode);
            else if (setting.model == Model::korg35LowPass || setting.model == Model::korg35HighPass)
                korg35Filters[i].setLowPass (setting.model == Model::korg35LowPass);
            else if (setting.model == Model::multiMode)
                krgMultiFilters[i].setMix (lastMix);
        }

        for (Filter* filter : { leftFilter, rightFilter })
        {
            filter->setCutoff (fc);
            filter->setResonance (r);
        }
    }

    leftFilter->setDrive (drive);
    rightFilter->setDrive (drive);

    // The two filters of a pair receive exactly the same settings, so the
    // right one's coefficients are the left one's: computed once, copied.
    leftFilter->updateCutoff();
    switch (activePair)
    {
        case Pair::ladder:    ladderFilters[1].copyCoefficientsFrom (ladderFilters[0]); break;
        case Pair::korg35:    korg35Filters[1].copyCoefficientsFrom (korg35Filters[0]); break;
        case Pair::diode:     diodeFilters[1].copyCoefficientsFrom (diodeFilters[0]); break;
        case Pair::multiMode: krgMultiFilters[1].copyCoefficientsFrom (krgMultiFilters[0]); break;
    }
}

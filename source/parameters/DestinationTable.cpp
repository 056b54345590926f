/*
 * Lays out the modulation destinations as constant rows and expands them, once, into the numbered
 * list that other code reads. Control runs from allDestinations to numberRows, which asks
 * isGrouped of a row whether to list it in place or to interleave it with its neighbours. An entry
 * points back at its row and adds an index, and from the two the processor member and the voice
 * unit are reached. Row order is list order, so moving a listed row moves its entry in the matrix
 * panel.
 */
#include "parameters/DestinationTable.h"
#include "parameters/ParameterRow.h"

namespace
{
using V = DestinationValues;
using Row = DestinationRow;
using Limits = Row::Limits;
using enum Row::Scope;
using enum Row::Menu;
using enum Row::Mode;
using enum VoicePart;
// The voice copy's arguments are positional, and the two filter frequency rows give a mode, which
// comes after the base, without setting a base. This is a NaN, unequal even to itself, so code
// that applies a row has to detect it with isnan and not with ==.
constexpr float keep = Row::keep;

// Envelope limits: the attack and release times stop above 0 (apart), the
// sustain level below 1.
constexpr Limits attackTime { 0.0001f, 12.0f }, decayTime { 0.0f, 12.0f }, sustainLevel { 0.0f, 0.999f },
                 releaseTime { 0.001f, 12.0f };
// Only the voices' copies take these limits. FILTERRES, for example, has an empty start, so its
// processor value keeps its own base and limits while the voices' copy gets 0 to 10.
constexpr Limits cutoff { 20.0f, 20000.0f }, resonance { 0.0f, 10.0f }, unitRange { 0.0f, 1.0f };

// In the order of the matrix panel's destination list; the unlisted rows sit
// beside their kin. Columns: ID, count, processor member, scope, menu, the
// processor value's mode and start, the voices' copy.
constexpr Row rows[] = {
    // The two voice filters; the envelope amounts are per voice but the voices keep no copy
    { "FILTERFREQ", 1, memberOf<&V::filterFreq>, perVoice, listed, exponential, { 20000.0f }, { filterCutoff, 0, cutoff, keep, exponential } },
    { "FILTERRES", 1, memberOf<&V::filterRes>, perVoice, listed, linear, {}, { filterResonance, 0, resonance } },
    { "FILTEROVERDRIVE", 1, memberOf<&V::filterOverdrive>, perVoice, listed, linear, {}, { filterDrive, 0, unitRange } },
    { "FILTERMIX", 1, memberOf<&V::filterMix>, perVoice, listed, linear, { 1.0f }, { filterMix, 0, unitRange } },
    { "AMOUNT", 1, memberOf<&V::amount>, perVoice, unlisted, linear, { 0.0f }, {} },
    { "FILTER2FREQ", 1, memberOf<&V::filter2Freq>, perVoice, listed, exponential, { 20000.0f }, { filterCutoff, 1, cutoff, keep, linear } },
    { "FILTER2RES", 1, memberOf<&V::filter2Res>, perVoice, listed, linear, {}, { filterResonance, 1, resonance } },
    { "FILTER2OVERDRIVE", 1, memberOf<&V::filter2Overdrive>, perVoice, listed, linear, {}, { filterDrive, 1, unitRange } },
    { "FILTER2MIX", 1, memberOf<&V::filter2Mix>, perVoice, listed, linear, { 1.0f }, { filterMix, 1, unitRange } },
    { "AMOUNT2", 1, memberOf<&V::amount2>, perVoice, unlisted, linear, { 0.0f }, {} },

    // The oscillators, listed oscillator by oscillator
    { "OSC#COARSE", 7, elementOf<&V::oscCoarse>, perVoice, listed, linear, {}, { oscillatorCoarse, 0, { -96.0f, 96.0f } } },
    { "OSC#FINE", 7, elementOf<&V::oscFine>, perVoice, listed, linear, {}, { oscillatorFine, 0, { -100.0f, 100.0f } } },
    { "OSC#PAN", 7, elementOf<&V::oscPan>, perVoice, listed, linear, {}, { oscillatorPan, 0, { -1.0f, 1.0f }, 0.0f } },
    { "OSC#GAIN", 7, elementOf<&V::oscGain>, perVoice, listed, linear, { 1.0f }, { oscillatorGain, 0, { 0.0f, 2.0f }, 1.0f } },
    { "OSC#SHAPE", 7, elementOf<&V::oscShape>, perVoice, listed, linear, {}, { oscillatorShape, 0, unitRange, 0.5f } },

    // Slop: global, also the source "SLOP", and every voice keeps its own
    { "SLOP", 1, memberOf<&V::slop>, global, listed, linear, { 1.0f, { 0.0f, 2.0f } }, { slop, 0, { 0.0f, 2.0f }, 1.0f } },
    { "ADSRSLOP", 1, memberOf<&V::adsrSlop>, global, unlisted, linear, { 1.0f, { 0.0f, 2.0f } }, {} },
    { "FILTERADSRSLOP", 1, memberOf<&V::filterAdsrSlop>, global, unlisted, linear, { 1.0f, { 0.0f, 2.0f } }, {} },

    // LFO rates: exponential on the processor, linear in the voices
    { "LFO$FREQ", 3, memberOf<&V::lfo1Freq, &V::lfo2Freq, &V::lfo3Freq>, perVoice, listed, exponential, {}, { lfoRate, 0, { 0.001f, 60.0f } } },

    // Oscillator macros
    { "MACROOSCDETUNE", 1, memberOf<&V::macroOscDetune>, global, listed, linear, {}, {} },
    { "MACROOSCPANSPREAD", 1, memberOf<&V::macroOscPanSpread>, global, listed, linear, { 0.0f, { -2.0f, 2.0f } }, {} },
    { "MACROOSCGAIN", 1, memberOf<&V::macroOscGain>, global, listed, linear, { 1.0f, { 0.0f, 2.0f } }, {} },
    { "MACROOSCPULSE", 1, memberOf<&V::macroOscPulse>, global, listed, linear, { 0.5f, { 0.0f, 1.0f } }, {} },
    { "MACROOSCMIX", 1, memberOf<&V::macroOscMix>, global, listed, linear, { 0.0f, { -2.0f, 2.0f } }, {} },
    { "MACROOSCPITCH", 1, memberOf<&V::macroOscPitch>, global, listed, linear, {}, {} },

    // The amplitude, filter and third envelopes
    { "ATTACK", 1, memberOf<&V::attack>, perVoice, listed, linear, { 0.01f, attackTime }, { envelopeAttack, 0, attackTime } },
    { "DECAY", 1, memberOf<&V::decay>, perVoice, listed, linear, { 1.0f, decayTime }, { envelopeDecay, 0, decayTime } },
    { "SUSTAIN", 1, memberOf<&V::sustain>, perVoice, listed, linear, { 0.999f, sustainLevel }, { envelopeSustain, 0, sustainLevel } },
    { "RELEASE", 1, memberOf<&V::release>, perVoice, listed, linear, { 0.01f, releaseTime }, { envelopeRelease, 0, releaseTime } },
    { "FILTERATTACK", 1, memberOf<&V::filterAttack>, perVoice, listed, linear, { 0.01f, attackTime }, { envelopeAttack, 1, attackTime } },
    { "FILTERDECAY", 1, memberOf<&V::filterDecay>, perVoice, listed, linear, { 1.0f, decayTime }, { envelopeDecay, 1, decayTime } },
    { "FILTERSUSTAIN", 1, memberOf<&V::filterSustain>, perVoice, listed, linear, { 0.999f, sustainLevel }, { envelopeSustain, 1, sustainLevel } },
    { "FILTERRELEASE", 1, memberOf<&V::filterRelease>, perVoice, listed, linear, { 0.01f, releaseTime }, { envelopeRelease, 1, releaseTime } },
    { "ATTACK3", 1, memberOf<&V::attack3>, perVoice, listed, linear, { 0.01f, attackTime }, { envelopeAttack, 2, attackTime } },
    { "DECAY3", 1, memberOf<&V::decay3>, perVoice, listed, linear, { 1.0f, decayTime }, { envelopeDecay, 2, decayTime } },
    { "SUSTAIN3", 1, memberOf<&V::sustain3>, perVoice, listed, linear, { 0.999f, sustainLevel }, { envelopeSustain, 2, sustainLevel } },
    { "RELEASE3", 1, memberOf<&V::release3>, perVoice, listed, linear, { 0.01f, releaseTime }, { envelopeRelease, 2, releaseTime } },

    // Saturation
    { "SATIN", 1, memberOf<&V::satIn>, global, listed, linear, {}, {} },
    { "SATOUT", 1, memberOf<&V::satOut>, global, listed, linear, {}, {} },
    { "SATFREQ", 1, memberOf<&V::satFreq>, global, listed, linear, {}, {} },
    { "SATAMOUNT", 1, memberOf<&V::satAmount>, global, listed, linear, {}, {} },
    { "SATQ", 1, memberOf<&V::satQ>, global, listed, linear, {}, {} },
    { "SATDRYWET", 1, memberOf<&V::satDryWet>, global, listed, linear, {}, {} },

    // Effect filter
    { "FXFILTERFREQ", 1, memberOf<&V::fxFilterFreq>, global, listed, exponential, {}, {} },
    { "FXFILTERRES", 1, memberOf<&V::fxFilterRes>, global, listed, linear, {}, {} },
    { "FXFILTERMIX", 1, memberOf<&V::fxFilterMix>, global, listed, linear, { 1.0f }, {} },
    { "FXFILTEROVERDRIVE", 1, memberOf<&V::fxFilterOverdrive>, global, listed, linear, {}, {} },

    // Chorus, its two modulation oscillators listed one after the other
    { "CHORUSMIX", 1, memberOf<&V::chorusMix>, global, listed, linear, {}, {} },
    { "CHORUSFEEDBACK", 1, memberOf<&V::chorusFeedback>, global, listed, linear, {}, {} },
    { "CHORUSOSC#DEPTH", 2, memberOf<&V::chorusOsc1Depth, &V::chorusOsc2Depth>, global, listed, linear, {}, {} },
    { "CHORUSOSC#FREQ", 2, memberOf<&V::chorusOsc1Freq, &V::chorusOsc2Freq>, global, listed, linear, {}, {} },
    { "CHORUSOSC#PHASE", 2, memberOf<&V::chorusOsc1Phase, &V::chorusOsc2Phase>, global, listed, linear, {}, {} },

    // Flutter, likewise
    { "FLUTTERFEEDBACK", 1, memberOf<&V::flutterFeedback>, global, listed, linear, {}, {} },
    { "FLUTTEROSC#DEPTH", 2, memberOf<&V::flutterOsc1Depth, &V::flutterOsc2Depth>, global, listed, linear, {}, {} },
    { "FLUTTEROSC#FREQ", 2, memberOf<&V::flutterOsc1Freq, &V::flutterOsc2Freq>, global, listed, linear, {}, {} },
    { "FLUTTEROSC#PHASE", 2, memberOf<&V::flutterOsc1Phase, &V::flutterOsc2Phase>, global, listed, linear, {}, {} },
    { "FLUTTERTOTALDEPTH", 1, memberOf<&V::flutterTotalDepth>, global, listed, linear, {}, {} },

    // Delay
    { "DELAYRATEL", 1, memberOf<&V::delayRateL>, global, listed, linear, {}, {} },
    { "DELAYRATER", 1, memberOf<&V::delayRateR>, global, listed, linear, {}, {} },
    { "DELAYDRYWET", 1, memberOf<&V::delayDryWet>, global, listed, linear, {}, {} },
    { "DELAYFEEDBACK", 1, memberOf<&V::delayFeedback>, global, listed, linear, {}, {} },

    // Reverb
    { "REVERBDRYWET", 1, memberOf<&V::reverbDryWet>, global, listed, linear, {}, {} },
    { "REVERBDELAY", 1, memberOf<&V::reverbDelay>, global, listed, linear, {}, {} },
    { "REVERBDELMULT", 1, memberOf<&V::reverbDelMult>, global, listed, linear, {}, {} },
    { "REVERBFEEDBACK", 1, memberOf<&V::reverbFeedback>, global, listed, linear, {}, {} },
    { "REVERBPREDELAY", 1, memberOf<&V::reverbPreDelay>, global, listed, linear, {}, {} },
    { "REVERBMODDEPTH", 1, memberOf<&V::reverbModDepth>, global, listed, linear, {}, {} },
    { "REVERBMODFREQ", 1, memberOf<&V::reverbModFreq>, global, listed, linear, {}, {} },

    // Voice pans and the glide
    { "V$PAN", 8, elementOf<&V::voicePan>, global, listed, linear, {}, {} },
    { "GLIDEAMOUNT", 1, memberOf<&V::glideAmount>, global, listed, linear, { 0.01f }, {} },
};

// A '#' anywhere in the ID makes the row part of a run; OSC#PAN is grouped, LFO$FREQ and
// FILTERFREQ are not.
bool isGrouped (const Row& row)
{
    // indexOf gives -1 when the mark is absent and 0 is a valid find, hence the >= 0. Wrapping the
    // raw literal searches it without building a juce::String, and the cast selects the overload
    // that looks for one character.
    return juce::CharPointer_ASCII (row.id).indexOf ((juce::juce_wchar) '#') >= 0;
}

// IDs count from 1 while the stored index counts from 0. That index goes unchecked into the
// holder's member list or array, so a row's count must not exceed the number of members its holder
// can reach.
std::vector<Destination> numberRows()
{
    std::vector<Destination> list;
    // There is no increment here because each branch moves first on by itself, past one row or
    // past a whole run, and by at least one, so the loop ends.
    for (size_t first = 0; first < std::size (rows);)
    {
        if (! isGrouped (rows[first]))
        {
            // A reference, not a copy: its address goes into the entries, and the table lives as
            // long as the program. LFO$FREQ with count 3 becomes LFO1FREQ, LFO2FREQ and LFO3FREQ
            // with indices 0, 1 and 2, which pick lfo1Freq, lfo2Freq and lfo3Freq.
            const auto& row = rows[first++];
            for (int member = 1; member <= row.count; ++member)
                list.push_back ({ numberedId (row.id, 0, member), &row, (size_t) member - 1 });
            continue;
        }

        // A run reaches to the next row without '#', whatever family its rows belong to. The
        // FLUTTERFEEDBACK row is what keeps the chorus and flutter oscillators in separate runs;
        // side by side, their entries would interleave.
        auto end = first + 1;
        // The bounds test has to come first, or a run that closes the table would read one row
        // past its end.
        while (end < std::size (rows) && isGrouped (rows[end]))
            ++end;
        // The five OSC# rows with count 7 give 35 entries, OSC1COARSE to OSC1SHAPE before
        // OSC2COARSE; OSC3PAN has index 2 and resolves to oscPan[2]. The first row's count serves
        // the whole run, so its rows must agree: a larger count further down would be cut short, a
        // smaller one overrun.
        for (int group = 1; group <= rows[first].count; ++group)
            for (auto r = first; r < end; ++r)
                list.push_back ({ numberedId (rows[r].id, group, 0), &rows[r], (size_t) group - 1 });
        // Skips the rows just listed; stepping on by one row would start a second run at OSC#FINE
        // and list its IDs again.
        first = end;
    }
    return list;
}
} // namespace

const std::vector<Destination>& allDestinations()
{
    // A local static is initialised exactly once, and threads that arrive meanwhile wait, so the
    // first caller pays for building the strings and the vector. Later calls return the same const
    // list, so references to its entries stay valid.
    static const std::vector<Destination> list = numberRows();
    return list;
}

// The table of a voice's modulatable values; see the header.
#include "synth/VoiceTargets.h"

#include "parameters/DestinationTable.h"
#include "parameters/ParameterRow.h"
#include "synth/SynthVoice.h"

namespace
{
using Slot = ModulationTargetSlot;
using SlotOf = Slot& (*) (SynthVoice&, int);
using Limits = DestinationRow::Limits;

// The member is a template argument, so each instantiation is an ordinary function that fits
// SlotOf and can stand in a constexpr table. The index is there only to match that signature.
template <Slot SynthVoice::*member>
Slot& single (SynthVoice& voice, int) { return voice.*member; }

// The index counts from 0 and isn't checked, so a group that uses this may have a count of at most
// 3.
template <std::array<Slot, 3> SynthVoice::*member>
Slot& tripleSlot (SynthVoice& voice, int index) { return (voice.*member)[(size_t) index]; }

// As a NaN it compares unequal even to itself, so == can't detect it.
constexpr float none = DestinationRow::keep;

// The voice's own sources, in registration order; '$' in an ID stands for
// 1..count, the slot index being that number - 1. Where the limits' start is
// NaN the value keeps its range; where the base is NaN it keeps its base.
struct SourceGroup
{
    const char* id;
    int count;
    SlotOf slot;
    Limits limits;
    float base;
};

// The row order is the order in which forEach visits the sources. VOICEMOD is the only row that
// sets a base.
constexpr SourceGroup sourceGroups[] = {
    { "MODWHEEL",   1, single<&SynthVoice::modWheel>,            { 0.0f, 127.0f }, none },
    { "AFTERTOUCH", 1, single<&SynthVoice::aftertouch>,          {},               none },
    { "KEYTRACK",   1, single<&SynthVoice::keyTrack>,            {},               none },
    { "VELOCITY",   1, single<&SynthVoice::velocity>,            {},               none },
    { "VOICEMOD",   1, single<&SynthVoice::voiceMod>,            { 0.0f, 1.0f },   1.0f },
    { "LFO$",       3, tripleSlot<&SynthVoice::lfoOutputs>,      {},               none },
    { "ADSR$",      3, tripleSlot<&SynthVoice::envelopeOutputs>, {},               none },
};

// Where the voice keeps its own value of a destination (the destination
// table's voice copies).
Slot& slotOf (SynthVoice& voice, VoicePart part, size_t unit)
{
    // With no default case, a compiler that warns about unhandled enumerators will point here when
    // a VoicePart is added.
    switch (part)
    {
        // One value for the whole voice, so unit is ignored; the cases below index with it
        // unchecked.
        case VoicePart::slop:             return voice.slop;
        case VoicePart::oscillatorCoarse: return voice.oscCoarses[unit];
        case VoicePart::oscillatorFine:   return voice.oscFines[unit];
        case VoicePart::oscillatorGain:   return voice.oscGains[unit];
        case VoicePart::oscillatorPan:    return voice.oscPans[unit];
        case VoicePart::oscillatorShape:  return voice.oscShapes[unit];
        case VoicePart::filterCutoff:     return voice.filters[unit].freq;
        case VoicePart::filterResonance:  return voice.filters[unit].res;
        case VoicePart::filterDrive:      return voice.filters[unit].overdrive;
        case VoicePart::filterMix:        return voice.filters[unit].mix;
        case VoicePart::lfoRate:          return voice.lfoFreqs[unit];
        case VoicePart::envelopeAttack:   return voice.envelopeSettings[unit].attack;
        case VoicePart::envelopeDecay:    return voice.envelopeSettings[unit].decay;
        case VoicePart::envelopeSustain:  return voice.envelopeSettings[unit].sustain;
        case VoicePart::envelopeRelease:  return voice.envelopeSettings[unit].release;
        case VoicePart::none:             break;
    }
    // forEach filters out VoicePart::none beforehand. A reference must still be returned where the
    // assertion compiles to nothing, so slop's slot stands in.
    jassertfalse;
    return voice.slop;
}
} // namespace

// The ID and the SetUp are temporaries that end with each call, so a visitor that keeps either
// must copy it; the slot belongs to the voice.
void VoiceTargets::forEach (SynthVoice& voice, const Visit& visit)
{
    // IDs count from 1 and slots from 0: for "LFO$", n = 3 visits lfoOutputs[2] as LFO3.
    for (const auto& group : sourceGroups)
        for (int n = 1; n <= group.count; ++n)
            visit (group.slot (voice, n - 1), numberedId (group.id, 0, n).toStdString(),
                   SetUp { group.limits, group.base, false, false });

    for (const auto& destination : allDestinations())
    {
        // The row says which kind of value the voice copies, and the destination's own voiceUnit()
        // says which oscillator, filter, LFO or envelope it belongs to.
        const auto& copy = destination.row->voice;
        if (copy.part != VoicePart::none)
            visit (slotOf (voice, copy.part, destination.voiceUnit()), destination.id.toStdString(),
                   SetUp { copy.limits, copy.base, copy.mode == DestinationRow::Mode::exponential, true });
    }
}

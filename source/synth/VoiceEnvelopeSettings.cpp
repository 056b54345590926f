// One envelope's settings within a voice; see the header for owner and thread.
#include "synth/VoiceEnvelopeSettings.h"

void VoiceEnvelopeSettings::refreshCache (const Offsets* offsets, int curveType) noexcept
{
    float values[4] = { attack->readFinalValue(), decay->readFinalValue(), sustain->readFinalValue(), release->readFinalValue() };
    if (offsets != nullptr)
        for (size_t i = 0; i < 4; ++i)
            values[i] += (*offsets)[i].load();

    const auto curve = (float) curveType;
    if (values[0] != cache.attack || values[1] != cache.decay || values[2] != cache.sustain || values[3] != cache.release
        || curve != cache.curve)
    {
        // The mark is only ever set here, never cleared: a change noticed by one refresh survives
        // a later refresh that finds equal values, until update has sent it.
        cache = { values[0], values[1], values[2], values[3], curve, true };
    }
}

void VoiceEnvelopeSettings::send (AdsrEnvelope& envelope) const noexcept
{
    envelope.setParameters (cache.attack, cache.decay, cache.sustain, cache.release, (int) cache.curve);
}

void VoiceEnvelopeSettings::prepare (AdsrEnvelope& envelope, const Offsets* offsets, int curveType) noexcept
{
    envelope.rebuildCurveTable (1);
    // Recording curve 1 makes the first update with another curve type see a mismatch and rebuild
    // the table.
    appliedCurveType = 1;
    refreshCache (offsets, curveType);
    // Sent whatever the cache's mark says. The mark is left as it is, so if set it makes the next
    // update send once more.
    send (envelope);
}

void VoiceEnvelopeSettings::update (AdsrEnvelope& envelope, const Offsets* offsets, int curveType) noexcept
{
    if (attack->changed || decay->changed || sustain->changed || release->changed)
        refreshCache (offsets, curveType);

    if (cache.changed)
    {
        // The slots' marks go only when values are sent. A marked slot whose sum came out equal
        // stays marked and is compared again at the next tick.
        for (auto* slot : { &attack, &decay, &sustain, &release })
            (*slot)->changed = false;
        send (envelope);
        cache.changed = false;
    }

    if (curveType != appliedCurveType)
    {
        envelope.rebuildCurveTable (curveType);
        appliedCurveType = curveType;
    }
}

// One filter of a voice; see the header for its owner and threads.
#include "synth/VoiceFilter.h"

VoiceFilter::Settings VoiceFilter::readSettings (int cutoffOffset, float resonanceOffset) const noexcept
{
    Settings settings;
    settings.cutoff = (float) cutoffOffset + freq->peekFinalValue();
    settings.envelopeAmount = envelopeAmount;
    settings.resonance = res->peekFinalValue() + resonanceOffset;
    settings.mix = mix->peekFinalValue();
    settings.drive = overdrive->peekFinalValue();
    settings.type = type;
    return settings;
}

// Equality covers the model type and envelope amount too, so changing either alone makes the next
// pass take the envelope term even if it has not moved.
bool VoiceFilter::takeSettings (const Settings& settings) noexcept
{
    if (settings == cached)
        return false;

    cached = settings;
    return true;
}

float VoiceFilter::noteChange() noexcept
{
    for (auto* slot : { &freq, &res, &mix, &overdrive })
        (*slot)->changed = false;
    // Read from the bank, not the cache, so this has to follow the send.
    return bank.getWorkingCutoff();
}

/*
 * Describes the voice-variance parameters as tables of row patterns and expands them into one JUCE
 * parameter layout. The per-voice and per-oscillator tables are appended once for each number,
 * which takes the place of '#' in IDs and names; the other two tables are appended once as they
 * stand. The tables hold only constants, so a change to a row reaches every parameter made from
 * it.
 */
#include "parameters/VoiceVarianceLayout.h"
#include "parameters/ParameterRow.h"

namespace
{
// Short name for the one class that all rows below share.
constexpr auto F = ParameterClass::plainFloat;

// One voice's offsets, '#' being the voice; the name patterns differ in their
// spacing and are kept as saved states and hosts know them.
const ParameterRow voiceOffsetRows[] = {
    { "V#MASTERDETUNE", "Voice#Master Detune", F, { -100, 100, 0.001f }, 0 },
    { "V#CUTOFF", "Voice#Cutoff", F, { -2000, 2000, 1 }, 0 },
    { "V#RESO", "Voice # Resonance", F, { -2, 2, 0.01f }, 0 },
    { "V#OSC$DETUNE", "Voice # Osc $ Detune", F, { -100, 100, 0.001f }, 0, nullptr, 1, 7 },
    { "V#ATTACK", "V# Attack", F, { -10, 10, 0.001f }, 0 },
    { "V#DECAY", "V# Decay", F, { -10, 10, 0.01f }, 0 },
    { "V#SUSTAIN", "V# Sustain", F, { -10, 10, 0.01f }, 0 },
    { "V#RELEASE", "V# Release", F, { -10, 10, 0.001f }, 0 },
    { "V#FILTERATTACK", "V# Filter Attack", F, { -10, 10, 0.001f }, 0 },
    { "V#FILTERDECAY", "V# Filter Decay", F, { -10, 10, 0.01f }, 0 },
    { "V#FILTERSUSTAIN", "V# Filter Sustain", F, { -10, 10, 0.01f }, 0 },
    { "V#FILTERRELEASE", "V# Filter Release", F, { -10, 10, 0.001f }, 0 },
};

// Spread ("Distro") and limit ("Min/Max") of the random offsets. The
// resonance spread's ID carries an extra "M"; saved states use it so.
const ParameterRow randomisationHeadRows[] = {
    { "RANDMASTDETUNEDISTRO", "Random Master Detune Distro", F, { 0, 100, 0.001f, 0.15f }, 0.3f },
    { "RANDMASTDETUNEMINMAX", "Random Master Detune Min/Max", F, { 0, 100, 0.1f, 0.15f }, 0.7f },
    { "RANDCUTOFFDISTRO", "Random Cutoff Distro", F, { 0, 1000, 1, 0.15f }, 30 },
    { "RANDCUTOFFMINMAX", "Random Cutoff Min/Max", F, { 0, 1000, 1, 0.15f }, 100 },
    { "RANDMRESODISTRO", "Random Reso Distro", F, { 0, 1, 0.1f, 0.15f }, 0.01f },
    { "RANDRESOMINMAX", "Random Reso Min/Max", F, { 0, 5, 0.1f }, 0.1f },
};

// One oscillator's pair, '#' being the oscillator.
const ParameterRow randomisationOscillatorRows[] = {
    { "RANDOMOSC#DISTRO", "Random Osc# Distro", F, { 0, 100, 0.001f, 0.15f }, 0.3f },
    { "RANDOMOSC#MINMAX", "Random Osc# Min/Max", F, { 0, 100, 0.1f, 0.15f }, 0.7f },
};

// The amp and filter rows are not alike: the amp rows give a fourth range number and the filter
// rows leave it out, and the filter Distro rows reach 100 where the amp ones stop at 12. Hosts
// automate a parameter as a value from 0 to 1, so a changed range changes what existing automation
// means: 0.5 is 50 on the plain range 0 to 100, but would be 6 on 0 to 12.
const ParameterRow randomisationEnvelopeRows[] = {
    { "RANDAMPADISTRO", "Random AmpA Distro", F, { 0, 12, 0.001f, 0.15f }, 0.1f },
    { "RANDAMPAMINMAX", "Random AmpA Min/Max", F, { 0, 12, 0.1f, 0.15f }, 0.1f },
    { "RANDAMPDDISTRO", "Random AmpD Distro", F, { 0, 12, 0.001f, 0.15f }, 0.1f },
    { "RANDAMPDMINMAX", "Random AmpD Min/Max", F, { 0, 12, 0.1f, 0.15f }, 1 },
    { "RANDAMPSDISTRO", "Random AmpS Distro", F, { 0, 12, 0.001f, 0.15f }, 0.1f },
    { "RANDAMPSMINMAX", "Random AmpS Min/Max", F, { 0, 12, 0.1f, 0.15f }, 1 },
    { "RANDAMPRDISTRO", "Random AmpR Distro", F, { 0, 12, 0.001f, 0.15f }, 0.1f },
    { "RANDAMPRMINMAX", "Random AmpR Min/Max", F, { 0, 12, 0.1f, 0.15f }, 1 },
    { "RANDFILADISTRO", "Random FilA Distro", F, { 0, 100, 0.001f }, 0.1f },
    { "RANDFILAMINMAX", "Random FilA Min/Max", F, { 0, 12, 0.1f }, 1 },
    { "RANDFILDDISTRO", "Random FilD Distro", F, { 0, 100, 0.001f }, 0.1f },
    { "RANDFILDMINMAX", "Random FilD Min/Max", F, { 0, 12, 0.1f }, 1 },
    { "RANDFILSDISTRO", "Random FilS Distro", F, { 0, 100, 0.001f }, 0.1f },
    { "RANDFILSMINMAX", "Random FilS Min/Max", F, { 0, 12, 0.1f }, 1 },
    { "RANDFILRDISTRO", "Random FilR Distro", F, { 0, 100, 0.001f }, 0.1f },
    { "RANDFILRMINMAX", "Random FilR Min/Max", F, { 0, 12, 0.1f }, 1 },
};
}

juce::AudioProcessorValueTreeState::ParameterLayout createVoiceVarianceParameterLayout()
{
    // The order of the appends below is the order of the parameters in the layout, so a row put in
    // the middle moves all that follow it.
    ParameterList parameters;

    // Voices count from 1 in the IDs. Eleven rows give one parameter each and the '$' row gives
    // one for each oscillator from 1 to 7, such as V3OSC2DETUNE, so a voice has 18 and the eight
    // voices have 144.
    for (int voice = 1; voice <= 8; ++voice)
        appendParameters (parameters, voiceOffsetRows, voice);

    appendParameters (parameters, randomisationHeadRows);

    // Two parameters for each oscillator, RANDOMOSC1DISTRO to RANDOMOSC7MINMAX, make 14. With the
    // 6 head rows and the 16 envelope rows that is 36, and 180 with the voices' 144.
    for (int oscillator = 1; oscillator <= 7; ++oscillator)
        appendParameters (parameters, randomisationOscillatorRows, oscillator);

    appendParameters (parameters, randomisationEnvelopeRows);

    return { parameters.begin(), parameters.end() };
}

#include "processor/OscillatorMacros.h"

#include "parameters/AudioParameterConnectableValue.h"
#include "parameters/EditorChange.h"
#include "processor/MessageThreadRequests.h"
#include "processor/QuorvaneAudioProcessor.h"
#include "processor/SettingConversions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

namespace
{
// The spreading pattern: the signed step of each oscillator, 0 for the centre.
// With an even number of oscillators on, OSC7 is the centre; with an odd
// number, OSC1.
constexpr std::array<int, 7> evenSpread { 1, -1, 2, -2, 3, -3, 0 };
constexpr std::array<int, 7> oddSpread { 0, 1, -1, 2, -2, 3, -3 };

// Pan spread per step size 1, 2, 3.
constexpr std::array<float, 4> panStep { 0.0f, 0.4f, 0.8f, 1.2f };

// The gains as (0.5 + c · mix) · gain per oscillator; NaN leaves the gain alone.
constexpr double keep = std::numeric_limits<double>::quiet_NaN();
using GainRow = std::array<double, 7>;
constexpr GainRow twoOrFewer { 0.5, 0.5, keep, keep, keep, keep, keep };
constexpr GainRow fourOrSix { 0.5, 0.5, -0.33, -0.33, -0.67, -0.67, keep };
constexpr GainRow threeFiveOrSeven { 0.5, -0.25, -0.25, -0.5, -0.5, -0.75, -0.75 };

const std::array<int, 7>& spreadFor (bool evenCount) noexcept
{
    return evenCount ? evenSpread : oddSpread;
}

// The normalised fine tuning of a step for detune d: 20 · step · d cents.
float detuneNormalised (float d, int step) noexcept
{
    return step == 0 ? 0.5f : ((float) (20 * step) * d + 50.0f) / 100.0f;
}

float panNormalised (float p, int step) noexcept
{
    const float size = panStep[(size_t) std::abs (step)];
    return (1.0f + (step < 0 ? -size : size) * p) * 0.5f;
}

// The normalised gains of the mix or (gainAlone) the gain macro for this many
// oscillators on; NaN where a gain is left alone.
ModulatedSpread::Values gainSpread (int count, float mix, float gain, bool gainAlone) noexcept
{
    const auto& row = count <= 2 ? twoOrFewer : (count % 2 == 0 ? fourOrSix : threeFiveOrSeven);
    const bool firstTwoTakeGainAlone = gainAlone && count <= 2;

    auto values = ModulatedSpread::none();
    for (size_t k = 0; k < values.size(); ++k)
        if (! std::isnan (row[k]))
            values[k] = (float) (firstTwoTakeGainAlone ? (double) gain : (0.5 + row[k] * (double) mix) * (double) gain);
    return values;
}

// Whether the matrix moves the value: some pass added to one of its sums
// since the last connection to it went.
bool carriesModulation (const ConnectableValue& value) noexcept
{
    return ! (value.slowUntouched && value.fastUntouched);
}
} // namespace

OscillatorMacros::OscillatorMacros (QuorvaneAudioProcessor& processorToUse, MessageThreadRequests& requestsToUse)
    : processor (processorToUse), requests (requestsToUse)
{
    auto& state = processor.parameters;
    std::uint64_t nextBit = 1;
    const auto bind = [&state, &nextBit] (Target& target, const juce::String& id)
    {
        target.parameter = state.getParameter (id);
        target.connectable = dynamic_cast<AudioParameterConnectableValue*> (target.parameter);
        target.noticeBit = nextBit;
        nextBit <<= 1;
    };

    const std::pair<Targets*, const char*> families[] = { { &onSwitches, "ON" }, { &waveTypes, "WAVETYPE" },
                                                          { &fines, "FINE" },    { &pans, "PAN" },
                                                          { &gains, "GAIN" },    { &shapes, "SHAPE" },
                                                          { &coarses, "COARSE" } };
    for (const auto& [targets, suffix] : families)
        for (size_t k = 0; k < targets->size(); ++k)
            bind ((*targets)[k], "OSC" + juce::String (k + 1) + suffix);
    bind (oscillatorCount, "MACROOSCNUM");
    if (const auto* pitch = dynamic_cast<AudioParameterConnectableValue*> (state.getParameter ("MACROOSCPITCH")))
        pitchMacroDefault = pitch->defaultValue;

    syncCountRequest = requests.addAction ([this] { syncCount(); });
    noticeRequest = requests.addAction ([this] { sendHostNotices(); });
}

bool OscillatorMacros::loading() const noexcept
{
    return loadsRunning.load() > 0;
}

OscillatorMacros::Write::Write (OscillatorMacros& macrosToWrite) noexcept
    : macros (macrosToWrite)
{
    // Counted before it looks, as a load counts itself before it waits: one
    // of the two sees the other.
    macros.writesRunning.fetch_add (1);
    if (macros.loadsRunning.load() == 0)
        allowed = true;
    else
        macros.writesRunning.fetch_sub (1);
}

OscillatorMacros::Write::~Write()
{
    if (allowed)
        macros.writesRunning.fetch_sub (1);
}

float OscillatorMacros::plainValue (const juce::RangedAudioParameter& parameter) noexcept
{
    return parameter.convertFrom0to1 (parameter.getValue());
}

void OscillatorMacros::setTarget (Target& target, float normalisedValue)
{
    // A value the parameter already has is not written: no listener runs and
    // the host hears nothing.
    auto& parameter = *target.parameter;
    const float before = parameter.getValue();
    if (before == normalisedValue)
        return;

    // On any thread: the value, the parameter state, the processor's listener
    // and the host, now. A host's plug-in wrapper drops the report of a write
    // nested in its own parameter call, so the message thread tells the host
    // once more, outside every such call.
    parameter.setValueNotifyingHost (normalisedValue);
    const float written = parameter.getValue();
    if (written == before)
        return;
    target.written.store (written, std::memory_order_relaxed);
    pendingNotices.fetch_or (target.noticeBit, std::memory_order_acq_rel);
    requests.post (noticeRequest);
}

void OscillatorMacros::sendHostNotices()
{
    // A load sets every value and the host reads them all again after it: a
    // notice now could reach the host after the load with a value from before.
    const std::scoped_lock guard (loadGuard);
    if (loadsInProgress > 0)
        return;

    // A target that has changed since its macro wrote it was changed by
    // someone who told the host already; repeating an older value would only
    // come back as a change.
    const auto notices = pendingNotices.exchange (0, std::memory_order_acq_rel);
    for (auto* targets : { &onSwitches, &waveTypes, &fines, &pans, &gains, &shapes, &coarses })
        for (auto& target : *targets)
            if ((notices & target.noticeBit) != 0)
                if (const float value = target.parameter->getValue(); value == target.written.load (std::memory_order_relaxed))
                    target.parameter->sendValueChangedMessageToListeners (value);
}

void OscillatorMacros::markTargets (const Targets& targets) noexcept
{
    for (const auto& target : targets)
        if (target.connectable != nullptr)
            target.connectable->syncKnobFromBase = true;
}

void OscillatorMacros::countEnabledOscillators() noexcept
{
    float sum = 0.0f;
    for (size_t k = 0; k < onSwitches.size(); ++k)
    {
        const float value = plainValue (*onSwitches[k].parameter);
        processor.oscOn[k] = value;
        sum += value;
    }
    const int count = wholePart (sum);
    processor.enabledOscCount = count;
    processor.enabledOscCountEven = count % 2 == 0;
}

void OscillatorMacros::updateEnabledOscillators (int count, bool apply)
{
    if (const Write write (*this); apply && write.allowed)
    {
        count = std::clamp (count, 0, numOscillators);
        for (int k = 0; k < numOscillators; ++k)
            setTarget (onSwitches[(size_t) k], k < count ? 1.0f : 0.0f);
    }

    countEnabledOscillators();

    // A switch the editor changed gives its count back into MACROOSCNUM,
    // from the message thread and outside every listener: a switch's listener
    // that wrote it would take the count's listener lock inside the switch's,
    // against the order in which the count's own listener takes them on
    // another thread. A change the host made, on whatever thread (a host that
    // is not playing uses the message thread too), is left as the host made
    // it: a count written behind its back is one the host reads as changed
    // although it set none, and a restore would then give back a count the
    // host did not set. A load leaves the count as the sound has it.
    if (EditorChange::inProgress() && ! loading() && ! countMatchesSwitches())
    {
        countSyncWanted.store (true, std::memory_order_release);
        requests.post (syncCountRequest);
    }

    if (apply)
    {
        applyOscDetuneMacro();
        applyOscMixMacro();
        applyOscPanSpreadMacro();
        processor.updateVoicePans();
        processor.updateVoiceGains();
        applyOscMixMacro();
        applyOscPanSpreadMacro();
        processor.updateVoicePans();
    }

    // The modulated spreads follow the new pattern at the next matrix pass,
    // not here: on this thread, beside a pass whose hooks spread the same
    // macros for the count before, a family could be left half in each
    // pattern, until a hook ran again, which a row whose source stands still
    // may not do for a long time.
    spreadReplayWanted.store (true, std::memory_order_release);
    processor.updateVoiceGains();
}

void OscillatorMacros::replayWantedSpreads()
{
    if (! spreadReplayWanted.exchange (false, std::memory_order_acq_rel))
        return;

    playModulatedDetune();
    playModulatedPanSpread();
    playModulatedGains();
}

bool OscillatorMacros::countMatchesSwitches() const noexcept
{
    return (float) processor.enabledOscCount.load() == plainValue (*oscillatorCount.parameter);
}

void OscillatorMacros::syncCount()
{
    // Not while a sound loads (the load drops the request), and a load that
    // begins meanwhile waits until the count is written.
    const std::scoped_lock guard (loadGuard);
    if (loadsInProgress > 0 || ! countSyncWanted.exchange (false, std::memory_order_acq_rel))
        return;

    countEnabledOscillators();
    if (countMatchesSwitches())
        return;

    // The guard tells the count's own listener that the write comes from here.
    processor.updatingOscillators = true;
    oscillatorCount.parameter->setValueNotifyingHost ((float) ((processor.enabledOscCount.load() - 1) / 6.0));
    processor.updatingOscillators = false;
}

void OscillatorMacros::beginLoad()
{
    {
        const std::scoped_lock guard (loadGuard);
        ++loadsInProgress;
        countSyncWanted.store (false, std::memory_order_release);
        pendingNotices.store (0, std::memory_order_release);
    }

    // A macro writing its oscillators on another thread (a change from just
    // before the load, host automation) finishes first, so the load's values
    // come after its writes; from now on no macro writes, on any thread.
    loadsRunning.fetch_add (1);
    while (writesRunning.load() != 0)
        std::this_thread::yield();
}

void OscillatorMacros::finishLoad()
{
    // The sound is taken as it stands: its switches play and MACROOSCNUM
    // keeps its value even where the two disagree. The macros count as
    // spread at their loaded values, whether or not their listeners ran (they
    // wait for the first preparation), so a later change of the count
    // re-spreads nothing.
    countEnabledOscillators();

    const float mix = processor.macroOscMix->baseValue, gain = processor.macroOscGain->baseValue;
    processor.lastMacroDetune = processor.macroOscDetune->baseValue;
    processor.lastMacroPanSpread = processor.macroOscPanSpread->baseValue;
    processor.lastMacroPulse = processor.macroOscPulse->baseValue;
    processor.lastMacroMixPair = MixGain { mix, gain };
    processor.lastMacroGainPair = MixGain { mix, gain };

    processor.updateVoiceGains();

    const std::scoped_lock guard (loadGuard);
    countSyncWanted.store (false, std::memory_order_release);
    --loadsInProgress;
    loadsRunning.fetch_sub (1);
}

// Writes each oscillator's target by its step in the pattern of the number of
// oscillators on (0 for the centre).
template <typename ValueForStep>
void OscillatorMacros::spread (Targets& targets, ValueForStep&& valueForStep)
{
    const auto& steps = spreadFor (processor.enabledOscCountEven);
    for (size_t k = 0; k < targets.size(); ++k)
        setTarget (targets[k], valueForStep (steps[k]));
    markTargets (targets);
}

void OscillatorMacros::applyOscDetuneMacro()
{
    const float d = processor.macroOscDetune->baseValue;
    if (d == processor.lastMacroDetune)
        return;

    if (const Write write (*this); write.allowed)
        spread (fines, [d] (int step) { return detuneNormalised (d, step); });
    processor.lastMacroDetune = d;
}

void OscillatorMacros::applyOscPanSpreadMacro()
{
    const float p = processor.macroOscPanSpread->baseValue;
    if (p == processor.lastMacroPanSpread)
        return;

    if (const Write write (*this); write.allowed)
        spread (pans, [p] (int step) { return panNormalised (p, step); });
    processor.lastMacroPanSpread = p;
}

void OscillatorMacros::setGains (float mix, float gain, bool gainAlone)
{
    const Write write (*this);
    if (! write.allowed)
        return;

    const auto values = gainSpread (processor.enabledOscCount, mix, gain, gainAlone);
    for (size_t k = 0; k < gains.size(); ++k)
        if (! std::isnan (values[k]))
            setTarget (gains[k], values[k]);
    markTargets (gains);
}

void OscillatorMacros::applyOscMixMacro()
{
    const float m = processor.macroOscMix->baseValue;
    const float g = processor.macroOscGain->baseValue;
    const MixGain last = processor.lastMacroMixPair;
    if (m == last.first && g == last.second)
        return;

    setGains (m, g, false);
    processor.lastMacroMixPair = MixGain { m, g };
}

void OscillatorMacros::applyOscGainMacro()
{
    const float m = processor.macroOscMix->baseValue;
    const float g = processor.macroOscGain->baseValue;
    const MixGain last = processor.lastMacroGainPair;
    if (std::abs ((double) m - (double) last.first) <= 0.001 && std::abs ((double) g - (double) last.second) <= 0.001)
        return;

    setGains (m, g, true);
    processor.lastMacroGainPair = MixGain { m, g };
}

void OscillatorMacros::applyOscPulseMacro()
{
    const float b = processor.macroOscPulse->baseValue;
    if (b == processor.lastMacroPulse)
        return;

    if (const Write write (*this); write.allowed)
        for (auto& shape : shapes)
            setTarget (shape, b);
    processor.lastMacroPulse = b;
}

void OscillatorMacros::applyOscPitchMacro()
{
    const Write write (*this);
    if (! write.allowed)
        return;

    playCoarseTunings (processor.macroOscPitch->baseValue);
    processor.updateVoicePitches();
}

template <typename NormalisedForStep>
bool OscillatorMacros::playSpread (ModulatedSpread::Family family, ConnectableValue& macro, const Targets& targets,
                                   NormalisedForStep&& normalisedForStep)
{
    if (! carriesModulation (macro))
        return modulated.clear (family);

    const float value = macro.readFinalValue();
    const auto& steps = spreadFor (processor.enabledOscCountEven);
    ModulatedSpread::Values normalised {};
    for (size_t k = 0; k < normalised.size(); ++k)
        normalised[k] = normalisedForStep (value, steps[k]);
    return playPlain (family, targets, normalised);
}

// The plain values the targets' parameters would hold had the normalised
// values been written into them (limited, converted and snapped alike).
bool OscillatorMacros::playPlain (ModulatedSpread::Family family, const Targets& targets,
                                  const ModulatedSpread::Values& normalised)
{
    auto plain = ModulatedSpread::none();
    for (size_t k = 0; k < plain.size(); ++k)
        if (! std::isnan (normalised[k]))
            plain[k] = targets[k].parameter->convertFrom0to1 (normalised[k]);
    return modulated.set (family, plain);
}

void OscillatorMacros::playModulatedDetune()
{
    if (playSpread (ModulatedSpread::fine, *processor.macroOscDetune, fines, detuneNormalised))
        processor.updateVoicePitches();
}

void OscillatorMacros::playModulatedPanSpread()
{
    if (playSpread (ModulatedSpread::pan, *processor.macroOscPanSpread, pans, panNormalised))
        processor.updateVoicePans();
}

void OscillatorMacros::playModulatedGains()
{
    auto& mix = *processor.macroOscMix;
    auto& gain = *processor.macroOscGain;
    const bool mixModulated = carriesModulation (mix);

    bool changed = false;
    if (! mixModulated && ! carriesModulation (gain))
        changed = modulated.clear (ModulatedSpread::gain);
    else
        changed = playPlain (ModulatedSpread::gain, gains,
                             gainSpread (processor.enabledOscCount, mix.readFinalValue(), gain.readFinalValue(), ! mixModulated));

    if (changed)
        processor.updateVoiceGains();
}

void OscillatorMacros::playModulatedPulse()
{
    // The pulse is the shapes' own normalised value, the same for every oscillator.
    if (playSpread (ModulatedSpread::shape, *processor.macroOscPulse, shapes, [] (float b, int) { return b; }))
        processor.updateVoiceShapes();
}

void OscillatorMacros::playModulatedPitch()
{
    auto& pitch = *processor.macroOscPitch;
    auto semitones = ModulatedSpread::none();
    if (carriesModulation (pitch))
        semitones.fill (pitch.readFinalValue());

    if (modulated.set (ModulatedSpread::coarse, semitones))
        processor.updateVoicePitches();
}

void OscillatorMacros::playCoarseTunings (float semitones) noexcept
{
    for (auto& coarse : coarses)
        coarse.connectable->setPlayedBase (semitones);
    markTargets (coarses);
}

void OscillatorMacros::applyPitchMacroOfOlderState()
{
    // Such a state holds the coarse tunings as the host knew them; the macro
    // away from its default had set them all when it was last moved. (At its
    // default it may never have been moved, and hand-set tunings stay.)
    const float c = processor.macroOscPitch->baseValue;
    if (c != pitchMacroDefault)
        playCoarseTunings (c);
}

void OscillatorMacros::applyOscShapeMacro (float waveType)
{
    const Write write (*this);
    if (! write.allowed)
        return;

    const float normalised = (float) wholePart (waveType) * 0.125f;
    for (auto& target : waveTypes)
        setTarget (target, normalised);
}

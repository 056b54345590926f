#include "effects/EffectChain.h"

#include "effects/WritablePages.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
    int toPosition (float value, int previous) noexcept
    {
        const auto position = std::isfinite (value) ? (int) juce::jlimit (0.0f, (float) (EffectChain::numSlots - 1), value)
                                                    : previous;
        return juce::jlimit (0, EffectChain::numSlots - 1, position);
    }

    bool isOn (float onSwitchValue) noexcept
    {
        return onSwitchValue != 0.0f;    // NaN compares unequal, so it switches on
    }

    constexpr int slotBits = 3;
    constexpr std::uint64_t slotMask = (1u << slotBits) - 1;
    constexpr int runOrderShift = EffectChain::numSlots * slotBits;
    constexpr int onShift = 2 * EffectChain::numSlots * slotBits;

    // The word's remaining bits count the publishes. An order update reads
    // the switch parameters, which are not in the word: without the count, a
    // switch turned on and off again while it read them would leave the word
    // as it found it, and its stale reading would be published over the
    // later switch.
    constexpr int publishCountShift = onShift + EffectChain::numSlots;

    std::uint64_t nextPublishCount (std::uint64_t word) noexcept
    {
        return ((word >> publishCountShift) + 1) << publishCountShift;
    }

    // The effect a slot runs in a placing, or blank.
    EffectType effectOn (const EffectChain::Placing& placing, int slot) noexcept
    {
        for (int e = 0; e < numEffectTypes; ++e)
            if (placing.slotOf[(size_t) e] == slot)
                return (EffectType) e;
        return EffectType::blank;
    }
}

EffectChain::Placing EffectChain::placeEffects (const std::array<int, numEffectTypes>& positions) noexcept
{
    Placing placing;
    placing.slotOf.fill (Placing::noSlot);

    // Run order: by position, a shared position in parameter order.
    std::array<int, numEffectTypes> order {};
    int numPlaced = 0;
    for (int position = 0; position < numSlots; ++position)
        for (int e = 0; e < numEffectTypes; ++e)
            if (positions[(size_t) e] == position)
                order[(size_t) numPlaced++] = e;

    // The slot at a position goes to the last effect in parameter order that
    // names it; the others take the slots no position names, lowest first.
    std::array<bool, numSlots> taken {};
    for (int e = 0; e < numEffectTypes; ++e)
        if (const int position = positions[(size_t) e]; position >= 0 && position < numSlots)
        {
            for (auto& slot : placing.slotOf)
                if (slot == position)
                    slot = Placing::noSlot;
            placing.slotOf[(size_t) e] = position;
            taken[(size_t) position] = true;
        }

    int nextFree = 0;
    for (int k = 0; k < numPlaced; ++k)
    {
        auto& slot = placing.slotOf[(size_t) order[(size_t) k]];
        if (slot != Placing::noSlot)
            continue;
        while (taken[(size_t) nextFree])
            ++nextFree;
        slot = nextFree;
        taken[(size_t) nextFree] = true;
    }

    // The slots run in the effects' order; slots running no effect (before
    // every effect is placed) follow, in slot order.
    int next = 0;
    std::array<bool, numSlots> running {};
    for (int k = 0; k < numPlaced; ++k)
    {
        const int slot = placing.slotOf[(size_t) order[(size_t) k]];
        placing.runOrder[(size_t) next++] = slot;
        running[(size_t) slot] = true;
    }
    for (int slot = 0; slot < numSlots; ++slot)
        if (! running[(size_t) slot])
            placing.runOrder[(size_t) next++] = slot;

    return placing;
}

std::uint64_t EffectChain::pack (const Layout& layout) noexcept
{
    std::uint64_t word = 0;
    for (size_t i = 0; i < (size_t) numSlots; ++i)
    {
        word |= (std::uint64_t) layout.placing.slotOf[i] << (i * slotBits);
        word |= (std::uint64_t) layout.placing.runOrder[i] << (runOrderShift + i * slotBits);
        word |= (std::uint64_t) (layout.on[i] ? 1 : 0) << (onShift + i);
    }
    return word;
}

EffectChain::Layout EffectChain::unpack (std::uint64_t word) noexcept
{
    Layout layout;
    for (size_t i = 0; i < (size_t) numSlots; ++i)
    {
        layout.placing.slotOf[i] = (int) ((word >> (i * slotBits)) & slotMask);
        layout.placing.runOrder[i] = (int) ((word >> (runOrderShift + i * slotBits)) & slotMask);
        layout.on[i] = ((word >> (onShift + i)) & 1) != 0;
    }
    return layout;
}

EffectChain::EffectChain()
    : effects { Effect (effectName (EffectType::saturation), 0), Effect (effectName (EffectType::filter), 1),
                Effect (effectName (EffectType::chorus), 2), Effect (effectName (EffectType::flutter), 3),
                Effect (effectName (EffectType::delay), 4), Effect (effectName (EffectType::reverb), 5) }
{
    for (auto& position : positions)
        position.store (-1);

    Layout layout;
    layout.placing = placeEffects (getPositions());
    layoutWord.store (pack (layout));
}

template <typename MakeLayout>
EffectChain::Layout EffectChain::publish (MakeLayout&& makeLayout) noexcept
{
    auto word = layoutWord.load (std::memory_order_acquire);
    Layout layout;
    do
        layout = makeLayout (unpack (word));
    while (! layoutWord.compare_exchange_weak (word, pack (layout) | nextPublishCount (word), std::memory_order_seq_cst,
                                               std::memory_order_acquire));

    showLayoutOnSlots();
    return layout;
}

void EffectChain::showLayoutOnSlots() noexcept
{
    // Shown again if another thread published meanwhile, so the flags end as
    // the last published word says whichever thread writes them last.
    auto word = layoutWord.load (std::memory_order_acquire);
    for (;;)
    {
        const auto layout = unpack (word);
        for (size_t e = 0; e < (size_t) numEffectTypes; ++e)
            effects[e].setActive (layout.on[e]);

        // The flags must be in memory before the word is looked at again:
        // otherwise this thread's stale flags could land after another
        // thread's fresh ones while this look still saw the old word.
        std::atomic_thread_fence (std::memory_order_seq_cst);
        const auto now = layoutWord.load (std::memory_order_seq_cst);
        if (now == word)
            return;
        word = now;
    }
}

void EffectChain::assignEffect (int position, const juce::String& name)
{
    const auto slotPosition = juce::jlimit (0, numSlots - 1, position);
    const auto type = effectTypeForName (name);

    if (type == EffectType::blank)
        return;

    positions[(size_t) type].store (slotPosition);
    publish ([this] (Layout layout)
    {
        layout.placing = placeEffects (getPositions());
        return layout;
    });
}

template <typename ReadPosition, typename ReadSwitch>
void EffectChain::updateEffectOrderFrom (ReadPosition&& positionValue, ReadSwitch&& onSwitchValue)
{
    std::array<int, numSlots> newPositions {};
    publish ([&] (const Layout&)
    {
        // The positions are stored before the word, so that the thread whose
        // word lands last has also stored the positions it read last.
        Layout layout;
        for (size_t i = 0; i < (size_t) numSlots; ++i)
        {
            newPositions[i] = toPosition (positionValue (i), positions[i].load());
            positions[i].store (newPositions[i]);
            layout.on[i] = isOn (onSwitchValue (i));
        }
        layout.placing = placeEffects (newPositions);
        return layout;
    });

    std::array<bool, numSlots> taken {};
    auto distinct = true;

    for (auto position : newPositions)
    {
        distinct = distinct && ! taken[(size_t) position];
        taken[(size_t) position] = true;
    }

    if (distinct && onOrderChanged)
        onOrderChanged();
}

void EffectChain::updateEffectOrder (const std::array<float, numSlots>& positionValues,
                                     const std::array<float, numSlots>& onSwitchValues)
{
    updateEffectOrderFrom ([&] (size_t i) { return positionValues[i]; }, [&] (size_t i) { return onSwitchValues[i]; });
}

void EffectChain::updateEffectOrder (const ValueSources& positionSources, const ValueSources& onSwitchSources)
{
    const auto read = [] (const ValueSources& sources)
    {
        return [&sources] (size_t i) { return sources[i]->load (std::memory_order_acquire); };
    };
    updateEffectOrderFrom (read (positionSources), read (onSwitchSources));
}

void EffectChain::setEffectOn (EffectType effect, float onSwitchValue) noexcept
{
    if (effect == EffectType::blank)
        return;

    const bool on = isOn (onSwitchValue);
    publish ([effect, on] (Layout layout)
    {
        layout.on[(size_t) effect] = on;
        return layout;
    });
}

bool EffectChain::isEffectOn (EffectType effect) const noexcept
{
    return effect != EffectType::blank && currentLayout().on[(size_t) effect];
}

void EffectChain::prefaultForSwitchOn (EffectType effect) const noexcept
{
    if (effect == EffectType::blank)
        return;

    effects[(size_t) effect].prefaultForWriting();
    for (int c = 0; c < dryInput.getNumChannels(); ++c)
        writablepages::prefault (dryInput.getReadPointer (c), (size_t) dryInput.getNumSamples() * sizeof (float));
    for (const auto* levels : { &fadeLevels, &inputFadeLevels })
        writablepages::prefault (levels->data(), levels->size() * sizeof (float));
}

void EffectChain::prefaultForMove() const noexcept
{
    for (int c = 0; c < moveSignals.getNumChannels(); ++c)
        writablepages::prefault (moveSignals.getReadPointer (c), (size_t) moveSignals.getNumSamples() * sizeof (float));
    writablepages::prefault (movePresence.data(), movePresence.size() * sizeof (float));
}

bool EffectChain::prepareToPlay (double sampleRate, int maximumBlockSize, int numChannels)
{
    auto accepted = true;

    for (auto& effect : effects)
        accepted = effect.prepareToPlay (sampleRate, maximumBlockSize, numChannels) && accepted;
    accepted = blankSlot.prepareToPlay (sampleRate, maximumBlockSize, numChannels) && accepted;

    for (auto& effect : effects)
        effect.startFromSettings();

    if (accepted)
    {
        dryInput.setSize (std::max (1, numChannels), std::max (1, maximumBlockSize), false, false, true);
        fadeStep = (float) (1.0 / std::max (1.0, switchFadeSeconds * sampleRate));
        inputFadeStep = (float) (1.0 / std::max (1.0, inputFadeSeconds * sampleRate));
        inputFadeLength = (int) std::ceil (1.0 / inputFadeStep);
        moveLength = (int) std::max (1.0, std::round (reorderFadeSeconds * sampleRate));
        movePresence.assign ((size_t) std::max (1, maximumBlockSize), 1.0f);
        // (written now, so that a move's first blocks write pages already there)
        moveSignals.setSize ((EffectMove::numTaps + 1) * dryInput.getNumChannels(), dryInput.getNumSamples(), false, false, true);
        for (int c = 0; c < moveSignals.getNumChannels(); ++c)
            juce::FloatVectorOperations::clear (moveSignals.getWritePointer (c), moveSignals.getNumSamples());
        fadeLevels.assign ((size_t) std::max (1, maximumBlockSize), 1.0f);
        inputFadeLevels.assign ((size_t) std::max (1, maximumBlockSize), 1.0f);
        for (auto& hold : dryHolds)
            hold.prepare (sampleRate);
        takeSwitchesAtOnce = true;
    }

    return accepted;
}

void EffectChain::startAfresh() noexcept
{
    for (auto& effect : effects)
        effect.reset();
    blankSlot.reset();
    takeSwitchesAtOnce = true;
}

void EffectChain::applySettings (const Layout& layout) noexcept
{
    // A switched-off effect gets nothing once it has faded out: its settings
    // wait in pending until it is switched on again.
    const auto runningEffect = [&] (EffectType effect) -> Effect*
    {
        return isRunning (layout, effect) ? &effects[(size_t) effect] : nullptr;
    };

    auto& fresh = pending.fresh;
    const auto take = [&fresh] (EffectType effect) { return std::exchange (fresh[(size_t) effect], false); };

    if (auto* effect = runningEffect (EffectType::saturation); effect != nullptr && take (EffectType::saturation))
        effect->saturation.setParameters (pending.saturation);
    if (auto* effect = runningEffect (EffectType::reverb); effect != nullptr && take (EffectType::reverb))
        effect->reverb.setParameters (pending.reverb);
    if (auto* effect = runningEffect (EffectType::chorus); effect != nullptr && take (EffectType::chorus))
        effect->chorus.setParameters (pending.chorus);
    if (auto* effect = runningEffect (EffectType::flutter); effect != nullptr && take (EffectType::flutter))
        effect->flutter.setParameters (pending.flutter);
    if (auto* effect = runningEffect (EffectType::delay); effect != nullptr && take (EffectType::delay))
    {
        effect->delay.sync = delaySync.load (std::memory_order_relaxed);
        effect->delay.pingPong = delayPingPong.load (std::memory_order_relaxed);
        effect->delay.setParameters (pending.delay, pending.beatsPerMinute);
    }
    if (auto* effect = runningEffect (EffectType::filter); effect != nullptr && take (EffectType::filter))
        effect->filter.setParameters (pending.filter);
}

void EffectChain::runEffect (EffectType effect, bool on, juce::AudioBuffer<float>& buffer) noexcept
{
    auto& unit = effects[(size_t) effect];
    auto& fade = fades[(size_t) effect];
    const float target = on ? 1.0f : 0.0f;
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    auto& hold = dryHolds[(size_t) effect];
    if (takeSwitchesAtOnce || numChannels > dryInput.getNumChannels() || numSamples > dryInput.getNumSamples()
        || numSamples > (int) fadeLevels.size())
    {
        fade = { target, target, false, 0 };
        hold.stop();
    }

    // Switched on from nothing: under sound its output waits for its own
    // (switched off and on again meanwhile, it waits on), and holds the
    // sound it hears up while its own builds.
    if (on && ! fade.isRunning())
    {
        fade = { 0.0f, 0.0f, ! (Effect::peakOf (buffer) < Effect::silenceLevel), 0 };
        if (fade.waiting && unit.missingDryShare (effect) > 0.0f)
            hold.start();
        else
            hold.stop();
    }

    if (fade.input == target && fade.output == target && ! hold.isHolding())
    {
        unit.process (buffer, effect, on);
        return;
    }

    // The effect keeps running while it fades out, so its own sound (a tail
    // included) goes down with it rather than stopping. It hears its input
    // faded as its output is (more slowly while its output waits): what it
    // writes into its lines begins and ends with a fade, so no echo replays
    // a step later.
    const auto ramp = [] (float level, float step, float* levels, int count)
    {
        for (int i = 0; i < count; ++i)
            levels[i] = level = juce::jlimit (0.0f, 1.0f, level + step);
        return level;
    };
    const auto inputStep = on ? (fade.waiting ? inputFadeStep : fadeStep) : -fadeStep;
    fade.input = ramp (fade.input, inputStep, inputFadeLevels.data(), numSamples);

    for (int c = 0; c < numChannels; ++c)
    {
        dryInput.copyFrom (c, 0, buffer, c, 0, numSamples);
        juce::FloatVectorOperations::multiply (buffer.getWritePointer (c), inputFadeLevels.data(), numSamples);
    }
    unit.process (buffer, effect, true);

    // (asked after the block: the first block an effect runs takes its
    // settings, its delays among them, at once)
    const auto heardAt = (juce::int64) unit.samplesUntilHeard (effect) + inputFadeLength;
    hold.apply (buffer, dryInput, numSamples, unit.missingDryShare (effect), holdAtMostTimesHeard * heardAt);

    int from = 0;
    if (fade.waiting)
    {
        from = (int) juce::jlimit ((juce::int64) 0, (juce::int64) numSamples, heardAt - fade.samplesRun);
        fade.waiting = from == numSamples;
        std::fill (fadeLevels.begin(), fadeLevels.begin() + from, 0.0f);
    }
    fade.samplesRun += numSamples;
    if (from < numSamples)
        fade.output = ramp (fade.output, on ? fadeStep : -fadeStep, fadeLevels.data() + from, numSamples - from);

    // The output's share is an S-curve of the crossfade's progress (3p² −
    // 2p³): steepest half way, where two signals out of phase cancel, so the
    // dip they leave passes in a third of the crossfade rather than a half;
    // exactly 0 and 1 at its ends.
    for (int i = from; i < numSamples; ++i)
    {
        const auto progress = fadeLevels[(size_t) i];
        fadeLevels[(size_t) i] = progress * progress * (3.0f - 2.0f * progress);
    }

    if (! fade.isRunning())
        hold.stop();

    for (int c = 0; c < numChannels; ++c)
    {
        // Exactly the effect's output once faded in, exactly the input once out.
        auto* out = buffer.getWritePointer (c);
        const auto* dry = dryInput.getReadPointer (c);
        for (int i = 0; i < numSamples; ++i)
            out[i] = out[i] * fadeLevels[(size_t) i] + dry[i] * (1.0f - fadeLevels[(size_t) i]);
    }
}

void EffectChain::settleSilentReverb (const Layout& layout) noexcept
{
    // The reverb's first block is silent and a clear silences a block. While
    // it is off and faded out it plays nothing either way, so both are spent
    // then: switched on later, it fades into its sound and not into a block
    // of silence that drops the dry signal too.
    if (isRunning (layout, EffectType::reverb))
        return;

    auto& reverb = effects[(size_t) EffectType::reverb].reverb;
    reverb.takeClearRequest();
    if (! reverbHasRun && reverb.isPrepared() && dryInput.getNumSamples() > 0)
    {
        juce::AudioBuffer<float> oneSample (dryInput.getArrayOfWritePointers(), dryInput.getNumChannels(), 0, 1);
        oneSample.clear();
        reverb.process (oneSample);
        reverbHasRun = true;
    }
}

EffectChain::RunningOrder EffectChain::runningOrderOf (const Placing& placing) noexcept
{
    RunningOrder order {};
    for (size_t k = 0; k < order.size(); ++k)
        order[k] = effectOn (placing, placing.runOrder[k]);
    return order;
}

bool EffectChain::soundAlike (const RunningOrder& a, const RunningOrder& b, const Layout& layout) const noexcept
{
    const auto sounding = [&] (EffectType effect) { return isRunning (layout, effect); };

    size_t i = 0, j = 0;
    for (;;)
    {
        while (i < a.size() && ! sounding (a[i]))
            ++i;
        while (j < b.size() && ! sounding (b[j]))
            ++j;
        if (i == a.size() || j == b.size())
            return i == a.size() && j == b.size();
        if (a[i++] != b[j++])
            return false;
    }
}

void EffectChain::runOrder (juce::AudioBuffer<float>& buffer, const Layout& layout) noexcept
{
    for (const auto effect : running)
        if (effect != EffectType::blank)
        {
            runEffect (effect, layout.on[(size_t) effect], buffer);
            reverbHasRun = reverbHasRun || effect == EffectType::reverb;
        }
}

void EffectChain::runMoveHalf (juce::AudioBuffer<float>& buffer, const Layout& layout, int half, const float* presence) noexcept
{
    const int numChannels = buffer.getNumChannels(), numSamples = buffer.getNumSamples();
    const auto keepTap = [&] (int tap)
    {
        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::copy (moveSignal (tap, c), buffer.getReadPointer (c), numSamples);
    };

    if (move.tapsInput (half))
        keepTap (0);
    for (const auto& stage : move.stagesOf (half))
    {
        if (stage.effect == EffectType::blank)
            continue;
        const bool on = layout.on[(size_t) stage.effect];
        if (stage.stays)
        {
            runEffect (stage.effect, on, buffer);
            if (stage.tapAfter >= 0)
                keepTap (stage.tapAfter);
        }
        // (an effect off and faded out passes its input: out of the sound or in)
        else if (isRunning (layout, stage.effect))
        {
            runMovedEffect (stage, on, buffer, presence);
        }
        reverbHasRun = reverbHasRun || stage.effect == EffectType::reverb;
    }
}

void EffectChain::runMovedEffect (const EffectMove::Stage& stage, bool on, juce::AudioBuffer<float>& buffer,
                                  const float* presence) noexcept
{
    const int numChannels = buffer.getNumChannels(), numSamples = buffer.getNumSamples();
    for (int c = 0; c < numChannels; ++c)
    {
        juce::FloatVectorOperations::copy (moveSignal (moveDry, c), buffer.getReadPointer (c), numSamples);

        // Its input drawn to or from the tap as far as it is out of the sound.
        if (stage.blendTap >= 0)
        {
            auto* in = buffer.getWritePointer (c);
            const auto* tap = moveSignal (stage.blendTap, c);
            for (int i = 0; i < numSamples; ++i)
                in[i] += (1.0f - presence[i]) * (tap[i] - in[i]);
        }
    }

    runEffect (stage.effect, on, buffer);

    // Its output crossfaded with its place's signal.
    for (int c = 0; c < numChannels; ++c)
    {
        auto* out = buffer.getWritePointer (c);
        const auto* dry = moveSignal (moveDry, c);
        for (int i = 0; i < numSamples; ++i)
            out[i] = dry[i] + presence[i] * (out[i] - dry[i]);
    }
}

void EffectChain::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const juce::ScopedNoDenormals noDenormals;

    // A block of no samples (hosts hand over parameter changes with them)
    // moves nothing on: the settings wait for the next block that plays.
    if (! isOrderReady() || buffer.getNumSamples() == 0)
        return;

    const auto layout = currentLayout();
    applySettings (layout);
    settleSilentReverb (layout);

    // An effect that is off and faded out starts afresh when it is switched on.
    for (size_t e = 0; e < (size_t) numEffectTypes; ++e)
        if (! isRunning (layout, (EffectType) e))
            effects[e].startFromSettings();

    const auto wanted = runningOrderOf (layout.placing);
    const int numSamples = buffer.getNumSamples();
    const bool fitsBuffers = numSamples <= (int) movePresence.size() && buffer.getNumChannels() <= dryInput.getNumChannels();
    if (takeSwitchesAtOnce || ! fitsBuffers)
    {
        running = wanted;
        moving = false;
    }

    for (int start = 0; start < numSamples;)
    {
        if (! moving)
        {
            if (running != wanted && soundAlike (running, wanted, layout))
                running = wanted;
            if (running == wanted)
            {
                juce::AudioBuffer<float> rest (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, numSamples - start);
                runOrder (rest, layout);
                break;
            }

            std::array<bool, numEffectTypes> sounding {};
            for (size_t e = 0; e < sounding.size(); ++e)
                sounding[e] = isRunning (layout, (EffectType) e);
            move.plan (running, wanted, sounding);
            moveTarget = wanted;
            moving = true;
            moveStep = 0;
        }

        // The moved effects' presence up to the end of this half: out of the
        // sound at the turn, S-shaped (3p² − 2p³) on either side of it.
        const int half = moveStep < moveLength ? 0 : 1;
        const int length = std::min (numSamples - start, (half + 1) * moveLength - moveStep);
        for (int i = 0; i < length; ++i)
        {
            const auto p = (float) (moveStep + i + 1 - half * moveLength) / (float) moveLength;
            const auto in = p * p * (3.0f - 2.0f * p);
            movePresence[(size_t) i] = half == 0 ? 1.0f - in : in;
        }

        juce::AudioBuffer<float> part (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        runMoveHalf (part, layout, half, movePresence.data());
        start += length;
        moveStep += length;
        if (moveStep >= 2 * moveLength)
        {
            running = moveTarget;
            moving = false;
        }
    }

    takeSwitchesAtOnce = false;
}

void EffectChain::updateSaturation (const SaturationModule::Settings& settings) noexcept
{
    pending.saturation = settings;
    pending.fresh[(size_t) EffectType::saturation] = true;
}

void EffectChain::updateReverb (const ReverbModule::Settings& settings) noexcept
{
    pending.reverb = settings;
    pending.fresh[(size_t) EffectType::reverb] = true;
}

void EffectChain::updateChorus (const ChorusModule::Settings& settings) noexcept
{
    pending.chorus = settings;
    pending.fresh[(size_t) EffectType::chorus] = true;
}

void EffectChain::updateFlutter (const FlutterModule::Settings& settings) noexcept
{
    pending.flutter = settings;
    pending.fresh[(size_t) EffectType::flutter] = true;
}

void EffectChain::updateFilter (const EffectFilterModule::Settings& settings) noexcept
{
    pending.filter = settings;
    pending.fresh[(size_t) EffectType::filter] = true;
}

void EffectChain::updateDelay (const DelayModule::Settings& settings, double beatsPerMinute) noexcept
{
    pending.delay = settings;
    pending.beatsPerMinute = beatsPerMinute;
    pending.fresh[(size_t) EffectType::delay] = true;
}

void EffectChain::setDelaySync (float value) noexcept
{
    delaySync.store (value != 0.0f, std::memory_order_relaxed);
}

void EffectChain::setDelayPingPong (float value) noexcept
{
    delayPingPong.store (std::isfinite (value) && std::trunc (value) == 1.0f, std::memory_order_relaxed);
}

void EffectChain::setReverbDecay (float value) noexcept
{
    effects[(size_t) EffectType::reverb].reverb.setDecay (value);
}

void EffectChain::beginSettingsHandOver() noexcept
{
    // An effect that sounds glides into the loaded settings, as into a change
    // by automation: a jump of its read positions would click.
    if (startRequested.exchange (false, std::memory_order_acquire))
        for (size_t e = 0; e < effects.size(); ++e)
            if (effects[e].isSilent ((EffectType) e))
                effects[e].startFromSettings();
}

void EffectChain::requestReverbClear() noexcept
{
    effects[(size_t) EffectType::reverb].reverb.requestClear();
}

Effect& EffectChain::getSlot (int position) noexcept
{
    const auto effect = effectOn (currentLayout().placing, juce::jlimit (0, numSlots - 1, position));
    return effect == EffectType::blank ? blankSlot : effects[(size_t) effect];
}

Effect& EffectChain::getSlotOf (EffectType effect) noexcept
{
    return effect == EffectType::blank ? blankSlot : effects[(size_t) effect];
}

int EffectChain::getPosition (EffectType effect) const noexcept
{
    if (effect == EffectType::blank)
        return -1;

    return positions[(size_t) effect].load (std::memory_order_relaxed);
}

std::array<int, EffectChain::numSlots> EffectChain::getPositions() const noexcept
{
    std::array<int, numSlots> result {};

    for (size_t i = 0; i < (size_t) numSlots; ++i)
        result[i] = positions[i].load (std::memory_order_relaxed);

    return result;
}

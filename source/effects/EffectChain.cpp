#include "effects/EffectChain.h"

#include "effects/WritablePages.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <utility>

namespace
{
    // Writes every page of the stack to the given depth below the caller's
    // frame. The effects' deepest frames (the reverb's stretch buffers) lie
    // tens of kilobytes down; a page first written there while the audio
    // thread plays costs a page fault, and an effect switched on or moved
    // takes them all in one block.
    [[gnu::noinline]] void writeStackPages() noexcept
    {
        constexpr size_t depth = 96 * 1024, page = 4096;
        volatile unsigned char frame[depth];
        for (size_t i = 0; i < depth; i += page)
            frame[i] = 0;
    }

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

    // Then whether the positions are distinct.
    constexpr int distinctShift = onShift + EffectChain::numSlots;

    // The word's remaining bits count the publishes. An order update reads
    // the switch parameters, which are not in the word: without the count, a
    // switch turned on and off again while it read them would leave the word
    // as it found it, and its stale reading would be published over the
    // later switch.
    constexpr int publishCountShift = distinctShift + 1;

    std::uint64_t nextPublishCount (std::uint64_t word) noexcept
    {
        return ((word >> publishCountShift) + 1) << publishCountShift;
    }

    // Whether no two effects placed (at 0 or above) share a position.
    bool distinctPositions (const std::array<int, EffectChain::numSlots>& positions) noexcept
    {
        std::array<bool, EffectChain::numSlots> taken {};
        for (const auto position : positions)
        {
            if (position < 0 || position >= EffectChain::numSlots)
                continue;
            if (taken[(size_t) position])
                return false;
            taken[(size_t) position] = true;
        }
        return true;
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
    word |= (std::uint64_t) (layout.distinct ? 1 : 0) << distinctShift;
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
    layout.distinct = ((word >> distinctShift) & 1) != 0;
    return layout;
}

EffectChain::EffectChain()
    : pairs { EffectPair (EffectType::saturation), EffectPair (EffectType::filter), EffectPair (EffectType::chorus),
              EffectPair (EffectType::flutter), EffectPair (EffectType::delay), EffectPair (EffectType::reverb) }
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
            for (int k = 0; k < 2; ++k)
                pairs[e].slot (k).setActive (layout.on[e]);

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
        layout.distinct = distinctPositions (getPositions());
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
        layout.distinct = distinctPositions (newPositions);
        return layout;
    });

    if (distinctPositions (newPositions) && onOrderChanged)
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

    // (either slot may be the one it runs on; the chain's own state of the
    // switch, written at the switch-on, may lie on a page no block writes)
    writablepages::prefault (this, sizeof (*this));
    for (int k = 0; k < 2; ++k)
        pairs[(size_t) effect].slot (k).prefaultForWriting();
    for (int c = 0; c < dryInput.getNumChannels(); ++c)
        writablepages::prefault (dryInput.getReadPointer (c), (size_t) dryInput.getNumSamples() * sizeof (float));
    for (const auto* levels : { &fadeLevels, &inputFadeLevels })
        writablepages::prefault (levels->data(), levels->size() * sizeof (float));
}

void EffectChain::prefaultForMove() const noexcept
{
    writablepages::prefault (this, sizeof (*this));
    for (auto& pair : pairs)
        for (int k = 0; k < 2; ++k)
            pair.slot (k).prefaultForWriting();
    for (int c = 0; c < stageDry.getNumChannels(); ++c)
        writablepages::prefault (stageDry.getReadPointer (c), (size_t) stageDry.getNumSamples() * sizeof (float));
    for (const auto& ringOut : ringOuts)
        ringOut.prefaultForWriting();
}

bool EffectChain::prepareToPlay (double sampleRate, int maximumBlockSize, int numChannels)
{
    auto accepted = true;

    for (auto& pair : pairs)
        accepted = pair.prepareToPlay (sampleRate, maximumBlockSize, numChannels) && accepted;
    accepted = blankSlot.prepareToPlay (sampleRate, maximumBlockSize, numChannels) && accepted;

    for (auto& pair : pairs)
        for (int k = 0; k < 2; ++k)
            pair.slot (k).startFromSettings();

    if (accepted)
    {
        dryInput.setSize (std::max (1, numChannels), std::max (1, maximumBlockSize), false, false, true);
        fadeStep = (float) (1.0 / std::max (1.0, switchFadeSeconds * sampleRate));
        inputFadeStep = (float) (1.0 / std::max (1.0, inputFadeSeconds * sampleRate));
        inputFadeLength = (int) std::ceil (1.0 / inputFadeStep);
        const auto samplesOf = [sampleRate] (double seconds) { return (int) std::max (1.0, std::round (seconds * sampleRate)); };
        collidingOrderLength = samplesOf (collidingOrderSeconds);
        ringOutFadeLength = samplesOf (ringOutFadeSeconds);
        startFadeLength = samplesOf (startFadeSeconds);
        recentMoveLength = samplesOf (recentMoveSeconds);
        // (written now, so that a move's first blocks write pages already there)
        stageDry.setSize (dryInput.getNumChannels(), dryInput.getNumSamples(), false, false, true);
        stageDry.clear();
        for (auto& ringOut : ringOuts)
            ringOut.prepare (sampleRate, dryInput.getNumChannels(), dryInput.getNumSamples());
        fadeLevels.assign ((size_t) std::max (1, maximumBlockSize), 1.0f);
        inputFadeLevels.assign ((size_t) std::max (1, maximumBlockSize), 1.0f);
        for (auto& hold : dryHolds)
            hold.prepare (sampleRate);
        takeSwitchesAtOnce = true;

        // Lines sized but never written are mapped only as the audio thread
        // first writes them (a second slot's, at its first move): mapped now.
        prefaultForMove();
    }

    return accepted;
}

void EffectChain::startAfresh() noexcept
{
    for (auto& pair : pairs)
        pair.reset();
    blankSlot.reset();
    for (auto& ringOut : ringOuts)
        ringOut.stop();
    reverbRestartAsked.store (false);
    takeSwitchesAtOnce = true;
}

void EffectChain::applySettings() noexcept
{
    // A switched-off effect gets nothing once it has faded out: its settings
    // wait in pending until it is switched on again. A ring-out's slot of a
    // running effect follows its settings as the chain's own does.
    for (size_t e = 0; e < pairs.size(); ++e)
    {
        const auto effect = (EffectType) e;
        if (! isRunning (effect) || ! std::exchange (pending.fresh[e], false))
            continue;
        applySettingsTo (effect, pairs[e].live());
        if (pairs[e].secondRings())
            applySettingsTo (effect, pairs[e].second());
    }
}

void EffectChain::applySettingsTo (EffectType effect, Effect& slot) noexcept
{
    switch (effect)
    {
        case EffectType::saturation: slot.saturation.setParameters (pending.saturation); break;
        case EffectType::reverb:     slot.reverb.setParameters (pending.reverb); break;
        case EffectType::chorus:     slot.chorus.setParameters (pending.chorus); break;
        case EffectType::flutter:    slot.flutter.setParameters (pending.flutter); break;
        case EffectType::delay:
            slot.delay.sync = delaySync.load (std::memory_order_relaxed);
            slot.delay.pingPong = delayPingPong.load (std::memory_order_relaxed);
            slot.delay.setParameters (pending.delay, pending.beatsPerMinute);
            break;
        case EffectType::filter:     slot.filter.setParameters (pending.filter); break;
        case EffectType::blank:      break;
    }
}

void EffectChain::runEffect (EffectType effect, bool on, juce::AudioBuffer<float>& buffer) noexcept
{
    auto& unit = pairs[(size_t) effect].live();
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


EffectChain::RunningOrder EffectChain::runningOrderOf (const Placing& placing) noexcept
{
    RunningOrder order {};
    for (size_t k = 0; k < order.size(); ++k)
        order[k] = effectOn (placing, placing.runOrder[k]);
    return order;
}

bool EffectChain::soundAlike (const RunningOrder& a, const RunningOrder& b) const noexcept
{
    std::array<bool, numEffectTypes> sounding {};
    for (size_t e = 0; e < sounding.size(); ++e)
        sounding[e] = isRunning ((EffectType) e);
    return EffectMove::between (a, b, sounding).count == 0;
}

void EffectChain::followSwitches (const Layout& layout) noexcept
{
    for (size_t e = 0; e < pairs.size(); ++e)
    {
        auto& pair = pairs[e];
        auto& fade = fades[e];
        const bool wasRunning = fade.isRunning();
        switchedOn[e] = layout.on[e];

        // Off and faded out: it forgets what it heard, and starts afresh when
        // it is switched on. Switched on from there, it runs on a slot that
        // holds nothing, or waits for one.
        if (! wasRunning)
        {
            if (layout.on[e] && ! takeSwitchesAtOnce && ! pair.makeLiveEmpty())
                switchedOn[e] = false;
            if (! switchedOn[e])
            {
                pair.live().startFromSettings();
                pair.clearLive();
            }
        }
    }
}

void EffectChain::restartReverb() noexcept
{
    constexpr auto reverb = EffectType::reverb;
    auto& pair = pairs[(size_t) reverb];
    auto& live = pair.live();

    // Off and faded out it forgets anyway; silent, it only forgets what lies
    // under its silence.
    if (! isRunning (reverb) || live.holdsNothing() || live.isSilent (reverb))
    {
        if (isRunning (reverb))
            live.beginClearing();
        reverbRestartAsked.store (false, std::memory_order_relaxed);
        return;
    }

    // Its second slot still rings a move out: that fades out first, and the
    // fresh start follows once the slot is free.
    if (! pair.canLendLive())
    {
        for (auto& ringOut : ringOuts)
            if (ringOut.isActive() && ringOut.holds (reverb))
                ringOut.fadeOut (startFadeLength);
        return;
    }

    const auto& fade = fades[(size_t) reverb];
    const EffectRingOut::Stage stage { reverb, &pair.lendLive(), fade.waiting ? 0.0f : fade.output };
    auto next = EffectType::blank;
    for (size_t k = 0; k + 1 < running.size(); ++k)
        if (running[k] == reverb)
            next = running[k + 1];

    auto& ringOut = freeRingOut();
    ringOut.start (&stage, 1, EffectType::blank, next, ++ringOutsStarted, nullptr, samplesPlayed);
    ringOut.fadeOut (startFadeLength);
    reverbRestartAsked.store (false, std::memory_order_relaxed);
}

void EffectChain::followOrder (const Layout& layout) noexcept
{
    const auto wanted = runningOrderOf (layout.placing);
    if (wanted != lastWanted)
    {
        lastWanted = wanted;
        wantedFor = 0;
    }

    if (running == wanted)
        return;

    if (takeSwitchesAtOnce || soundAlike (running, wanted))
    {
        running = wanted;
        return;
    }

    // (a reorder written one position at a time passes through colliding
    // positions: only the order it ends in moves the sound)
    if (layout.distinct || wantedFor >= collidingOrderLength)
        moveTo (wanted);
}

void EffectChain::moveTo (const RunningOrder& wanted) noexcept
{
    std::array<bool, numEffectTypes> sounding {};
    for (size_t e = 0; e < sounding.size(); ++e)
        sounding[e] = isRunning ((EffectType) e);
    const auto move = EffectMove::between (running, wanted, sounding);

    // A ring-out still hearing its input joins the signal where this move
    // may change it: the move waits the few milliseconds until it is through.
    for (const auto& ringOut : ringOuts)
        if (ringOut.isActive() && ringOut.hearsInput())
            return;

    // Moved back to the order a ring-out plays: its slots take over again.
    EffectRingOut* partner = nullptr;
    for (auto& ringOut : ringOuts)
        if (ringOut.ringsOutOrder (move.newStages.data(), move.count, move.joinsBefore))
            partner = &ringOut;

    // The ring-outs that hold a slot the move needs, or join the signal
    // inside the moved range.
    const auto inTheWay = [&move] (const EffectRingOut& ringOut)
    {
        bool blocks = move.moves (ringOut.getJoin()) && ringOut.getJoin() != move.oldStages[0];
        for (int k = 0; k < move.count; ++k)
            blocks = blocks || ringOut.holds (move.oldStages[(size_t) k]);
        return blocks;
    };
    bool blocked = false;
    for (auto& ringOut : ringOuts)
        blocked = blocked || (ringOut.isActive() && &ringOut != partner && inTheWay (ringOut));

    // Moved on again soon after a move (a second order written while the
    // first is under way, an effect dragged on past the next): the tails
    // the last move left ringing hold the sound of the order before it,
    // which the live effects have heard only a moment of. That order takes
    // its slots back, and what the live ones heard since fades out; the
    // new order follows from there.
    if (blocked && partner == nullptr)
    {
        EffectRingOut* latest = nullptr;
        for (auto& ringOut : ringOuts)
            if (ringOut.isActive() && (latest == nullptr || ringOut.getSerial() > latest->getSerial()))
                latest = &ringOut;
        if (latest != nullptr && latest->getReturnOrder() != nullptr && samplesPlayed - latest->getStartSample() < recentMoveLength)
        {
            const auto back = *latest->getReturnOrder();
            const auto moveBack = EffectMove::between (running, back, sounding);
            if (latest->ringsOutOrder (moveBack.newStages.data(), moveBack.count, moveBack.joinsBefore) && startMove (back, moveBack, latest))
            {
                latest->fadeOut (ringOutFadeLength);
                return;
            }
        }
    }

    // Otherwise what stands in the way fades out first.
    for (auto& ringOut : ringOuts)
        if (ringOut.isActive() && &ringOut != partner && inTheWay (ringOut))
            ringOut.fadeOut (ringOutFadeLength);
    if (! blocked)
        startMove (wanted, move, partner);
}

bool EffectChain::startMove (const RunningOrder& wanted, const EffectMove& move, EffectRingOut* partner) noexcept
{
    // Another ring-out in the way waits for its own fade first.
    for (auto& ringOut : ringOuts)
    {
        if (! ringOut.isActive() || &ringOut == partner)
            continue;
        bool blocks = move.moves (ringOut.getJoin()) && ringOut.getJoin() != move.oldStages[0];
        for (int k = 0; k < move.count; ++k)
            blocks = blocks || ringOut.holds (move.oldStages[(size_t) k]);
        if (blocks)
            return false;
    }
    if (partner == nullptr)
        for (int k = 0; k < move.count; ++k)
            if (! pairs[(size_t) move.oldStages[(size_t) k]].canLendLive())
                return false;

    // What joined the signal where the moved range began now joins it where
    // the new range begins, handed over with the rest of the signal there.
    for (auto& ringOut : ringOuts)
        if (ringOut.isActive() && &ringOut != partner && ringOut.getJoin() == move.oldStages[0])
            ringOut.joinBefore (move.newStages[0]);

    std::array<EffectRingOut::Stage, numEffectTypes> stages {};
    for (int k = 0; k < move.count; ++k)
    {
        const auto effect = move.oldStages[(size_t) k];
        auto& pair = pairs[(size_t) effect];
        auto& fade = fades[(size_t) effect];
        auto& ringing = partner != nullptr ? pair.swapWithRingOut() : pair.lendLive();
        stages[(size_t) k] = { effect, &ringing, fade.waiting ? 0.0f : fade.output };

        // A slot that starts from empty lines while the effect's switch fades
        // it in hears its input faded in from nothing again, so its lines
        // begin without a step.
        if (partner == nullptr && (fade.waiting || (switchedOn[(size_t) effect] && fade.input < 1.0f)))
        {
            fade.input = 0.0f;
            fade.samplesRun = 0;
        }
    }

    auto& ringOut = partner != nullptr ? *partner : freeRingOut();
    ringOut.start (stages.data(), move.count, move.newStages[0], move.joinsBefore, ++ringOutsStarted, &running, samplesPlayed);
    running = wanted;
    return true;
}

EffectRingOut& EffectChain::freeRingOut() noexcept
{
    for (auto& ringOut : ringOuts)
        if (! ringOut.isActive())
            return ringOut;

    // (each ring-out holds a second slot no other holds, and the one to
    // start takes one no ring-out holds: one is always free)
    jassertfalse;
    return ringOuts.back();
}

template <typename Visit>
void EffectChain::forEachRingOutByAge (Visit&& visit) noexcept
{
    std::uint64_t after = 0;
    for (;;)
    {
        EffectRingOut* next = nullptr;
        for (auto& ringOut : ringOuts)
            if (ringOut.isActive() && ringOut.getSerial() > after && (next == nullptr || ringOut.getSerial() < next->getSerial()))
                next = &ringOut;
        if (next == nullptr)
            return;
        after = next->getSerial();
        visit (*next);
    }
}

void EffectChain::runRingOut (EffectRingOut& ringOut) noexcept
{
    const auto letGo = ringOut.run (switchedOn, fadeStep, stageDry);
    for (size_t e = 0; e < pairs.size(); ++e)
        if (((letGo >> e) & 1u) != 0)
            pairs[e].endRingOut();
}

void EffectChain::meetRingOuts (EffectType before, juce::AudioBuffer<float>& buffer) noexcept
{
    // What rings out joins the signal first, so that a ring-out that hears
    // the signal here hears it too.
    forEachRingOutByAge ([&] (EffectRingOut& ringOut)
    {
        if (ringOut.getJoin() == before && ringOut.hasRun())
            ringOut.addInto (buffer);
    });
    if (before == EffectType::blank)
        return;
    forEachRingOutByAge ([&] (EffectRingOut& ringOut)
    {
        if (ringOut.getTap() == before && ! ringOut.hasRun())
        {
            ringOut.hearInput (buffer);
            runRingOut (ringOut);
        }
    });
}

void EffectChain::runOrder (juce::AudioBuffer<float>& buffer) noexcept
{
    // The ring-outs that hear nothing this block first, the oldest first.
    forEachRingOutByAge ([&] (EffectRingOut& ringOut)
    {
        if (! ringOut.hearsInput())
        {
            ringOut.hearSilence (buffer.getNumChannels(), buffer.getNumSamples());
            runRingOut (ringOut);
        }
    });

    for (const auto effect : running)
    {
        if (effect == EffectType::blank)
            continue;
        meetRingOuts (effect, buffer);
        runEffect (effect, switchedOn[(size_t) effect], buffer);
    }
    meetRingOuts (EffectType::blank, buffer);
}

void EffectChain::endBlock (int numSamples) noexcept
{
    for (auto& ringOut : ringOuts)
    {
        if (! ringOut.isActive())
            continue;
        if (ringOut.isOver())
        {
            for (int k = 0; k < ringOut.getCount(); ++k)
                if (const auto& stage = ringOut.stage (k); stage.slot != nullptr)
                    pairs[(size_t) stage.effect].endRingOut();
            ringOut.stop();
        }
        ringOut.endBlock();
    }

    auto budget = clearSamplesPerSample * numSamples;
    for (auto& pair : pairs)
        budget -= pair.clearSome (budget);
}

void EffectChain::processBlock (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto layout = currentLayout();
    followSwitches (layout);
    applySettings();
    if (reverbRestartAsked.load (std::memory_order_relaxed))
        restartReverb();
    followOrder (layout);

    runOrder (buffer);
    endBlock (buffer.getNumSamples());
    wantedFor += buffer.getNumSamples();
    samplesPlayed += buffer.getNumSamples();
    takeSwitchesAtOnce = false;
}

void EffectChain::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const juce::ScopedNoDenormals noDenormals;

    // A block of no samples (hosts hand over parameter changes with them)
    // moves nothing on: the settings wait for the next block that plays.
    if (! isOrderReady() || buffer.getNumSamples() == 0)
        return;

    // The first block a thread plays makes the stack the effects run on
    // writable ahead of them, so switching one on costs no page fault later.
    if (const auto thread = std::this_thread::get_id(); thread != stackWrittenFor)
    {
        writeStackPages();
        stackWrittenFor = thread;
    }

    // A block longer than prepared runs whole while nothing rings out or
    // moves (an effect's settings step once per block), else in parts as
    // long as prepared, which the ring-outs' buffers hold.
    const int numSamples = buffer.getNumSamples(), part = dryInput.getNumSamples();
    const bool fits = numSamples <= part && buffer.getNumChannels() <= dryInput.getNumChannels();
    const bool ringing = ringOutsPlaying() > 0 || reverbRestartAsked.load (std::memory_order_relaxed)
                      || running != runningOrderOf (currentLayout().placing);
    if (fits || ! ringing || buffer.getNumChannels() > dryInput.getNumChannels())
    {
        processBlock (buffer);
        return;
    }

    for (int start = 0; start < numSamples; start += part)
    {
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                        std::min (part, numSamples - start));
        processBlock (piece);
    }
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
    for (int k = 0; k < 2; ++k)
        pairs[(size_t) EffectType::reverb].slot (k).reverb.setDecay (value);
}

void EffectChain::beginSettingsHandOver() noexcept
{
    // An effect that sounds glides into the loaded settings, as into a change
    // by automation: a jump of its read positions would click.
    if (startRequested.exchange (false, std::memory_order_acquire))
        for (size_t e = 0; e < pairs.size(); ++e)
            if (pairs[e].live().isSilent ((EffectType) e))
                pairs[e].live().startFromSettings();
}

void EffectChain::requestReverbClear() noexcept
{
    reverbRestartAsked.store (true, std::memory_order_relaxed);
}

Effect& EffectChain::getSlot (int position) noexcept
{
    const auto effect = effectOn (currentLayout().placing, juce::jlimit (0, numSlots - 1, position));
    return effect == EffectType::blank ? blankSlot : pairs[(size_t) effect].live();
}

Effect& EffectChain::getSlotOf (EffectType effect) noexcept
{
    return effect == EffectType::blank ? blankSlot : pairs[(size_t) effect].live();
}

int EffectChain::ringOutsPlaying() const noexcept
{
    int playing = 0;
    for (const auto& ringOut : ringOuts)
        playing += ringOut.isActive() ? 1 : 0;
    return playing;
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

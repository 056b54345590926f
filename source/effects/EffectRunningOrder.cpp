#include "effects/EffectRunningOrder.h"

#include "effects/WritablePages.h"

#include <algorithm>
#include <cmath>

EffectRunningOrder::EffectRunningOrder (std::array<EffectPair, numEffectTypes>& pairsToRun, EffectSwitches& switchesToRunThrough)
    : pairs (pairsToRun), switches (switchesToRunThrough)
{
}

void EffectRunningOrder::prepare (double sampleRate, int numChannels, int maximumBlockSize)
{
    const auto samplesOf = [sampleRate] (double seconds) { return (int) std::max (1.0, std::round (seconds * sampleRate)); };
    collidingOrderLength = samplesOf (collidingOrderSeconds);
    letGoLength = samplesOf (letGoSeconds);
    startFadeLength = samplesOf (startFadeSeconds);
    heldSoundLength = samplesOf (heldSoundSeconds);
    restartWaits = false;
    // (written now, so that a move's first blocks write pages already there)
    stageDry.setSize (numChannels, maximumBlockSize, false, false, true);
    stageDry.clear();
    for (auto& ringOut : ringOuts)
        ringOut.prepare (sampleRate, numChannels, maximumBlockSize);
}

void EffectRunningOrder::stopRingOuts() noexcept
{
    for (auto& ringOut : ringOuts)
        ringOut.stop();
    restartWaits = false;
}

void EffectRunningOrder::prefaultForWriting() const noexcept
{
    for (int c = 0; c < stageDry.getNumChannels(); ++c)
        writablepages::prefault (stageDry.getReadPointer (c), (size_t) stageDry.getNumSamples() * sizeof (float));
    for (const auto& ringOut : ringOuts)
        ringOut.prefaultForWriting();
}

bool EffectRunningOrder::soundAlike (const Order& a, const Order& b) const noexcept
{
    return EffectMove::between (a, b, switches.sounding()).count == 0;
}

bool EffectRunningOrder::restartReverb() noexcept
{
    constexpr auto reverb = EffectType::reverb;
    auto& pair = pairs[(size_t) reverb];
    auto& live = pair.live();
    // (its lines hold nothing here: the modulation's jump is not heard)
    const auto startAsPrepared = [] (Effect& slot)
    {
        slot.reverb.restartModulation();
        slot.startFromSettings();
    };

    // Off and faded out it forgets anyway.
    if (! switches.isRunning (reverb))
    {
        startAsPrepared (live);
        restartWaits = false;
        return true;
    }

    // A sound held across the start goes on as it plays (decided at the
    // start itself, not where it waits for a slot).
    if (! restartWaits && live.samplesSinceInputSounded (reverb) < heldSoundLength)
        return true;

    // Silent, it only forgets what lies under its silence.
    if (live.holdsNothing() || live.isSilent (reverb))
    {
        live.beginClearing();
        startAsPrepared (live);
        restartWaits = false;
        return true;
    }

    // Its spares still ring moves out: the reverb's stage in the ring-out
    // whose loss takes least fades out first, and the fresh start follows
    // once its slot is free. The rest of that ring-out rings on: the moved
    // effects' tails fill the gap until the new order's lines deliver (the
    // flutter, fully wet, plays exact silence until then), and faded with it
    // they left a hole.
    if (! makeRoomFor (reverb, startFadeLength))
    {
        restartWaits = true;
        return false;
    }

    const EffectRingOut::Stage stage { reverb, &pair.lendLive(), switches.presenceOf (reverb) };
    startAsPrepared (pair.live());
    auto next = EffectType::blank;
    for (size_t k = 0; k + 1 < running.size(); ++k)
        if (running[k] == reverb)
            next = running[k + 1];

    auto& ringOut = freeRingOut();
    ringOut.start (&stage, 1, EffectType::blank, next, ++ringOutsStarted);
    ringOut.fadeOut (startFadeLength);
    restartWaits = false;
    return true;
}

void EffectRunningOrder::follow (const Order& wanted, bool distinct) noexcept
{
    if (wanted != lastWanted)
    {
        lastWanted = wanted;
        wantedFor = 0;
    }

    if (running == wanted)
        return;

    joinPastSilentEffects();
    if (switches.takesAtOnce() || soundAlike (running, wanted))
    {
        running = wanted;
        return;
    }

    // (a reorder written one position at a time passes through colliding
    // positions: only the order it ends in moves the sound)
    if (distinct || wantedFor >= collidingOrderLength)
        moveTo (wanted);
}

void EffectRunningOrder::joinPastSilentEffects() noexcept
{
    // (a silent effect passes the signal untouched, so in the running order
    // this changes nothing; but an order that moves only silent effects is
    // taken at once, and a ring-out joining before one of them was heard
    // elsewhere in the chain from that block on, with a step: a tail added
    // after the reverb went through the filter and the reverb instead)
    const auto sounding = switches.sounding();
    for (auto& ringOut : ringOuts)
    {
        const auto join = ringOut.getJoin();
        if (! ringOut.isActive() || join == EffectType::blank || sounding[(size_t) join])
            continue;

        const auto at = std::find (running.begin(), running.end(), join);
        if (at == running.end())
            continue;
        const auto next = std::find_if (at + 1, running.end(), [&sounding] (EffectType effect)
        {
            return effect != EffectType::blank && sounding[(size_t) effect];
        });
        ringOut.joinBefore (next == running.end() ? EffectType::blank : *next);
    }
}

bool EffectRunningOrder::makeRoomFor (EffectType effect, int fadeLength) noexcept
{
    auto& pair = pairs[(size_t) effect];
    if (pair.canLendLive())
        return true;
    if (pair.freesASpare())
        return false;

    // Only the effect's stage goes: the rest of that ring-out rings on. (A
    // fade under way goes on, sooner if asked.)
    EffectRingOut* least = nullptr;
    for (auto& ringOut : ringOuts)
    {
        if (! ringOut.isActive() || ! ringOut.holds (effect))
            continue;
        if (ringOut.isFadingOut() || ringOut.isLettingGoOf (effect))
        {
            if (ringOut.isFadingOut())
                ringOut.fadeOut (fadeLength);
            else
                ringOut.letGoOf (effect, fadeLength);
            return false;
        }
        if (least == nullptr || ringOut.lossIfLetGo() < least->lossIfLetGo())
            least = &ringOut;
    }
    if (least != nullptr)
        least->letGoOf (effect, fadeLength);
    return false;
}

void EffectRunningOrder::moveTo (const Order& wanted) noexcept
{
    const auto move = EffectMove::between (running, wanted, switches.sounding());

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

    // A ring-out whose sound joins the signal inside the moved range would
    // hear itself cut there: it fades out first.
    bool ready = true;
    for (auto& ringOut : ringOuts)
        if (ringOut.isActive() && &ringOut != partner && move.moves (ringOut.getJoin()) && ringOut.getJoin() != move.oldStages[0])
        {
            ringOut.fadeOut (letGoLength);
            ready = false;
        }

    // Otherwise every moved effect needs a spare.
    if (partner == nullptr)
        for (int k = 0; k < move.count; ++k)
            ready = makeRoomFor (move.oldStages[(size_t) k], letGoLength) && ready;

    if (ready)
        startMove (wanted, move, partner);
}

void EffectRunningOrder::startMove (const Order& wanted, const EffectMove& move, EffectRingOut* partner) noexcept
{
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
        const auto wait = switches.waitGoingOn (effect);
        auto& ringing = partner != nullptr ? pair.swapWithRingOut (*partner->slotOf (effect)) : pair.lendLive();
        stages[(size_t) k] = { effect, &ringing, switches.presenceOf (effect), 0.0f, wait };

        // A slot that starts from empty lines while the effect's switch fades
        // it in hears its input faded in from nothing again, so its lines
        // begin without a step; one whose wait goes on hears its input as
        // the slot lent away did, the two shares adding up to it.
        if (partner == nullptr && wait == 0)
            switches.restartInputFade (effect);
    }

    auto& ringOut = partner != nullptr ? *partner : freeRingOut();
    ringOut.start (stages.data(), move.count, move.newStages[0], move.joinsBefore, ++ringOutsStarted);
    running = wanted;
}

EffectRingOut& EffectRunningOrder::freeRingOut() noexcept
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
void EffectRunningOrder::forEachRingOutByAge (Visit&& visit) noexcept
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

void EffectRunningOrder::runRingOut (EffectRingOut& ringOut) noexcept
{
    const auto letGo = ringOut.run (switches.getSwitchedOn(), switches.getFadeStep(), stageDry);
    for (size_t e = 0; e < pairs.size(); ++e)
        if (letGo[e] != nullptr)
            pairs[e].endRingOut (*letGo[e]);
}

void EffectRunningOrder::meetRingOuts (EffectType before, juce::AudioBuffer<float>& buffer) noexcept
{
    // What rings out joins the signal first, so that a ring-out that hears
    // the signal here hears it too.
    forEachRingOutByAge ([&] (EffectRingOut& ringOut)
    {
        if (ringOut.getJoin() == before && ringOut.hasRun())
        {
            ringOut.addInto (buffer);
            if (watch != nullptr)
                watch->heard (before, true, buffer);
        }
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

void EffectRunningOrder::run (juce::AudioBuffer<float>& buffer) noexcept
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
        switches.run (effect, buffer);
        if (watch != nullptr)
            watch->heard (effect, false, buffer);
    }
    meetRingOuts (EffectType::blank, buffer);
}

void EffectRunningOrder::endBlock (int numSamples) noexcept
{
    for (auto& ringOut : ringOuts)
    {
        if (! ringOut.isActive())
            continue;
        if (ringOut.isOver())
        {
            for (int k = 0; k < ringOut.getCount(); ++k)
                if (const auto& stage = ringOut.stage (k); stage.slot != nullptr)
                    pairs[(size_t) stage.effect].endRingOut (*stage.slot);
            ringOut.stop();
        }
        ringOut.endBlock();
    }

    wantedFor += numSamples;
}

int EffectRunningOrder::ringOutsPlaying() const noexcept
{
    int playing = 0;
    for (const auto& ringOut : ringOuts)
        playing += ringOut.isActive() ? 1 : 0;
    return playing;
}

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
}

EffectChain::EffectChain()
    : pairs { EffectPair (EffectType::saturation), EffectPair (EffectType::filter), EffectPair (EffectType::chorus),
              EffectPair (EffectType::flutter), EffectPair (EffectType::delay), EffectPair (EffectType::reverb) }
{
}

void EffectChain::assignEffect (int position, const juce::String& name)
{
    const auto type = effectTypeForName (name);

    if (type == EffectType::blank)
        return;

    layout.assign (type, position);
}

void EffectChain::updateEffectOrder (const std::array<float, numSlots>& positionValues,
                                     const std::array<float, numSlots>& onSwitchValues)
{
    if (layout.update (positionValues, onSwitchValues) && onOrderChanged)
        onOrderChanged();
}

void EffectChain::updateEffectOrder (const ValueSources& positionSources, const ValueSources& onSwitchSources)
{
    if (layout.update (positionSources, onSwitchSources) && onOrderChanged)
        onOrderChanged();
}

void EffectChain::setEffectOn (EffectType effect, float onSwitchValue) noexcept
{
    layout.setOn (effect, onSwitchValue);
}

bool EffectChain::isEffectOn (EffectType effect) const noexcept
{
    return effect != EffectType::blank && layout.current().on[(size_t) effect];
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
    switches.prefaultForWriting();
}

void EffectChain::prefaultForMove() const noexcept
{
    writablepages::prefault (this, sizeof (*this));
    for (auto& pair : pairs)
        for (int k = 0; k < 2; ++k)
            pair.slot (k).prefaultForWriting();
    order.prefaultForWriting();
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
        switches.prepare (sampleRate, maximumBlockSize, numChannels);
        order.prepare (sampleRate, switches.getPreparedChannels(), switches.getPreparedBlockSize());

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
    order.stopRingOuts();
    reverbRestartAsked.store (false);
    switches.takeAtOnce();
}

void EffectChain::applySettings() noexcept
{
    // A switched-off effect gets nothing once it has faded out: its settings
    // wait in pending until it is switched on again. A ring-out's slot of a
    // running effect follows its settings as the chain's own does.
    for (size_t e = 0; e < pairs.size(); ++e)
    {
        const auto effect = (EffectType) e;
        if (! switches.isRunning (effect) || ! std::exchange (pending.fresh[e], false))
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

void EffectChain::processBlock (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto published = layout.current();
    switches.follow (published.on);
    applySettings();
    if (reverbRestartAsked.load (std::memory_order_relaxed) && order.restartReverb())
        reverbRestartAsked.store (false, std::memory_order_relaxed);
    order.follow (published.runningOrder(), published.distinct);

    order.run (buffer);

    // The slots let go are cleared within the block's share.
    const auto numSamples = buffer.getNumSamples();
    order.endBlock (numSamples);
    auto budget = clearSamplesPerSample * numSamples;
    for (auto& pair : pairs)
        budget -= pair.clearSome (budget);
    switches.endBlock();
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

    // A block longer than prepared runs in parts as long as prepared: the
    // switches' fades and the ring-outs' buffers hold that much. (Run whole,
    // a switch in it jumped, and an effect switched on cut in with its empty
    // lines: the flutter, fully wet, then played exact silence.)
    const int numSamples = buffer.getNumSamples(), part = switches.getPreparedBlockSize();
    if (numSamples <= part || buffer.getNumChannels() > switches.getPreparedChannels())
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
    const auto effect = layout.current().effectAt (juce::jlimit (0, numSlots - 1, position));
    return effect == EffectType::blank ? blankSlot : pairs[(size_t) effect].live();
}

Effect& EffectChain::getSlotOf (EffectType effect) noexcept
{
    return effect == EffectType::blank ? blankSlot : pairs[(size_t) effect].live();
}

int EffectChain::ringOutsPlaying() const noexcept
{
    return order.ringOutsPlaying();
}

juce::int64 EffectChain::nonFiniteBlocks() const noexcept
{
    juce::int64 blocks = blankSlot.getNonFiniteBlocks();
    for (const auto& pair : pairs)
        for (int k = 0; k < 2; ++k)
            blocks += pair.slot (k).getNonFiniteBlocks();
    return blocks;
}

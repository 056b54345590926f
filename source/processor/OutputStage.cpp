#include "processor/OutputStage.h"

#include "parameters/FloatCompare.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace
{
std::atomic<OutputStage::WaitClock> dipWaitClock { nullptr };

std::chrono::steady_clock::time_point dipWaitNow()
{
    const auto clock = dipWaitClock.load (std::memory_order_relaxed);
    return clock != nullptr ? clock() : std::chrono::steady_clock::now();
}
} // namespace

void OutputStage::setWaitClock (WaitClock clock) noexcept
{
    dipWaitClock.store (clock);
}

float OutputStage::gainForParameter (float v) noexcept
{
    return 1.0f - std::pow (1.0f - v, 0.2f);
}

float OutputStage::softLimit (float x) noexcept
{
    if (! std::isfinite (x))
        return 0.0f;

    const float magnitude = std::abs (x);
    if (magnitude <= limitThreshold)
        return x;

    const float limited = limitThreshold + limitRange * std::tanh ((magnitude - limitThreshold) / limitRange);
    return x < 0.0f ? -limited : limited;
}

void OutputStage::prepare (double sampleRate, int maximumBlockSize, int numChannels)
{
    outputGainStage.prepare ({ sampleRate, (juce::uint32) std::max (1, maximumBlockSize), (juce::uint32) std::max (1, numChannels) });
    outputGainStage.setRampDurationSeconds (0.001);

    float target = outputGainSmoother.getTargetValue();
    pendingGainTarget.take (target);
    outputGainSmoother.reset ((int) std::floor (0.0001 * sampleRate));
    outputGainSmoother.setCurrentAndTargetValue (target);

    // A dip held now closes again from the next block, from full level.
    declickLength = std::max (1, (int) std::lround (declickSeconds * sampleRate));
    declickPosition = declickLength;
    declickClosing = false;
    longestBlockSeconds.store ((double) std::max (1, maximumBlockSize) / sampleRate);
    forgetSound();

    // A cut left for a host that stopped calling is forgotten with the sound:
    // the next render starts from silence anyway.
    cutAsked.store (false);
    lastSamples.assign ((size_t) std::max (1, numChannels), 0.0f);
    settlingSamples.assign ((size_t) std::max (1, numChannels), 0.0f);
    settlePosition = declickLength;
}

void OutputStage::startFromSilence() noexcept
{
    // Left where the last render had it, the gain would start the next
    // render at its old value, where a new instance fades in from nothing.
    outputGainStage.setGainLinear (0.0f);
    outputGainStage.reset();
    lastOutputGain = 0.0f;

    // Nothing of the last render is left to settle either.
    std::fill (lastSamples.begin(), lastSamples.end(), 0.0f);
    settlePosition = declickLength;
}

void OutputStage::applyGain (juce::AudioBuffer<float>& buffer) noexcept
{
    if (float target = 0.0f; pendingGainTarget.take (target))
        setSmoothedTarget (outputGainSmoother, target);

    const float gain = outputGainSmoother.getNextValue();
    if (! approximatelyEqual (gain, lastOutputGain))
    {
        outputGainStage.setGainLinear (gain);
        lastOutputGain = gain;
    }

    juce::dsp::AudioBlock<float> block (buffer);
    outputGainStage.process (juce::dsp::ProcessContextReplacing<float> (block));
}

void OutputStage::process (juce::AudioBuffer<float>& buffer, bool notesPlay) noexcept
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    if (numChannels == 0 || numSamples == 0)
        return;

    applyGain (buffer);

    float peak = 0.0f;
    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);
        for (int i = 0; i < numSamples; ++i)
        {
            samples[i] = softLimit (samples[i]);
            peak = std::max (peak, std::abs (samples[i]));
        }
    }
    // What the block would sound without a dip: a dip held for one change
    // does not hide the sound from the next.
    sounding.store (notesPlay || peak >= silentBelow, std::memory_order_relaxed);

    applyDeclick (buffer);
    settleLastSamples (buffer);
}

//==============================================================================
// Declick

OutputStage::Dip::~Dip()
{
    if (stage != nullptr)
        stage->dipsHeld.fetch_sub (1);
}

OutputStage::Dip OutputStage::dipForChange (bool realtime)
{
    if (! realtime || ! sounding.load (std::memory_order_relaxed) || renderingThread.load() == std::this_thread::get_id())
        return {};

    // Held before the ticket is taken: a block that reads this ticket (or a
    // later one) reads the dip held too, so the silence it reports lasts.
    dipsHeld.fetch_add (1);
    const auto ticket = dipTickets.fetch_add (1) + 1;
    if (! waitForSilence (ticket))
    {
        // Asked for before the change starts: whatever block renders any of
        // it reads the cut at its end, and is not heard.
        cutAsked.store (true);
    }
    return Dip (*this);
}

bool OutputStage::waitForSilence (std::uint32_t ticket)
{
    // A block reaches silence within the fade and the block it falls in,
    // after the one playing now. A host that stops calling (or never had an
    // audio device) sends nothing for longer than two blocks: nothing sounds
    // then, so the wait ends there; and it never lasts past a fraction of a
    // second, whatever the blocks do.
    const std::chrono::duration<double> block (longestBlockSeconds.load());
    const auto noBlockFor = 2.0 * block + std::chrono::milliseconds (50);
    const auto atMost = 4.0 * block + std::chrono::duration<double> (declickSeconds) + std::chrono::milliseconds (200);

    const auto start = dipWaitNow();
    auto lastBlockAt = start;
    auto blocks = blocksBegun.load();
    while ((std::int32_t) (silentThrough.load() - ticket) < 0)
    {
        const auto now = dipWaitNow();
        if (const auto begun = blocksBegun.load(); begun != blocks)
        {
            blocks = begun;
            lastBlockAt = now;
        }
        else if (now - lastBlockAt > noBlockFor)
        {
            // Nothing plays while no block comes: the next change waits for
            // nothing until a block sounds again.
            sounding.store (false, std::memory_order_relaxed);
            return false;
        }
        if (now - start > atMost)
            return false;
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
    return true;
}

bool OutputStage::beginBlock() noexcept
{
    renderingThread.store (std::this_thread::get_id(), std::memory_order_relaxed);
    blocksBegun.fetch_add (1);
    // Let go before this block rendered anything: all of it is the new sound.
    // After a cut it waits until the last samples have settled.
    if (! declickClosing || dipsHeld.load() > 0 || settlePosition < declickLength)
        return false;
    declickClosing = false;
    return true;
}

float OutputStage::declickGainAt (int position) const noexcept
{
    return 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * (float) position / (float) declickLength);
}

void OutputStage::applyDeclick (juce::AudioBuffer<float>& buffer) noexcept
{
    // Asked for while this block rendered: its samples are still the sound
    // before the change, which waits for the silence reported below.
    if (dipsHeld.load() > 0)
    {
        declickClosing = true;
        ticketClosing = dipTickets.load();
    }
    // A change made before the silence (no block came in time) may lie
    // anywhere in this block: none of it is heard. What the host heard last
    // settles to zero instead, from where the fade stood.
    if (cutAsked.exchange (false))
    {
        declickClosing = true;
        declickPosition = 0;
        ticketClosing = dipTickets.load();
        std::copy (lastSamples.begin(), lastSamples.end(), settlingSamples.begin());
        settlePosition = 0;
    }
    if (! declickClosing && declickPosition == declickLength)
        return;

    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    auto* const* channels = buffer.getArrayOfWritePointers();
    int i = 0;
    if (declickClosing)
    {
        // The fade out ends with a block, so the change that waits for it
        // can be made before the next block starts and the output is silent
        // for no whole block: until the fade starts the level holds.
        i = (numSamples - declickPosition % numSamples) % numSamples;
        if (declickPosition < declickLength)
            for (int channel = 0; channel < numChannels; ++channel)
                juce::FloatVectorOperations::multiply (channels[channel], declickGainAt (declickPosition), i);
    }
    for (; i < numSamples; ++i)
    {
        if (declickClosing ? declickPosition == 0 : declickPosition == declickLength)
            break;
        declickPosition += declickClosing ? -1 : 1;
        const float gain = declickGainAt (declickPosition);
        for (int channel = 0; channel < numChannels; ++channel)
            channels[channel][i] *= gain;
    }

    if (declickClosing && declickPosition == 0)
    {
        for (int channel = 0; channel < numChannels; ++channel)
            juce::FloatVectorOperations::clear (channels[channel] + i, numSamples - i);
        silentThrough.store (ticketClosing);
    }
}

void OutputStage::settleLastSamples (juce::AudioBuffer<float>& buffer) noexcept
{
    const int numChannels = std::min (buffer.getNumChannels(), (int) lastSamples.size());
    const int numSamples = buffer.getNumSamples();
    auto* const* channels = buffer.getArrayOfWritePointers();

    // The same S-curve as the fades, on top of the silence after a cut: no
    // step larger than a fade's from where the output stood.
    for (int i = 0; i < numSamples && settlePosition < declickLength; ++i)
    {
        ++settlePosition;
        const float gain = declickGainAt (declickLength - settlePosition);
        for (int channel = 0; channel < numChannels; ++channel)
            channels[channel][i] += settlingSamples[(size_t) channel] * gain;
    }

    for (int channel = 0; channel < numChannels; ++channel)
        lastSamples[(size_t) channel] = channels[channel][numSamples - 1];
}

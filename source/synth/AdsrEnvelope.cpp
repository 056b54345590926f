#include "synth/AdsrEnvelope.h"

#include "synth/ReferenceRate.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <xmmintrin.h>

namespace
{
float clampOrKeep (float requested, float low, float high, float previous) noexcept
{
    return std::isnan (requested) ? previous : std::clamp (requested, low, high);
}

// Integer positions land exactly on a table point; the clamped read keeps any
// rounding at the ends inside the table.
float readCurve (const AdsrLookupTableGenerator::Table& table, int index) noexcept
{
    return table.processSample (static_cast<float> (index));
}
} // namespace

AdsrEnvelope::AdsrEnvelope() noexcept
{
    updateAttackRate();
    updateReferenceScale();
    updateStageLengths();
}

int AdsrEnvelope::samplesFor (float seconds, double rate) noexcept
{
    // Saturate rather than overflow for absurd sample rates; counters never pass
    // the stage length, so they cannot overflow either.
    const auto samples = std::trunc (static_cast<double> (seconds) * rate);
    return static_cast<int> (std::min (samples, static_cast<double> (std::numeric_limits<int>::max() - 1)));
}

void AdsrEnvelope::updateReferenceScale() noexcept
{
    referenceSamplesPerSample = referencerate::samplesPerSample (sampleRate);
    minimumTimeStep = 0.01 * referenceSamplesPerSample;
}

bool AdsrEnvelope::readsScaledCurveAt (int counter, int readMask) const noexcept
{
    // The reference samples this sample reaches: those after the previous
    // sample's, up to its own. At a higher rate that is one or none, at a lower
    // rate one or more.
    const auto last = referenceIndex (counter);
    for (auto m = firstReferenceIndex (counter); m <= last; ++m)
        if ((m & readMask) == 0)
            return true;
    return false;
}

namespace
{
// The first whole number from `from` on whose bits miss the mask: while one of
// its bits is in the mask, every number up to the next multiple of that bit's
// value has it too.
unsigned long long firstMissingMask (unsigned long long from, unsigned long long mask) noexcept
{
    while ((from & mask) != 0)
    {
        const int bit = 63 - __builtin_clzll (from & mask);
        from = ((from >> bit) + 1u) << bit;
    }
    return from;
}
} // namespace

long long AdsrEnvelope::firstReadFrom (int counter, int readMask) const noexcept
{
    if (readMask <= 0)
        return counter;
    if (referenceSamplesPerSample == 1.0)
        return (long long) firstMissingMask ((unsigned long long) counter, (unsigned long long) readMask);

    // The reference sample read next is the first past the previous sample's
    // that misses the mask; it is read at the first sample that reaches it.
    // The reference index only grows with the counter, so a guess from the
    // ratio is moved to that first sample by the same products the per-sample
    // test takes.
    const auto from = firstReferenceIndex (counter);
    const auto target = (long long) firstMissingMask ((unsigned long long) from, (unsigned long long) readMask);
    auto c = std::max ((long long) counter, (long long) std::ceil ((double) target / referenceSamplesPerSample));
    while (c > counter && referenceIndex (c - 1) >= target)
        --c;
    while (referenceIndex (c) < target)
        ++c;
    return c;
}

void AdsrEnvelope::updateAttackRate() noexcept
{
    attackRate = attack > 0.0f ? static_cast<float> (1.0 / (static_cast<double> (attack) * sampleRate)) : 1.0f;
    lastAttack = attack;
}

void AdsrEnvelope::updateStageLengths() noexcept
{
    attackReferenceSamples = samplesFor (attack, referencerate::sampleRate);
    attackSamples = samplesFor (attack, sampleRate);
    decaySamples = samplesFor (decay, sampleRate);
    releaseSamples = samplesFor (release, sampleRate);

    // A stage of 0 samples finishes before any step is taken.
    attackStep = attackSamples > 0 ? 1.0 / attackSamples : 0.0;
    decayStep = decaySamples > 0 ? 1.0f / static_cast<float> (decaySamples) : 0.0f;
    releaseStep = releaseSamples > 0 ? 1.0f / static_cast<float> (releaseSamples) : 0.0f;

    attackLastCounter = firstCounterWhere ([this] (int c) { return attackIndexAt (c) >= tableSize - 2; }, attackSamples);
    decayLastCounter = firstCounterWhere ([this] (int c) { return decayIndexAt (c) <= 1; }, decaySamples);
}

int AdsrEnvelope::attackIndexAt (int counter) const noexcept
{
    return static_cast<int> (static_cast<float> (tableSize - 1)
                             * (static_cast<float> (counter) / static_cast<float> (attackSamples)));
}

int AdsrEnvelope::decayIndexAt (int counter) const noexcept
{
    return std::max (0, tableSize - 1 - static_cast<int> (static_cast<float> (tableSize)
                                                          * (static_cast<float> (counter) / static_cast<float> (decaySamples))));
}

template <typename Condition>
int AdsrEnvelope::firstCounterWhere (Condition&& condition, int stageSamples) noexcept
{
    // The indices move monotonically with the counter (a division and a
    // product by positive constants, then a truncation), so the counter at
    // which a stage's index reaches its last table points is found by
    // bisection once per length change rather than by a division per sample.
    // Counters at or past the stage length end the stage anyway.
    if (stageSamples <= 0)
        return 0;
    int low = 0, high = stageSamples;   // condition (high) is taken as true
    while (low < high)
    {
        const int middle = low + (high - low) / 2;
        if (condition (middle))
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

void AdsrEnvelope::setParameters (float newAttack, float newDecay, float newSustain, float newRelease, int newCurve) noexcept
{
    newAttack = clampOrKeep (newAttack, minimumTime, maximumTime, attack);
    newDecay = clampOrKeep (newDecay, minimumTime, maximumTime, decay);
    newSustain = clampOrKeep (newSustain, 0.0f, 1.0f, sustain);
    newRelease = clampOrKeep (newRelease, minimumTime, maximumTime, release);

    if (newAttack == attack && newDecay == decay && newSustain == sustain && newRelease == release && newCurve == curve)
        return;

    attack = newAttack;
    decay = newDecay;
    sustain = newSustain;
    release = newRelease;
    curve = newCurve;

    if (attack != lastAttack)
        updateAttackRate();

    updateStageLengths();
}

void AdsrEnvelope::setSampleRate (double newSampleRate) noexcept
{
    if (! (std::isfinite (newSampleRate) && newSampleRate > 0.0))
        return;

    sampleRate = newSampleRate;
    updateAttackRate();
    updateReferenceScale();
    updateStageLengths();
}

void AdsrEnvelope::rebuildCurveTable (int type) noexcept
{
    curveTable.atomic.store (AdsrLookupTableGenerator::getSharedTable (type), std::memory_order_release);
}

void AdsrEnvelope::setLookupInterval (int interval) noexcept
{
    lookupInterval.atomic.store (std::max (1, interval), std::memory_order_relaxed);
}

void AdsrEnvelope::resetCounters() noexcept
{
    attackCounter = decayCounter = releaseCounter = 0;
    attackIndex = decayIndex = releaseIndex = 0;
}

void AdsrEnvelope::finishStage (float level) noexcept
{
    value = level;
    stageStartLevel = level;
    resetCounters();

    if (stage == Stage::attack)
        stage = Stage::decay;
    else if (stage == Stage::decay)
        stage = Stage::sustain;
}

void AdsrEnvelope::noteOn() noexcept
{
    if (! keepCounters)
        resetCounters();

    if (! legatoHold)
    {
        // A retrigger starts from the current level, not from 0.
        stage = Stage::attack;
        stageStartLevel = value;
        return;
    }

    if (stage == Stage::idle)
    {
        stage = Stage::attack;
    }
    else if (stage == Stage::release)
    {
        stage = Stage::attack;
        stageStartLevel = value;
    }
}

void AdsrEnvelope::noteOff() noexcept
{
    if (stage == Stage::idle)
        return;

    stageStartLevel = value;
    stage = Stage::release;
    resetCounters();
}

void AdsrEnvelope::reset() noexcept
{
    stage = Stage::idle;
    value = stageStartLevel = peakLevel = curveValue = 0.0f;
    resetCounters();
}

float AdsrEnvelope::getNextSample() noexcept
{
    const auto* table = curveTable.atomic.load (std::memory_order_acquire);
    const auto readMask = lookupInterval.atomic.load (std::memory_order_relaxed) - 1;

    switch (stage)
    {
        case Stage::idle:
            return 0.0f;
        case Stage::attack:
            return nextAttackSample (table, readMask);
        case Stage::decay:
            return nextDecaySample (table, readMask);
        case Stage::sustain:
            value = sustain;
            return value;
        case Stage::release:
            return nextReleaseSample (table, readMask);
    }

    return 0.0f;
}

float AdsrEnvelope::nextAttackSample (const Table* table, int readMask) noexcept
{
    if (attack <= minimumTime)
    {
        // The shortest attack climbs 0.01 per reference sample and keeps the
        // level it lands on as its peak, up to one step above 1.
        value = static_cast<float> (static_cast<double> (value) + minimumTimeStep);
        if (value >= 1.0f)
        {
            peakLevel = value;
            finishStage (value);
        }
        return value;
    }

    if (attackReferenceSamples <= tableSize)
    {
        // Too short for the curve to matter: a straight ramp that ends at exactly 1.
        value += attackRate;
        if (value >= 1.0f)
        {
            value = peakLevel = 1.0f;
            finishStage (1.0f);
        }
        return value;
    }

    if (table == nullptr)
    {
        value = 0.0f;
        return value;
    }

    if (attackCounter >= attackSamples)
    {
        // The attack time was shortened below the time already spent (or counters
        // were kept from a longer attack): the attack is over, so it ends on the
        // curve's last point rather than dropping to 0 and starting again.
        attackIndex = tableSize - 1;
        curveValue = readCurve (*table, attackIndex);
        peakLevel = curveValue;
        finishStage (curveValue);
        return value;
    }

    const bool lastSample = attackCounter >= attackLastCounter;
    if (readsCurveAt (attackCounter, readMask))
    {
        attackIndex = attackIndexAt (attackCounter);
        curveValue = readCurve (*table, attackIndex);
    }
    else
    {
        curveValue = static_cast<float> (curveValue + attackStep);
    }
    ++attackCounter;
    value = (1.0f - stageStartLevel) * curveValue + stageStartLevel;

    if (lastSample)
    {
        peakLevel = curveValue;
        finishStage (curveValue);
    }

    return value;
}

float AdsrEnvelope::nextDecaySample (const Table* table, int readMask) noexcept
{
    if (decay <= minimumTime)
    {
        value = static_cast<float> (static_cast<double> (value) - minimumTimeStep);
        if (sustain >= value)
            finishStage (sustain);
        return value;
    }

    // Without a curve the decay jumps straight to the sustain level.
    if (table == nullptr || decayCounter >= decaySamples)
    {
        finishStage (sustain);
        return value;
    }

    const bool lastSample = decayCounter >= decayLastCounter;
    if (readsCurveAt (decayCounter, readMask))
    {
        decayIndex = decayIndexAt (decayCounter);
        curveValue = readCurve (*table, decayIndex);
    }
    else
    {
        curveValue -= decayStep;
    }
    ++decayCounter;
    value = (peakLevel - sustain) * curveValue + sustain;
    stageStartLevel = value;

    if (lastSample)
        finishStage (sustain);

    return value;
}

float AdsrEnvelope::nextReleaseSample (const Table* table, int readMask) noexcept
{
    // The release never leaves its stage: once its time has run out (or its level
    // has reached 0) it holds 0 until the next note.
    if (table == nullptr || releaseCounter >= releaseSamples)
    {
        releaseCounter = 0;
        value = 0.0f;
        stageStartLevel = 0.0f;
        return value;
    }

    if (readsCurveAt (releaseCounter, readMask))
    {
        releaseIndex = tableSize - 1 - static_cast<int> (static_cast<float> (tableSize - 1) * static_cast<float> (releaseCounter) * releaseStep);
        curveValue = readCurve (*table, releaseIndex);
    }
    else
    {
        curveValue -= releaseStep;
    }
    ++releaseCounter;
    value = stageStartLevel * curveValue;

    if (value <= 0.0f)
        stageStartLevel = 0.0f;

    return value;
}

// The ordinary samples of a decay (no stage end, no jump to the sustain
// level) on local copies of the envelope's running values.
struct AdsrEnvelope::DecayRun
{
    bool begin (AdsrEnvelope& e, const Table* curveTable, int mask) noexcept
    {
        if (! (e.stage == Stage::decay && e.decay > minimumTime && curveTable != nullptr))
            return false;
        envelope = &e;
        table = curveTable;
        readMask = mask;
        level = e.curveValue;
        counter = e.decayCounter;
        end = std::min (e.decaySamples, e.decayLastCounter);
        height = e.peakLevel - e.sustain;
        sustain = e.sustain;
        step = e.decayStep;
        nextRead = e.decayReads.firstFrom (e, counter, readMask);
        return counter < end;
    }

    int available() const noexcept { return end - counter; }

    forcedinline float next() noexcept
    {
        if (counter == nextRead)
        {
            envelope->decayIndex = envelope->decayIndexAt (counter);
            level = readCurve (*table, envelope->decayIndex);
            nextRead = envelope->firstReadFrom (counter + 1, readMask);
        }
        else
        {
            level -= step;
        }
        ++counter;
        return height * level + sustain;
    }

    // How many of the next samples (up to limit) read no curve point: those
    // are plain steps of the level.
    int samplesBeforeRead (int limit) const noexcept
    {
        return (int) std::min ((long long) limit, nextRead - counter);
    }

    void finish (float last) noexcept
    {
        envelope->curveValue = level;
        envelope->decayCounter = counter;
        envelope->decayReads.keep (*envelope, counter, readMask, nextRead);
        envelope->value = envelope->stageStartLevel = last;
    }

    AdsrEnvelope* envelope = nullptr;
    const Table* table = nullptr;
    int readMask = 0, counter = 0, end = 0;
    long long nextRead = 0;
    float level = 0.0f, height = 0.0f, sustain = 0.0f, step = 0.0f;
};

namespace
{
// Between curve reads each decay sample is level -= step, then height *
// level + sustain: the envelopes' levels side by side in one register, with
// the same operations lane by lane (none fused), so the same bits.
template <size_t count, typename Run>
void stepLevelsTogether (std::array<Run, count>& runs, const std::array<float*, count>& outs, int start, int numSamples) noexcept
{
    static_assert (count <= 4);
    alignas (16) float levels[4] {}, steps[4] {}, heights[4] {}, sustains[4] {};
    for (size_t k = 0; k < count; ++k)
    {
        levels[k] = runs[k].level;
        steps[k] = runs[k].step;
        heights[k] = runs[k].height;
        sustains[k] = runs[k].sustain;
    }
    __m128 level = _mm_load_ps (levels);
    const __m128 step = _mm_load_ps (steps), height = _mm_load_ps (heights), sustain = _mm_load_ps (sustains);
    for (int i = start; i < start + numSamples; ++i)
    {
        level = _mm_sub_ps (level, step);
        const __m128 value = _mm_add_ps (_mm_mul_ps (height, level), sustain);
        _mm_store_ss (outs[0] + i, value);
        _mm_store_ss (outs[1] + i, _mm_shuffle_ps (value, value, 1));
        if constexpr (count > 2)
            _mm_store_ss (outs[2] + i, _mm_shuffle_ps (value, value, 2));
        if constexpr (count > 3)
            _mm_store_ss (outs[3] + i, _mm_shuffle_ps (value, value, 3));
    }
    _mm_store_ps (levels, level);
    for (size_t k = 0; k < count; ++k)
    {
        runs[k].level = levels[k];
        runs[k].counter += numSamples;
    }
}
} // namespace

template <size_t count>
void AdsrEnvelope::renderTogether (const std::array<AdsrEnvelope*, count>& envelopes, const std::array<float*, count>& outs,
                                   int numSamples) noexcept
{
    // Each decay's level is a chain of subtractions that waits on itself
    // every sample; in one loop the envelopes' chains run side by side. A
    // stretch of a few samples is not worth setting that up.
    int done = 0;
    while (numSamples >= minimumTogetherSamples && done < numSamples)
    {
        std::array<DecayRun, count> runs;
        int length = numSamples - done;
        for (size_t k = 0; k < count; ++k)
        {
            const auto& e = *envelopes[k];
            if (! runs[k].begin (*envelopes[k], e.curveTable.atomic.load (std::memory_order_acquire),
                                 e.lookupInterval.atomic.load (std::memory_order_relaxed) - 1))
                length = 0;
            else
                length = std::min (length, runs[k].available());
        }
        if (length <= 0)
            break;

        for (int i = done; i < done + length;)
        {
            int plain = done + length - i;
            for (size_t k = 0; k < count; ++k)
                plain = runs[k].samplesBeforeRead (plain);
            if (plain < minimumTogetherSamples)
            {
#pragma GCC unroll 4
                for (size_t k = 0; k < count; ++k)
                    outs[k][i] = runs[k].next();
                ++i;
                continue;
            }
            stepLevelsTogether (runs, outs, i, plain);
            i += plain;
        }
        done += length;
        for (size_t k = 0; k < count; ++k)
            runs[k].finish (outs[k][done - 1]);
    }

    for (size_t k = 0; k < count; ++k)
        envelopes[k]->renderSamples (outs[k] + done, numSamples - done);
}

template void AdsrEnvelope::renderTogether<2> (const std::array<AdsrEnvelope*, 2>&, const std::array<float*, 2>&, int) noexcept;
template void AdsrEnvelope::renderTogether<3> (const std::array<AdsrEnvelope*, 3>&, const std::array<float*, 3>&, int) noexcept;

void AdsrEnvelope::renderSamples (float* out, int numSamples) noexcept
{
    if (numSamples < minimumTogetherSamples)
    {
        for (int i = 0; i < numSamples; ++i)
            out[i] = getNextSample();
        return;
    }

    const auto* table = curveTable.atomic.load (std::memory_order_acquire);
    const auto readMask = lookupInterval.atomic.load (std::memory_order_relaxed) - 1;

    for (int i = 0; i < numSamples;)
    {
        // The stages' ordinary samples (no stage end, no jump) run in tight
        // loops on local copies; everything else takes the sample-by-sample
        // path, so each sample is the value getNextSample gives.
        if (stage == Stage::sustain)
        {
            value = sustain;
            std::fill (out + i, out + numSamples, value);
            return;
        }

        if (DecayRun run; run.begin (*this, table, readMask))
        {
            const int length = std::min (numSamples - i, run.available());
            for (int k = 0; k < length; ++k)
                out[i + k] = run.next();
            i += length;
            run.finish (out[i - 1]);
            continue;
        }
        if (stage == Stage::release && table != nullptr && releaseCounter < releaseSamples && stageStartLevel != 0.0f)
        {
            float level = curveValue, last = value;
            int counter = releaseCounter;
            const float start = stageStartLevel;
            auto nextRead = releaseReads.firstFrom (*this, counter, readMask);
            for (; i < numSamples && counter < releaseSamples; ++counter)
            {
                if (counter == nextRead)
                {
                    nextRead = firstReadFrom (counter + 1, readMask);
                    releaseIndex = tableSize - 1 - static_cast<int> (static_cast<float> (tableSize - 1) * static_cast<float> (counter) * releaseStep);
                    level = readCurve (*table, releaseIndex);
                }
                else
                {
                    level -= releaseStep;
                }
                last = start * level;
                out[i++] = last;
                if (last <= 0.0f)
                {
                    ++counter;
                    stageStartLevel = 0.0f;
                    break;
                }
            }
            curveValue = level;
            releaseCounter = counter;
            releaseReads.keep (*this, counter, readMask, nextRead);
            value = last;
            continue;
        }

        out[i++] = getNextSample();
    }
}

void AdsrEnvelope::applyEnvelopeToBuffer (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    const auto begin = std::max (0, startSample);
    const auto end = static_cast<int> (std::min (static_cast<juce::int64> (buffer.getNumSamples()),
                                                 static_cast<juce::int64> (startSample) + std::max (0, numSamples)));
    if (end <= begin)
        return;

    const auto count = end - begin;

    if (stage == Stage::sustain)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            juce::FloatVectorOperations::multiply (buffer.getWritePointer (channel, begin), sustain, count);
        value = sustain;
        return;
    }

    if (stage == Stage::idle)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            buffer.clear (channel, begin, count);
        return;
    }

    for (int sample = begin; sample < end; ++sample)
    {
        const auto gain = getNextSample();
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            buffer.getWritePointer (channel)[sample] *= gain;
    }
}

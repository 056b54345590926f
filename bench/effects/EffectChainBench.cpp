#include "effects/EffectChain.h"
#include "effects/ModulationLanes.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <random>

// Cost of one second of stereo audio at 48 kHz (in 512-sample blocks, the
// settings pushed before every block as the render loop does) for each effect
// on its own slot, for each effect on its own fed silence, and for the whole
// chain with all six on. The time per iteration is the time one second of
// audio costs.

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

juce::AudioBuffer<float> noiseSecond()
{
    juce::AudioBuffer<float> audio (2, (int) sampleRate);
    std::mt19937 engine (5);
    std::uniform_real_distribution<float> distribution (-0.3f, 0.3f);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (c, i, distribution (engine));

    return audio;
}

// The parameter layout's defaults, with saturation and chorus audible.
void pushSettings (EffectChain& chain)
{
    chain.updateSaturation ({ 1, 1.0f, 1.0f, 250.0f, 0.0f, 0.1f, 1.0f });
    chain.updateReverb ({});

    ChorusModule::Settings chorus;
    chorus.osc1Shape = chorus.osc2Shape = 0;
    chorus.osc1Depth = 0.05f;
    chorus.osc1Rate = chorus.osc2Rate = 10.0f;
    chorus.osc1Phase = chorus.osc2Phase = 0.5f;
    chorus.osc2Depth = 0.03f;
    chorus.lowPass = 21000.0f;
    chain.updateChorus (chorus);

    FlutterModule::Settings flutter;
    flutter.osc1Shape = flutter.osc2Shape = 0;
    flutter.osc1Depth = 0.05f;
    flutter.osc2Depth = 0.06f;
    flutter.osc1Rate = flutter.osc2Rate = 10.0f;
    flutter.osc1Phase = 0.5f;
    flutter.lowPass = 21000.0f;
    chain.updateFlutter (flutter);

    chain.updateDelay ({}, 120.0);
    chain.updateFilter ({ 1, 20000.0f, 1.0f, 1.0f, 0.0f });
}

// afterSettings runs after the settings of every block (a host moving one).
void runSecond (benchmark::State& state, const std::array<float, EffectChain::numSlots>& onSwitches,
                const std::function<void (EffectChain&, int startSample)>& afterSettings = {})
{
    auto chain = std::make_unique<EffectChain>();
    chain->prepareToPlay (sampleRate, blockSize, 2);
    chain->updateEffectOrder ({ 0, 1, 2, 3, 4, 5 }, onSwitches);

    const auto input = noiseSecond();
    juce::AudioBuffer<float> audio (2, input.getNumSamples());

    for (auto _ : state)
    {
        state.PauseTiming();
        audio.makeCopyOf (input, true);
        state.ResumeTiming();

        for (int start = 0; start < audio.getNumSamples(); start += blockSize)
        {
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start, juce::jmin (blockSize, audio.getNumSamples() - start));
            pushSettings (*chain);
            if (afterSettings)
                afterSettings (*chain, start);
            chain->process (block);
        }

        benchmark::DoNotOptimize (audio.getReadPointer (0));
    }
}

// One effect fed silence: after a second of noise and half a minute of
// silence (its tail long gone), the cost of one more second of silence.
void effectSilenceSecond (benchmark::State& state)
{
    std::array<float, EffectChain::numSlots> onSwitches {};
    onSwitches[(size_t) state.range (0)] = 1.0f;
    state.SetLabel (effectName ((EffectType) state.range (0)));

    auto chain = std::make_unique<EffectChain>();
    chain->prepareToPlay (sampleRate, blockSize, 2);
    chain->updateEffectOrder ({ 0, 1, 2, 3, 4, 5 }, onSwitches);

    const auto processSecond = [&chain] (juce::AudioBuffer<float>& audio)
    {
        for (int start = 0; start < audio.getNumSamples(); start += blockSize)
        {
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start, juce::jmin (blockSize, audio.getNumSamples() - start));
            pushSettings (*chain);
            chain->process (block);
        }
    };

    auto audio = noiseSecond();
    processSecond (audio);
    for (int second = 0; second < 30; ++second)
    {
        audio.clear();
        processSecond (audio);
    }

    for (auto _ : state)
    {
        state.PauseTiming();
        audio.clear();
        state.ResumeTiming();

        processSecond (audio);
        benchmark::DoNotOptimize (audio.getReadPointer (0));
    }
}

void effectSecond (benchmark::State& state)
{
    std::array<float, EffectChain::numSlots> onSwitches {};
    onSwitches[(size_t) state.range (0)] = 1.0f;
    state.SetLabel (effectName ((EffectType) state.range (0)));
    runSecond (state, onSwitches);
}

// The reverb's first second after it is switched on under sound (noise):
// it waits for its lines to answer, then holds its input up while its own
// sound builds (DryHold), where effectSecond's reverb plays its own sound
// all through.
void reverbSwitchedOnSecond (benchmark::State& state)
{
    auto chain = std::make_unique<EffectChain>();
    chain->prepareToPlay (sampleRate, blockSize, 2);
    chain->updateEffectOrder ({ 0, 1, 2, 3, 4, 5 }, {});

    const auto input = noiseSecond();
    juce::AudioBuffer<float> audio (2, input.getNumSamples());
    const auto processSecond = [&chain, &audio]
    {
        for (int start = 0; start < audio.getNumSamples(); start += blockSize)
        {
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start, juce::jmin (blockSize, audio.getNumSamples() - start));
            pushSettings (*chain);
            chain->process (block);
        }
    };

    for (auto _ : state)
    {
        // (switched off and faded out over a second of noise, untimed)
        state.PauseTiming();
        chain->setEffectOn (EffectType::reverb, 0.0f);
        audio.makeCopyOf (input, true);
        processSecond();
        chain->setEffectOn (EffectType::reverb, 1.0f);
        audio.makeCopyOf (input, true);
        state.ResumeTiming();

        processSecond();
        benchmark::DoNotOptimize (audio.getReadPointer (0));
    }
}

// The same with the effects' modulation kept to the baseline's registers:
// what AVX gains where the processor has it.
void effectSecondNarrow (benchmark::State& state)
{
    modulationlanes::lanes.allow (false);
    effectSecond (state);
    modulationlanes::lanes.allow (true);
}

// What starting an effect costs the audio thread, once (its glides and
// smoothers put where its settings lead them): the chorus and the flutter
// work out where their delay smoothers settle, the slower the modulation the
// more of its past counts; the reverb aims its eighteen lines. Microseconds
// per start; the second argument is both oscillators' rate parameter.
void effectStart (benchmark::State& state)
{
    const auto type = (EffectType) state.range (0);
    state.SetLabel ((juce::String (effectName (type)) + ", rate " + juce::String (state.range (1))).toStdString());

    Effect slot (effectName (type), 0);
    slot.prepareToPlay (sampleRate, blockSize, 2);

    ChorusModule::Settings chorus;
    FlutterModule::Settings flutter;
    for (ModulatedDelay::Settings* s : { (ModulatedDelay::Settings*) &chorus, (ModulatedDelay::Settings*) &flutter })
    {
        s->osc1Shape = 0;
        s->osc2Shape = 1;
        s->osc1Depth = 0.05f;
        s->osc2Depth = 0.03f;
        s->osc1Rate = s->osc2Rate = (float) state.range (1);
        s->osc2Phase = 0.5f;
    }
    slot.chorus.setParameters (chorus);
    slot.flutter.setParameters (flutter);
    slot.reverb.setParameters ({});

    for (auto _ : state)
    {
        switch (type)
        {
            case EffectType::chorus:  slot.chorus.takeSettingsAtOnce(); break;
            case EffectType::flutter: slot.flutter.takeSettingsAtOnce(); break;
            case EffectType::reverb:  slot.reverb.takeSettingsAtOnce(); break;
            default:                  slot.delay.takeSettingsAtOnce(); break;
        }
        benchmark::ClobberMemory();
    }
}

// The delay alone with its filter range open (the echoes pass untouched),
// held at 200 Hz to 5 kHz, and moved by the host on every block (the
// cutoffs always gliding).
void delayRangeSecond (benchmark::State& state)
{
    const auto range = state.range (0);
    state.SetLabel (range == 0 ? "open" : (range == 1 ? "200 Hz - 5 kHz" : "moved every block"));
    std::array<float, EffectChain::numSlots> onSwitches {};
    onSwitches[(size_t) EffectType::delay] = 1.0f;
    runSecond (state, onSwitches, [range] (EffectChain& chain, int start)
    {
        DelayModule::Settings delay;
        if (range == 1)
        {
            delay.highPass = 200.0f;
            delay.lowPass = 5000.0f;
        }
        else if (range == 2)
        {
            const auto up = (start / blockSize) % 2 == 0;
            delay.highPass = up ? 200.0f : 50.0f;
            delay.lowPass = up ? 5000.0f : 12000.0f;
        }
        chain.updateDelay (delay, 120.0);
    });
}

using Switches = std::array<float, EffectChain::numSlots>;
constexpr Switches allOn { 1, 1, 1, 1, 1, 1 }, inOrder { 0, 1, 2, 3, 4, 5 }, reversed { 5, 4, 3, 2, 1, 0 },
                   chorusAndDelaySwapped { 0, 1, 4, 3, 2, 5 }, delayAndReverbOnTop { 2, 3, 4, 5, 0, 1 };

// A chain in blocks of 64 at the rate, all six on in their order, fed a
// second of noise over and over; its lines full after the first second, as
// under a held sound.
struct NoiseFedChain
{
    static constexpr int size = 64;

    explicit NoiseFedChain (double rate) : noise (2, (int) rate), block (2, size)
    {
        chain->prepareToPlay (rate, size, 2);
        chain->updateEffectOrder (inOrder, allOn);
        std::mt19937 engine (5);
        std::uniform_real_distribution<float> distribution (-0.3f, 0.3f);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < noise.getNumSamples(); ++i)
                noise.setSample (c, i, distribution (engine));
        for (int b = 0; b < (int) rate / size; ++b)
            playBlock();
    }

    // One block, the settings pushed before it; the seconds the chain took.
    double playBlock()
    {
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, noise, c, offset, size);
        offset = offset + 2 * size > noise.getNumSamples() ? 0 : offset + size;
        pushSettings (*chain);
        const auto start = std::chrono::steady_clock::now();
        chain->process (block);
        benchmark::DoNotOptimize (block.getReadPointer (0));
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }

    std::unique_ptr<EffectChain> chain = std::make_unique<EffectChain>();
    juce::AudioBuffer<float> noise, block;
    int offset = 0;
};

// The first blocks of 64 after a move between two orders (all six on, fed
// noise; the 6 ms the last design's move took, and the hand-over of this
// one), against as many blocks that move nothing: the time per iteration is
// theirs together ("blocks" of them). Arguments: the rate (Hz) and whether
// each iteration reverses the order (1) or not (0). Each reversal after the
// first takes the slots of the last one's ring-out back.
void moveBlocks (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    const bool moves = state.range (1) != 0;
    state.SetLabel (moves ? "a move" : "no move");
    NoiseFedChain fed (rate);

    const int numBlocks = (int) std::ceil (0.006 * rate / NoiseFedChain::size) + 1;
    bool isReversed = false;
    for (auto _ : state)
    {
        if (moves)
        {
            state.PauseTiming();
            isReversed = ! isReversed;
            fed.chain->updateEffectOrder (isReversed ? reversed : inOrder, allOn);
            state.ResumeTiming();
        }
        for (int b = 0; b < numBlocks; ++b)
            fed.playBlock();
    }
    state.counters["blocks"] = numBlocks;
}

// The worst block of 64 in the 100 ms after a move between two orders (all
// six on, fed noise), each move made once the last one has rung out, so it
// starts a ring-out on slots that hold nothing: the manual time per
// iteration is that block's; "mean" is the mean block of the 100 ms, and
// "ring" the mean block while the ring-out rings on (from 100 ms to 1 s).
// Arguments: the rate (Hz) and what moves (0: nothing, 1: all six
// reversed, 2: the chorus and the delay swapped, 3: all six reversed and,
// 0.3 s later, all six moved on again, the first move's tails still
// ringing: two ring-outs of all six beside the live chain).
void moveWorstBlock (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    const auto kind = state.range (1);
    state.SetLabel (kind == 0 ? "no move" : kind == 1 ? "all six reversed" : kind == 2 ? "chorus and delay swapped"
                                                                                  : "two moves of all six, 0.3 s apart");
    NoiseFedChain fed (rate);

    const int early = (int) std::ceil (0.1 * rate / NoiseFedChain::size), later = (int) std::ceil (rate / NoiseFedChain::size);
    bool moved = false;
    double earlySum = 0.0, ringSum = 0.0;
    for (auto _ : state)
    {
        // (from an order that has rung out: a move back would take the
        // ring-out's slots instead)
        for (int b = 0; b < 20 * later && fed.chain->ringOutsPlaying() > 0; ++b)
            fed.playBlock();
        if (kind == 3)
        {
            // (from the first order, rung out, each time)
            fed.chain->updateEffectOrder (inOrder, allOn);
            for (int b = 0; b < 20 * later && (b == 0 || fed.chain->ringOutsPlaying() > 0); ++b)
                fed.playBlock();
            fed.chain->updateEffectOrder (reversed, allOn);
            for (int b = 0; b < 3 * early; ++b)
                fed.playBlock();
            fed.chain->updateEffectOrder (delayAndReverbOnTop, allOn);
        }
        else if (kind != 0)
        {
            moved = ! moved;
            fed.chain->updateEffectOrder (moved ? (kind == 1 ? reversed : chorusAndDelaySwapped) : inOrder, allOn);
        }
        double worst = 0.0;
        for (int b = 0; b < early; ++b)
        {
            const auto seconds = fed.playBlock();
            worst = std::max (worst, seconds);
            earlySum += seconds;
        }
        for (int b = early; b < later; ++b)
            ringSum += fed.playBlock();
        state.SetIterationTime (worst);
    }
    state.counters["mean"] = benchmark::Counter (earlySum * 1.0e6 / (double) (early * state.iterations()));
    state.counters["ring"] = benchmark::Counter (ringSum * 1.0e6 / (double) ((later - early) * state.iterations()));
}

// The worst block of 64 in the 100 ms after the chorus, the flutter, the
// delay and the reverb are switched off under noise (all six on before), as
// their fades end and their lines are cleared a slice at a time: the
// manual time per iteration is that block's; "mean" the mean block.
// Argument: the rate (Hz).
void switchOffWorstBlock (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    constexpr Switches linesOff { 1, 1, 0, 0, 0, 0 };
    NoiseFedChain fed (rate);

    const int early = (int) std::ceil (0.1 * rate / NoiseFedChain::size);
    double sum = 0.0;
    for (auto _ : state)
    {
        fed.chain->updateEffectOrder (inOrder, allOn);
        for (int b = 0; b < (int) rate / NoiseFedChain::size; ++b)
            fed.playBlock();
        fed.chain->updateEffectOrder (inOrder, linesOff);
        double worst = 0.0;
        for (int b = 0; b < early; ++b)
        {
            const auto seconds = fed.playBlock();
            worst = std::max (worst, seconds);
            sum += seconds;
        }
        state.SetIterationTime (worst);
    }
    state.counters["mean"] = benchmark::Counter (sum * 1.0e6 / (double) (early * state.iterations()));
}

void wholeChainSecond (benchmark::State& state)
{
    runSecond (state, { 1, 1, 1, 1, 1, 1 });
}

void idleChainSecond (benchmark::State& state)
{
    runSecond (state, { 0, 0, 0, 0, 0, 0 });
}
} // namespace

BENCHMARK (effectSecond)->DenseRange (0, numEffectTypes - 1)->Unit (benchmark::kMillisecond);
BENCHMARK (effectSecondNarrow)->Arg (2)->Arg (3)->Arg (5)->Unit (benchmark::kMillisecond);
BENCHMARK (effectSilenceSecond)->DenseRange (0, numEffectTypes - 1)->Unit (benchmark::kMillisecond);
BENCHMARK (effectStart)->Args ({ 2, 1 })->Args ({ 2, 10 })->Args ({ 2, 2000 })->Args ({ 3, 10 })->Args ({ 5, 0 })->Unit (benchmark::kMicrosecond);
BENCHMARK (reverbSwitchedOnSecond)->Unit (benchmark::kMillisecond);
BENCHMARK (delayRangeSecond)->DenseRange (0, 2)->Unit (benchmark::kMillisecond);
BENCHMARK (moveBlocks)->Args ({ 48000, 0 })->Args ({ 48000, 1 })->Args ({ 192000, 0 })->Args ({ 192000, 1 })->Unit (benchmark::kMicrosecond);
BENCHMARK (moveWorstBlock)->Args ({ 48000, 0 })->Args ({ 48000, 1 })->Args ({ 48000, 2 })->Args ({ 48000, 3 })->Args ({ 192000, 0 })->Args ({ 192000, 1 })
    ->UseManualTime()->Iterations (12)->Unit (benchmark::kMicrosecond);
BENCHMARK (switchOffWorstBlock)->Arg (48000)->Arg (192000)->UseManualTime()->Iterations (12)->Unit (benchmark::kMicrosecond);
BENCHMARK (wholeChainSecond)->Unit (benchmark::kMillisecond);
BENCHMARK (idleChainSecond)->Unit (benchmark::kMillisecond);

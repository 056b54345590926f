#include "parameters/MatrixPasses.h"
#include "parameters/MatrixTestSupport.h"
#include <benchmark/benchmark.h>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
constexpr int numVoices = 8;
constexpr int samplesPerBlock = 512;

using matrixtest::makeValue;

// A patch of 16 rows on 8 voices: 8 per-voice rows (a disabled parent and one
// child per voice, two of them from fast sources) and 8 global rows, two of them
// scaled by a second source. Every value the rows reach is owned here.
struct Patch
{
    Patch()
    {
        const char* perVoiceSources[] = { "LFO1", "LFO2", "LFO3", "ADSR1", "ADSR2", "ADSR3", "VELOCITY", "KEYTRACK" };
        const char* perVoiceDestinations[] = { "FILTERFREQ", "FILTER2FREQ", "OSC1GAIN", "OSC2GAIN",
                                               "FILTERRES", "OSC1PAN", "OSC2PAN", "OSC1SHAPE" };
        const char* globalSources[] = { "MODWHEEL", "AFTERTOUCH", "SLOP", "LFO1", "LFO2", "MODWHEEL", "AFTERTOUCH", "LFO3" };
        const char* globalDestinations[] = { "REVERBDRYWET", "DELAYMIX", "CHORUSMIX", "FXFILTERFREQ",
                                             "SATDRIVE", "FLUTTERMIX", "DELAYFEEDBACK", "OUTPUTGAIN" };

        int rowId = 0;
        for (int row = 0; row < 8; ++row)
        {
            ++rowId;
            auto parentSource = keep (makeValue (perVoiceSources[row], 0.5f));
            auto parentDestination = keep (makeValue (perVoiceDestinations[row], 0.3f));
            connections.add ({ parentSource, parentDestination, true, false, 0.4f, true, rowId, none });

            for (int voice = 1; voice <= numVoices; ++voice)
            {
                auto source = keep (makeValue (perVoiceSources[row], 0.1f * (float) voice));
                auto destination = keep (makeValue (perVoiceDestinations[row], 0.3f));
                destination->voiceNumber = voice;
                source->isLatestVoiceValue = voice == numVoices;
                destination->setExponential (row < 2);
                connections.add ({ source, destination, true, true, 0.4f, false, rowId, none });
            }
        }

        for (int row = 0; row < 8; ++row)
        {
            ++rowId;
            auto source = keep (makeValue (globalSources[row], 0.7f));
            source->isLatestVoiceValue = true;
            auto destination = keep (makeValue (globalDestinations[row], 0.5f));
            auto secondary = row < 2 ? keep (makeValue ("MODWHEEL", 0.5f)) : none;
            connections.add ({ source, destination, false, false, -0.3f, false, rowId, secondary });
        }
    }

    std::shared_ptr<ConnectableValue> keep (std::shared_ptr<ConnectableValue> value)
    {
        values.push_back (value);
        return value;
    }

    std::vector<std::shared_ptr<ConnectableValue>> values;
    std::shared_ptr<ConnectableValue> none = keep (makeValue ("NONE", 0.0f));
    MatrixConnectionArray connections;
};

// The matrix's share of the render loop: per sample, advance the counter, run
// the passes that are due and restart the counter after a slow pass, optionally
// inside the per-sample lock the processor takes. Reported per sample.
void matrixPassesPerSample (benchmark::State& state)
{
    const auto fastDivisor = static_cast<int> (state.range (0));
    const auto slowDivisor = static_cast<int> (state.range (1));
    const bool takeLock = state.range (2) != 0;

    Patch patch;
    std::recursive_mutex matrixMutex;
    int sampleCounter = 0;

    for (auto _ : state)
    {
        for (int sample = 0; sample < samplesPerBlock; ++sample)
        {
            std::unique_lock lock (matrixMutex, std::defer_lock);
            if (takeLock)
                lock.lock();

            ++sampleCounter;
            const bool fastDue = sampleCounter % fastDivisor == 0;
            const bool slowDue = sampleCounter % slowDivisor == 0;
            runMatrixPasses (patch.connections, fastDue, slowDue);
            if (slowDue)
                sampleCounter = 0;
        }
        benchmark::ClobberMemory();
    }

    const auto samples = static_cast<double> (state.iterations()) * samplesPerBlock;
    state.SetItemsProcessed (static_cast<int64_t> (samples));
    state.counters["per_sample"] = benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// One run of both passes over a thousand rows as the many-row presets hold
// them: half global (SLOP to REVERBDRYWET), half per voice (LFO1 to
// FILTERFREQ: a disabled parent and a child on each of eight voices), every
// row without a second source: 5,000 connections, most of them naming a
// value their neighbour names too. With "beside_load" 1, another thread
// meanwhile copies the rows a load would build for the same sound (the same
// global values, new voices' own), as a load's thread does while it builds
// and stores them.
struct ThousandRows
{
    explicit ThousandRows (const std::shared_ptr<ConnectableValue>& noneToUse) : none (noneToUse)
    {
        for (int voice = 1; voice <= numVoices; ++voice)
        {
            voiceLfos.push_back (makeValue ("LFO1", 0.1f * (float) voice));
            voiceCutoffs.push_back (makeValue ("FILTERFREQ", 0.3f));
            voiceCutoffs.back()->voiceNumber = voice;
        }
    }

    MatrixConnectionArray build (const std::shared_ptr<ConnectableValue>& slop, const std::shared_ptr<ConnectableValue>& dryWet,
                                 const std::shared_ptr<ConnectableValue>& lfo, const std::shared_ptr<ConnectableValue>& cutoff) const
    {
        MatrixConnectionArray connections;
        for (int row = 0; row < 1000; ++row)
        {
            const float amount = (float) (row % 97) / 128.0f;
            if (row % 2 == 0)
            {
                connections.add ({ slop, dryWet, false, false, amount, false, row + 1, none });
                continue;
            }
            connections.add ({ lfo, cutoff, true, false, amount, true, row + 1, none });
            for (size_t voice = 0; voice < (size_t) numVoices; ++voice)
                connections.add ({ voiceLfos[voice], voiceCutoffs[voice], true, true, amount, false, row + 1, none });
        }
        return connections;
    }

    std::shared_ptr<ConnectableValue> none;
    std::vector<std::shared_ptr<ConnectableValue>> voiceLfos, voiceCutoffs;
};

void matrixPassOverAThousandRows (benchmark::State& state)
{
    const auto none = makeValue ("NONE", 0.0f);
    const auto slop = makeValue ("SLOP", 0.5f);
    slop->isLatestVoiceValue = true;
    const auto dryWet = makeValue ("REVERBDRYWET", 0.3f);
    const auto lfo = makeValue ("LFO1", 0.5f);
    const auto cutoff = makeValue ("FILTERFREQ", 0.3f);

    const ThousandRows playing (none), incoming (none);
    auto connections = playing.build (slop, dryWet, lfo, cutoff);
    const auto loaded = incoming.build (slop, dryWet, lfo, cutoff);

    std::atomic<bool> stop { false };
    std::thread load;
    if (state.range (0) != 0)
        load = std::thread ([&loaded, &stop]
        {
            while (! stop)
            {
                auto copy = loaded;
                benchmark::DoNotOptimize (copy.size());
            }
        });

    for (auto _ : state)
    {
        runMatrixPasses (connections, true, true);
        benchmark::ClobberMemory();
    }

    stop = true;
    if (load.joinable())
        load.join();
    state.counters["connections"] = connections.size();
}
} // namespace

BENCHMARK (matrixPassOverAThousandRows)->ArgName ("beside_load")->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond)->UseRealTime();

BENCHMARK (matrixPassesPerSample)
    ->Args ({ 250, 250, 0 })
    ->Args ({ 1, 1, 0 })
    ->Args ({ 250, 250, 1 })
    ->ArgNames ({ "fastDivisor", "slowDivisor", "lock" });

#include "processor/QuorvaneAudioProcessor.h"
#include "TimedMidi.h"

#include <benchmark/benchmark.h>

// The whole plug-in under load, as the host calls it: processBlock at 48 kHz in
// blocks of 512, with an eight-note chord held on every voice (all seven
// oscillators, Sine .. Saw-Square, both filters on with the filter envelope
// sweeping), 16 matrix rows (half of them per voice) and all six effects on.
// Variants: that full patch; the same with one voice; eight voices with every
// effect off. Each iteration renders 10 s; "cpu_per_audio_second" is the CPU
// time spent per second of audio (0.05 means 5 % of one core).

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double audioSeconds = 10.0;

void set (juce::AudioProcessorValueTreeState& state, const juce::String& id, float plain)
{
    auto* parameter = state.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

struct Variant
{
    int voices;
    bool effects;
};

constexpr Variant variants[] = { { 8, true }, { 1, true }, { 8, false } };

void setUpPatch (QuorvaneAudioProcessor& processor, const Variant& variant)
{
    auto& p = processor.parameters;
    set (p, "NUMVOICES", (float) variant.voices);
    set (p, "OUTGAIN", 0.5f);
    for (int n = 1; n <= 7; ++n)
    {
        const juce::String osc ("OSC" + juce::String (n));
        set (p, osc + "ON", 1.0f);
        set (p, osc + "WAVETYPE", (float) n);
        set (p, osc + "GAIN", 0.2f);
        set (p, osc + "FINE", (float) n * 3.0f - 12.0f);
    }
    set (p, "FILTER1ONOFF", 1.0f);
    set (p, "FILTER2ONOFF", 1.0f);
    set (p, "FILTERFREQ", 800.0f);
    set (p, "FILTER2FREQ", 6000.0f);
    set (p, "AMOUNT", 40.0f);
    set (p, "FILTERATTACK", 0.2f);
    set (p, "FILTERDECAY", 1.5f);
    set (p, "FILTERSUSTAIN", 0.3f);
    set (p, "ADSR3ONOFF", 1.0f);
    set (p, "LFO3ONOFF", 1.0f);
    for (const auto& ids : EffectChain::parameterIds)
        set (p, ids.onSwitchId, variant.effects ? 1.0f : 0.0f);
    set (p, "DELAYFEEDBACK", 0.4f);
    set (p, "SATAMOUNT", 3.0f);
}

void addRows (QuorvaneAudioProcessor& processor)
{
    struct Row { const char* source; const char* destination; float amount; };
    const Row rows[] = {
        // per voice
        { "LFO1", "FILTERFREQ", 0.3f }, { "LFO2", "OSC1PAN", 0.5f }, { "ADSR2", "OSC2SHAPE", 0.4f },
        { "VELOCITY", "OSC3GAIN", 0.3f }, { "KEYTRACK", "FILTER2FREQ", 0.2f }, { "ADSR3", "OSC4FINE", 0.1f },
        { "LFO3", "FILTERRES", 0.2f }, { "MODWHEEL", "OSC5PAN", -0.3f },
        // global
        { "SLOP", "REVERBDRYWET", 0.1f }, { "VOICEMOD", "CHORUSMIX", 0.2f }, { "V1MOD", "DELAYDRYWET", 0.1f },
        { "SLOP", "FXFILTERFREQ", -0.2f }, { "VOICEMOD", "SATDRYWET", -0.1f }, { "SLOP", "FLUTTERTOTALDEPTH", -0.3f },
        { "V2MOD", "REVERBMODDEPTH", 0.2f }, { "SLOP", "V1PAN", 0.1f },
    };
    for (const auto& row : rows)
        processor.addConnection (row.source, row.destination, "NONE", -1, false, row.amount);
}

void wholeProcessBlock (benchmark::State& state)
{
    const auto& variant = variants[state.range (0)];
    QuorvaneAudioProcessor processor;
    setUpPatch (processor, variant);
    processor.prepareToPlay (sampleRate, blockSize);
    addRows (processor);

    juce::MidiBuffer chord, nothing;
    for (int note : { 48, 52, 55, 59, 62, 64, 67, 71 })
        chord.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);

    juce::AudioBuffer<float> block (2, blockSize);
    const int numBlocks = (int) (audioSeconds * sampleRate / blockSize);

    for (auto _ : state)
    {
        for (int b = 0; b < numBlocks; ++b)
        {
            block.clear();
            processor.processBlock (block, b == 0 ? chord : nothing);
            benchmark::DoNotOptimize (block.getReadPointer (0)[blockSize - 1]);
        }
    }

    state.counters["cpu_per_audio_second"] = benchmark::Counter ((double) state.iterations() * audioSeconds,
                                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The engine's speed figures, played as a musician plays: processBlock at
// 48 kHz in blocks of 512 on eight voices, a chord of eight notes struck every
// second and held 0.8 s, the mod wheel moving through every block. Two
// patches: the default sound as a fresh instance has it (seven saws, filter 1,
// no effects) and the full one (also filter 2, the third envelope, all three
// LFOs and all six effects). Four scenes: each patch playing; the default
// sound once its last note's release has ended (a chord played and released
// before the timing starts, then silence); the full patch never played (its
// effects idling on silence, after half a minute of it before the timing
// starts, so what is timed is the idling and not the tails dying away). Both
// patches playing also run at 96 kHz, where every unit does twice the work
// per audio second. Each iteration renders 10 s; the counter is CPU time per
// second of audio, and each case runs several times so that its median is
// reported.
struct SpeedCase
{
    const char* label;
    bool fullPatch;
    enum Scene { playing, afterRelease, neverPlayed } scene;
    double rate = sampleRate;
};

constexpr SpeedCase speedCases[] = {
    { "default patch playing", false, SpeedCase::playing },
    { "full patch playing", true, SpeedCase::playing },
    { "default patch after the last release", false, SpeedCase::afterRelease },
    { "full patch never played", true, SpeedCase::neverPlayed },
    { "default patch playing at 96 kHz", false, SpeedCase::playing, 96000.0 },
    { "full patch playing at 96 kHz", true, SpeedCase::playing, 96000.0 },
};

void setUpFullPatch (QuorvaneAudioProcessor& processor)
{
    auto& p = processor.parameters;
    for (const char* id : { "FILTER2ONOFF", "ADSR3ONOFF", "LFO2ONOFF", "LFO3ONOFF" })
        set (p, id, 1.0f);
    for (const auto& ids : EffectChain::parameterIds)
        set (p, ids.onSwitchId, 1.0f);
}

// A chord every second, held 0.8 s, over the given seconds; the mod wheel
// sweeps up and down once every two seconds in steps, one per block.
TimedEvents chordsEverySecond (double seconds, double rate = sampleRate)
{
    const int chord[] = { 48, 52, 55, 59, 62, 64, 67, 71 };
    TimedEvents events;
    for (int second = 0; second < (int) seconds; ++second)
    {
        const int start = (int) (second * rate), end = start + (int) (0.8 * rate);
        for (int note : chord)
            events.emplace_back (start, juce::MidiMessage::noteOn (1, note, (juce::uint8) 100));
        for (int note : chord)
            events.emplace_back (end, juce::MidiMessage::noteOff (1, note));
    }
    const int blocksPerSweep = (int) (rate / blockSize);
    for (int b = 0; b * blockSize < (int) (seconds * rate); ++b)
    {
        const int phase = b % (2 * blocksPerSweep);
        const int value = 127 * (phase < blocksPerSweep ? phase : 2 * blocksPerSweep - phase) / blocksPerSweep;
        events.emplace_back (b * blockSize, juce::MidiMessage::controllerEvent (1, 1, value));
    }
    return events;
}

void renderSeconds (QuorvaneAudioProcessor& processor, const TimedEvents& events, double seconds, double rate = sampleRate)
{
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    const int numBlocks = (int) (seconds * rate / blockSize);
    for (int b = 0; b < numBlocks; ++b)
    {
        gatherBlockMidi (midi, events, b * blockSize, blockSize);
        block.clear();
        processor.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0)[blockSize - 1]);
    }
}

void speedFigure (benchmark::State& state)
{
    const auto& speedCase = speedCases[state.range (0)];
    state.SetLabel (speedCase.label);

    QuorvaneAudioProcessor processor;
    if (speedCase.fullPatch)
        setUpFullPatch (processor);
    processor.prepareToPlay (speedCase.rate, blockSize);

    if (speedCase.scene == SpeedCase::afterRelease)
        renderSeconds (processor, chordsEverySecond (1.0), 3.0);
    else if (speedCase.scene == SpeedCase::neverPlayed)
        renderSeconds (processor, {}, 30.0);

    const auto events = speedCase.scene == SpeedCase::playing ? chordsEverySecond (audioSeconds, speedCase.rate) : TimedEvents {};
    for (auto _ : state)
        renderSeconds (processor, events, audioSeconds, speedCase.rate);

    state.counters["cpu_per_audio_second"] = benchmark::Counter ((double) state.iterations() * audioSeconds,
                                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (speedFigure)->Unit (benchmark::kMillisecond)->DenseRange (0, (int) std::size (speedCases) - 1)->ArgName ("case")
    ->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK (wholeProcessBlock)->Unit (benchmark::kMillisecond)->Arg (0)->Arg (1)->Arg (2)->ArgName ("variant");

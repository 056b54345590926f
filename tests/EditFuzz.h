#pragma once

// Fast edits under a held chord, as a musician and a host make them: new
// orders of the six effects (all six positions written before one block),
// swaps of two, effects switched on and off, and transport starts, at random
// moments, in blocks of random length. A script is a function of its scene
// alone (its seed among it), and its first edits do not depend on how many
// follow, so a failing seed plays again the same, shorter or longer. The
// unit tests play it through the processor, the host tests through the built
// bundle; both read the output with the measures below:
//
// - runs of exact 0.0 on both channels while the chord sounds;
// - the largest step from one sample to the next between an edit and the
//   next, against the largest step the chord makes in each state the chain
//   played from echoMemorySeconds before the edit on, each rendered
//   unedited: the delay's echo, and a ring-out that plays it out after a
//   move, replay states up to a second old (a brighter one among them), so
//   the states just before and after the edit alone do not bound what the
//   chain rightly plays. (That narrower figure is kept too.)

#include "TimedMidi.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace editfuzz
{
inline const char* const positionIds[] = { "SAT_POSITION", "FILTER_POSITION", "CHORUS_POSITION",
                                           "FLUTTER_POSITION", "DELAY_POSITION", "REVERB_POSITION" };
inline const char* const switchIds[] = { "SATURATIONBYPASS", "FILTERBYPASS", "CHORUSBYPASS",
                                         "FLUTTERBYPASS", "DELAYBYPASS", "REVERBBYPASS" };
inline const char* const effectNames[] = { "saturation", "filter", "chorus", "flutter", "delay", "reverb" };

// The delay's echo time at its defaults (0.5 s), twice: a move's ring-out
// plays out what its delay heard up to an echo before the move.
constexpr double echoMemorySeconds = 1.0;
// When the chord is taken to sound: its attack and the effects' first lines
// are through (the flutter, fully wet, answers only after its delay).
constexpr double chordSoundsFromSeconds = 0.3;
// How long a state is played unedited for its own largest step: the delay's
// echoes and their repeats build up for seconds, and the chain under edits
// plays them too.
constexpr double ownStepUntilSeconds = 3.0;

// C3 C4 E4 G4, held from the first sample.
inline const TimedEvents heldChord { { 0, juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100) },
                                     { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) },
                                     { 0, juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100) },
                                     { 0, juce::MidiMessage::noteOn (1, 67, (juce::uint8) 100) } };

// What the chain is asked to play: the six positions and the six switches.
struct State
{
    std::array<int, 6> positions { 0, 1, 2, 3, 4, 5 };
    std::array<bool, 6> on { true, true, true, true, true, true };
    bool operator== (const State& other) const { return positions == other.positions && on == other.on; }
    bool operator< (const State& other) const
    {
        return positions != other.positions ? positions < other.positions : on < other.on;
    }
};

enum class Kind
{
    order,        // a new order
    swap,         // two effects' positions exchanged
    toggle,       // one effect switched on or off
    start         // the transport stops for a block and starts again
};

struct Edit
{
    int block = 0;          // before which block it lands
    int at = 0;             // that block's first sample
    Kind kind = Kind::order;
    int effect = 0, other = 0;
    State before, after;
};

struct Scene
{
    std::uint32_t seed = 1;
    double rate = 48000.0;
    int preparedBlock = 512;
    int largestBlock = 512;          // beyond preparedBlock: a host that breaks its word
    double editsPerSecond = 27.0;
    int edits = 60;
    double leadSeconds = 0.6;        // before the first edit: the chord and the effects build up
    double tailSeconds = 0.4;        // after the last
};

struct Script
{
    Scene scene;
    std::vector<int> blocks, blockStart;
    std::vector<Edit> edits;
    int totalSamples = 0;
};

// Block lengths uniform in 1..largestBlock; the gaps between edits uniform in
// (0, 2 / editsPerSecond), each edit landing before the first block that
// starts at or after its moment; three in ten a new order (a random
// permutation), three a swap, three a switch, one a transport start.
inline Script makeScript (const Scene& scene)
{
    Script script;
    script.scene = scene;
    std::mt19937 random (scene.seed);
    const auto integer = [&random] (int low, int high) { return std::uniform_int_distribution<int> (low, high) (random); };
    const auto gap = [&] { return std::uniform_real_distribution<double> (0.0, 2.0 / scene.editsPerSecond) (random); };

    State state;
    double nextEdit = scene.leadSeconds;
    int made = 0, start = 0, end = -1;
    while (end < 0 || start < end)
    {
        const int block = (int) script.blocks.size();
        for (; made < scene.edits && nextEdit * scene.rate <= start; ++made, nextEdit += gap())
        {
            Edit edit;
            edit.block = block;
            edit.at = start;
            edit.before = state;
            const int draw = integer (0, 9);
            edit.kind = draw == 0 ? Kind::start : draw <= 3 ? Kind::order : draw <= 6 ? Kind::swap : Kind::toggle;
            if (edit.kind == Kind::order)
                std::shuffle (state.positions.begin(), state.positions.end(), random);
            if (edit.kind == Kind::swap)
            {
                edit.effect = integer (0, 5);
                edit.other = (edit.effect + integer (1, 5)) % 6;
                std::swap (state.positions[(size_t) edit.effect], state.positions[(size_t) edit.other]);
            }
            if (edit.kind == Kind::toggle)
            {
                edit.effect = integer (0, 5);
                state.on[(size_t) edit.effect] = ! state.on[(size_t) edit.effect];
            }
            edit.after = state;
            script.edits.push_back (edit);
        }
        if (made == scene.edits && end < 0)
            end = (int) std::lround ((nextEdit + scene.tailSeconds) * scene.rate);
        const int length = integer (1, scene.largestBlock);
        script.blocks.push_back (end < 0 ? length : std::min (length, end - start));
        script.blockStart.push_back (start);
        start += script.blocks.back();
    }
    script.totalSamples = start;
    return script;
}

// Plays a script: before every block, apply (edit) for the edits that land
// there; then render (start, length, playing), the transport stopped for the
// block of a start and playing again from the next.
inline void play (const Script& script, const std::function<void (const Edit&)>& apply,
                  const std::function<void (int start, int length, bool playing)>& render)
{
    size_t next = 0;
    for (size_t b = 0; b < script.blocks.size(); ++b)
    {
        bool stopped = false;
        for (; next < script.edits.size() && script.edits[next].block == (int) b; ++next)
        {
            stopped = stopped || script.edits[next].kind == Kind::start;
            apply (script.edits[next]);
        }
        render (script.blockStart[b], script.blocks[b], ! stopped);
    }
}

inline float largestStep (const juce::AudioBuffer<float>& out, int start, int end, int* where = nullptr)
{
    float largest = 0.0f;
    for (int c = 0; c < out.getNumChannels(); ++c)
        for (int i = std::max (1, start); i < std::min (end, out.getNumSamples()); ++i)
            if (const float step = std::abs (out.getSample (c, i) - out.getSample (c, i - 1)); step > largest)
            {
                largest = step;
                if (where != nullptr)
                    *where = i;
            }
    return largest;
}

struct Figures
{
    int zeroRuns = 0;              // longer than 1 ms
    int longestZeroRun = 0;        // samples
    int longestZeroRunAt = -1;
    double stepRatio = 0.0;        // the largest step against its states' own
    int stepAt = -1;
    double endStatesStepRatio = 0.0;   // against the states just before and after the edit alone
    double longestZeroRunMs (double rate) const { return 1000.0 * longestZeroRun / rate; }
};

// The figures of a played script; ownStep gives the largest step of the
// chord in a state, played unedited.
inline Figures measure (const Script& script, const juce::AudioBuffer<float>& out,
                        const std::function<float (const State&)>& ownStep)
{
    Figures f;
    const double rate = script.scene.rate;
    const int millisecond = (int) std::lround (0.001 * rate);

    int runStart = -1;
    for (int i = (int) std::lround (chordSoundsFromSeconds * rate); i <= out.getNumSamples(); ++i)
    {
        const bool zero = i < out.getNumSamples() && out.getSample (0, i) == 0.0f && out.getSample (1, i) == 0.0f;
        if (zero && runStart < 0)
            runStart = i;
        if (! zero && runStart >= 0)
        {
            if (i - runStart > millisecond)
                ++f.zeroRuns;
            if (i - runStart > f.longestZeroRun)
            {
                f.longestZeroRun = i - runStart;
                f.longestZeroRunAt = runStart;
            }
            runStart = -1;
        }
    }

    const int memory = (int) std::lround (echoMemorySeconds * rate);
    for (size_t k = 0; k < script.edits.size(); ++k)
    {
        const auto& edit = script.edits[k];
        const int end = k + 1 < script.edits.size() ? script.edits[k + 1].at : script.totalSamples;
        if (end <= edit.at)
            continue;
        const float endStates = std::max (ownStep (edit.before), ownStep (edit.after));
        float own = endStates;
        for (size_t j = 0; j <= k; ++j)
            if (script.edits[j].at + memory > edit.at)
                own = std::max (own, ownStep (script.edits[j].before));
        int at = edit.at;
        const float step = largestStep (out, edit.at, end, &at);
        const double ratio = step / std::max (1.0e-9f, own);
        f.endStatesStepRatio = std::max (f.endStatesStepRatio, (double) step / std::max (1.0e-9f, endStates));
        if (ratio > f.stepRatio)
        {
            f.stepRatio = ratio;
            f.stepAt = at;
        }
    }
    return f;
}

inline std::string describe (const Figures& f, double rate)
{
    return std::to_string (f.zeroRuns) + " runs of exact zero over 1 ms (longest " + std::to_string (f.longestZeroRunMs (rate))
           + " ms at " + std::to_string (f.longestZeroRunAt / rate) + " s); largest step " + std::to_string (f.stepRatio)
           + " x its states' own (at " + std::to_string (f.stepAt / rate) + " s), " + std::to_string (f.endStatesStepRatio)
           + " x the edits' end states' own";
}
} // namespace editfuzz

#pragma once

// The tone of the delay's echoes (DELAYHPF, DELAYLPF): per side a 12 dB per
// octave Butterworth high-pass followed by a 12 dB per octave Butterworth
// low-pass. DelayModule runs it on what it reads from its lines, inside the
// feedback loop, so every repeat passes it once more and the echoes grow
// darker (or thinner) as they fade. It lives inside the module, so inside the
// effect slot that is made writable at switch-on, and runs on the audio
// thread without allocating; the cutoffs arrive once per block.
//
// Each filter is a state-variable filter on trapezoidal integrators: its state
// is the integrators' charge, which does not jump when the cutoff does, so a
// cutoff that moves on every sample neither clicks nor zips. The cutoffs glide
// toward their settings in pitch (a jump of ten octaves moves as evenly as one
// of an octave), with a time constant in seconds, alike at every rate. With
// the range open at both ends (the parameters' 20 Hz and 21 kHz) the echoes
// pass untouched, bit for bit as the delay always sounded there (a feedback of
// 1 holds its loop for good); leaving or reaching the open range fades
// between the filtered and the untouched echoes.

#include <algorithm>
#include <immintrin.h>

class EchoFilter
{
public:
    // The ends of DELAYHPF's and DELAYLPF's range.
    static constexpr float lowestCutoff = 20.0f;
    static constexpr float highestCutoff = 21000.0f;

    // The glide's time constant and the fade's length.
    static constexpr double glideSeconds = 0.02;
    static constexpr double fadeSeconds = 0.02;

    // Sets the rate; a new rate empties the filters and puts the cutoffs at
    // their settings. Not for the audio thread while it processes.
    void prepare (double sampleRate) noexcept;

    // The cutoffs the filters glide toward, in Hz (once per block; designs
    // anew only when they change). A cutoff near or beyond the rate's Nyquist
    // frequency is held just below it.
    void setCutoffs (float highPass, float lowPass) noexcept;

    // The cutoffs and the fade stand at their settings at once: a delay that
    // starts sounds with its range from the first echo.
    void takeSettingsAtOnce() noexcept;

    // numSamples samples of the glide and the fade at once (for samples not
    // processed, which the filters saw as silence).
    void glideOver (long long numSamples) noexcept;

    // Empties the filters; the cutoffs stay.
    void reset() noexcept;

    bool holdsOnlySilence (float level) const noexcept;

    // Runs, ahead of the audio thread, what its first filtered block runs
    // (see the .cpp). Not for the audio thread.
    void mapPagesAhead() const noexcept;

    // Whether the echoes pass untouched for now: the range is open and the
    // fade has ended. process need not run then.
    bool passesUntouched() const noexcept { return fade == 0.0f && fadeTarget == 0.0f; }

    // Before a run of samples: how many process may take next (at least 1),
    // up to the end of the glide's stretch. (The loop over them then calls
    // nothing, which lets the compiler keep the filter in registers.)
    int startRun() noexcept
    {
        if (stretchLeft == 0)
            startStretch();
        return stretchLeft;
    }

    // One sample of each side's echo, in place, within a run (startRun).
    [[gnu::always_inline]] void process (float& left, float& right) noexcept
    {
        --stretchLeft;

        // (a glide that stands keeps its design; the stretch's start tells)
        if (gliding)
        {
            highDesign = Design::of (highPass.g += highPass.increment);
            lowDesign = Design::of (lowPass.g += lowPass.increment);
        }
        fade = fade < fadeTarget ? std::min (fade + fadeStep, fadeTarget) : std::max (fade - fadeStep, fadeTarget);

        // (both sides at once, in the first two lanes of a register)
        const auto in = _mm_setr_ps (left, right, 0.0f, 0.0f);
        const auto filtered = lowDesign.lowPassOf (highDesign.highPassOf (in, highState), lowState);
        const auto out = _mm_add_ps (in, _mm_mul_ps (_mm_set1_ps (fade), _mm_sub_ps (filtered, in)));
        left = _mm_cvtss_f32 (out);
        right = _mm_cvtss_f32 (_mm_shuffle_ps (out, out, _MM_SHUFFLE (1, 1, 1, 1)));
    }

    // After a block's samples: a fade to the open range that has ended leaves
    // the filters empty and at the open range's cutoffs, so a later fade in
    // starts from there and from silence.
    void finishBlock() noexcept;

private:
    // The two integrators of one filter, the left side's in the first lane
    // and the right side's in the second (the other two stay 0).
    struct State
    {
        __m128 first = _mm_setzero_ps(), second = _mm_setzero_ps();
    };

    // The filter for one cutoff, from g = tan (π × cutoff / rate), with a
    // damping of √2: a Butterworth pair of poles.
    struct Design
    {
        static constexpr float damping = 1.41421356f;

        __m128 a1, a2, a3;

        static Design of (float g) noexcept
        {
            const auto a1 = 1.0f / (1.0f + g * (g + damping));
            return { _mm_set1_ps (a1), _mm_set1_ps (g * a1), _mm_set1_ps (g * g * a1) };
        }

        __m128 lowPassOf (__m128 input, State& state) const noexcept
        {
            __m128 band;
            return step (input, state, band);
        }

        // What remains of the input once its band-pass and low-pass parts
        // are taken away.
        __m128 highPassOf (__m128 input, State& state) const noexcept
        {
            __m128 band;
            const auto low = step (input, state, band);
            return _mm_sub_ps (_mm_sub_ps (input, _mm_mul_ps (_mm_set1_ps (damping), band)), low);
        }

        // One step of the integrators; returns the low-pass output.
        __m128 step (__m128 input, State& state, __m128& band) const noexcept
        {
            const auto v3 = _mm_sub_ps (input, state.second);
            band = _mm_add_ps (_mm_mul_ps (a1, state.first), _mm_mul_ps (a2, v3));
            const auto low = _mm_add_ps (_mm_add_ps (state.second, _mm_mul_ps (a2, state.first)), _mm_mul_ps (a3, v3));
            state.first = _mm_sub_ps (_mm_add_ps (band, band), state.first);
            state.second = _mm_sub_ps (_mm_add_ps (low, low), state.second);
            return low;
        }
    };

    // One cutoff's g on its way to the setting's. The glide is exponential
    // in the logarithm of g (in pitch, well below Nyquist); it is worked out
    // exactly at the end of each short stretch of samples, and g moves in
    // even steps within the stretch: a sample of a glide costs an addition
    // and a design, one with no exponential.
    struct Glide
    {
        float g = 0.0f, increment = 0.0f;
        float target = 0.0f;              // g of the setting
        double logAtEnd = 0.0, logTarget = 0.0;
    };

    // Samples per stretch of the glide: short against its time constant at
    // every rate (0.7 ms at 44.1 kHz).
    static constexpr int stretchLength = 32;

    void startStretch() noexcept;

    // The glides' targets and the fade's from the cutoffs, at the rate.
    void design() noexcept;
    float gFor (float cutoff) const noexcept;
    void jumpToSettings() noexcept;

    Glide highPass, lowPass;
    Design highDesign = Design::of (0.0f), lowDesign = Design::of (0.0f);    // where the glides stand
    State highState, lowState;
    int stretchLeft = 0;
    bool gliding = false;
    float fade = 0.0f, fadeTarget = 0.0f, fadeStep = 1.0f;
    float highCutoff = lowestCutoff, lowCutoff = highestCutoff;
    double stretchDecay = 0.0, sampleDecay = 0.0;    // of the glide's remaining distance
    double rate = 0.0;
};


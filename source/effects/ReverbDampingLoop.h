#pragma once

// The coefficients of the reverb's first allpass line and of the damping
// filter around it (ReverbModule). The filter's state is subtracted from the
// line's input, and the line passes part of its input straight to its
// output, which the filter takes in the same sample: a loop of one sample,
// a recursion whose time constant is counted in samples, so it shapes the
// tail differently at every rate if its coefficients stay the same. At the
// reference rate (ReferenceRate.h) the coefficients are those the reverb
// was voiced with; at any other rate they are chosen so that the loop's
// three responses (what the line's ring gets back per pass, what it gets of
// the filtered input and of the predelayed input) stand as they do there at
// the same frequencies, and what goes on to the next line is what it is
// there. The network then decays, and sounds as loud, alike at every rate,
// at every feedback.
//
// Per sample, with p the predelayed input, l the filtered input, y the
// line's output and s the damping state:
//   s = injection × p + dampingB × s
//   the line's input u = inputGain × l − s (the s of the sample before, with
//   the injection of this one)
//   s = dampingA × y + dampingB × s
//   on to the next line: y, or fromLine × y + fromInput × u when mixesOutput.
struct ReverbDampingLoop
{
    float lineGain = 0.0f;
    float dampingA = 1.0f, dampingB = 0.0f;
    float injection = 1.0f;
    float inputGain = 1.0f;
    float fromLine = 1.0f, fromInput = 0.0f;
    bool mixesOutput = false;

    // For the line's allpass gain (from the decay) and the damping filter's
    // cutoff (in hertz at the reference rate, cutoffScale × cutoff) at the
    // given integer rate.
    static ReverbDampingLoop at (int sampleRate, float allpassGain, double cutoffScale, float cutoff) noexcept;
};

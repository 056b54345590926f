#include "effects/EchoFilter.h"

#include <cmath>
#include <juce_core/juce_core.h>

void EchoFilter::prepare (double sampleRate) noexcept
{
    if (! (std::isfinite (sampleRate) && sampleRate > 0.0))
        return;

    const bool newRate = sampleRate != rate;
    rate = sampleRate;
    sampleDecay = std::exp (-1.0 / (glideSeconds * rate));
    stretchDecay = std::pow (sampleDecay, (double) stretchLength);
    fadeStep = (float) (1.0 / std::max (1.0, fadeSeconds * rate));
    design();

    // (what the filters hold was shaped at the old rate)
    if (newRate)
    {
        reset();
        jumpToSettings();
    }
}

void EchoFilter::setCutoffs (float highPassCutoff, float lowPassCutoff) noexcept
{
    if (highPassCutoff == highCutoff && lowPassCutoff == lowCutoff)
        return;

    highCutoff = highPassCutoff;
    lowCutoff = lowPassCutoff;
    design();
}

void EchoFilter::design() noexcept
{
    if (rate <= 0.0)
        return;

    for (auto [glide, cutoff] : { std::pair { &highPass, highCutoff }, std::pair { &lowPass, lowCutoff } })
    {
        glide->target = gFor (cutoff);
        glide->logTarget = std::log ((double) glide->target);
    }
    fadeTarget = highCutoff <= lowestCutoff && lowCutoff >= highestCutoff ? 0.0f : 1.0f;
}

float EchoFilter::gFor (float cutoff) const noexcept
{
    // The integrators' gain warps the cutoff so that the response below
    // Nyquist is the analogue filter's at every rate. Toward Nyquist the warp
    // grows without bound: 0.49 of the rate is as far as a cutoff goes.
    const auto limited = juce::jlimit (1.0, 0.49 * rate, std::isfinite (cutoff) ? (double) cutoff : 1.0);
    return (float) std::tan (juce::MathConstants<double>::pi * limited / rate);
}

void EchoFilter::startStretch() noexcept
{
    for (auto* glide : { &highPass, &lowPass })
    {
        const auto remaining = (glide->logAtEnd - glide->logTarget) * stretchDecay;

        // Within a millionth of the setting's g the glide has arrived: g
        // then stands exactly there and stops moving (steps of rounding
        // size would keep it designing anew on every sample).
        if (std::abs (remaining) < 1.0e-6)
        {
            glide->logAtEnd = glide->logTarget;
            glide->g = glide->target;
            glide->increment = 0.0f;
            continue;
        }
        glide->logAtEnd = glide->logTarget + remaining;
        glide->increment = ((float) std::exp (glide->logAtEnd) - glide->g) / (float) stretchLength;
    }
    stretchLeft = stretchLength;
    gliding = highPass.increment != 0.0f || lowPass.increment != 0.0f;
    highDesign = Design::of (highPass.g);
    lowDesign = Design::of (lowPass.g);
}

void EchoFilter::jumpToSettings() noexcept
{
    for (auto* glide : { &highPass, &lowPass })
    {
        glide->g = glide->target;
        glide->logAtEnd = glide->logTarget;
        glide->increment = 0.0f;
    }
    stretchLeft = 0;
    gliding = false;
    fade = fadeTarget;
}

void EchoFilter::takeSettingsAtOnce() noexcept
{
    jumpToSettings();
    finishBlock();
}

void EchoFilter::glideOver (long long numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    const auto decay = std::pow (sampleDecay, (double) numSamples);
    for (auto* glide : { &highPass, &lowPass })
    {
        // (from where g stands: a stretch under way is cut short)
        const auto now = std::log ((double) std::max (glide->g, 1.0e-9f));
        glide->logAtEnd = glide->logTarget + (now - glide->logTarget) * decay;
        glide->g = (float) std::exp (glide->logAtEnd);
        glide->increment = 0.0f;
    }
    stretchLeft = 0;
    gliding = false;

    const auto fadeMove = (float) std::min (1.0, (double) numSamples * fadeStep);
    fade = fade < fadeTarget ? std::min (fade + fadeMove, fadeTarget) : std::max (fade - fadeMove, fadeTarget);
    finishBlock();
}

void EchoFilter::reset() noexcept
{
    highState = lowState = {};
}

void EchoFilter::finishBlock() noexcept
{
    if (! passesUntouched())
        return;

    reset();
    jumpToSettings();
}

bool EchoFilter::holdsOnlySilence (float level) const noexcept
{
    for (const auto& state : { highState, lowState })
    {
        alignas (16) float lanes[2][4];
        _mm_store_ps (lanes[0], state.first);
        _mm_store_ps (lanes[1], state.second);
        for (const auto* integrator : lanes)
            if (! (std::abs (integrator[0]) < level && std::abs (integrator[1]) < level))
                return false;
    }
    return true;
}

void EchoFilter::mapPagesAhead() const noexcept
{
    // A filtered block designs anew for each new cutoff and glides through
    // the maths library's tangent, logarithm and exponential, whose tables
    // and branches for each range lie on pages of their own: on the audio
    // thread the first read of one costs a page fault, as a first write
    // does. A filter of its own (the audio thread may be running this one)
    // run here across every cutoff maps them all.
    if (rate <= 0.0)
        return;

    EchoFilter copy;
    copy.prepare (rate);
    constexpr int designs = 64;
    volatile float out = 0.0f;
    for (int i = 0; i <= designs; ++i)
    {
        const auto share = (double) i / designs;
        copy.setCutoffs ((float) (share * share * share * rate), (float) (share * rate));
        for (int k = 0; k < stretchLength; ++k)
        {
            float left = 0.5f, right = -0.5f;
            copy.process (left, right);
            out = out + left + right;
        }
    }
    copy.glideOver (1000);
}

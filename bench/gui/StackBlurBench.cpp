#include "gui/toolkit/PathHalo.h"

#include <benchmark/benchmark.h>
#include <cmath>

// The blur of one halo mask as the oscilloscope makes it: a one-channel mask
// the size of the scope in a 1173-pixel editor (180 × 180), a trace's outline
// filled into it, blurred at the inner halo's radius (6) and the outer one's
// (8). Each iteration blurs a fresh copy of the mask.
//
// pathHaloFrame: both halos of one oscilloscope frame as the view paints them
// in that editor (a 512-point figure of a four-note chord, thickness 1.6, radii
// 6 and 8, masked by the circle's coverage) into the scope's 180 × 180 part of
// a frame whose repaint region holds a second rectangle beside it.

namespace
{
void stackBlurHaloMask (benchmark::State& state)
{
    const auto radius = (unsigned int) state.range (0);
    juce::Image mask (juce::Image::SingleChannel, 180, 180, true);
    {
        juce::Graphics g (mask);
        g.setColour (juce::Colours::white);
        juce::Path figure;
        figure.addEllipse (20.0f, 40.0f, 140.0f, 90.0f);
        g.strokePath (figure, juce::PathStrokeType (10.0f));
    }

    juce::Image work (juce::Image::SingleChannel, 180, 180, false);
    for (auto _ : state)
    {
        {
            const juce::Image::BitmapData from (mask, juce::Image::BitmapData::readOnly);
            juce::Image::BitmapData to (work, juce::Image::BitmapData::writeOnly);
            for (int y = 0; y < 180; ++y)
                std::copy (from.getLinePointer (y), from.getLinePointer (y) + 180, to.getLinePointer (y));
        }
        stackBlurImage (work, radius);
        benchmark::DoNotOptimize (work.getPixelAt (90, 90));
    }
}

void pathHaloFrame (benchmark::State& state)
{
    juce::Image frame (juce::Image::ARGB, 260, 180, true);
    juce::Image coverage (juce::Image::SingleChannel, 180, 180, true);
    {
        juce::Graphics g (coverage);
        g.setColour (juce::Colours::white);
        g.fillEllipse (2.0f, 2.0f, 176.0f, 176.0f);
    }

    juce::Path trace;
    for (int k = 0; k < 512; ++k)
    {
        const auto t = juce::MathConstants<float>::twoPi * (float) k / 512.0f;
        const auto left = std::sin (t) + 0.8f * std::sin (1.26f * t) + 0.6f * std::sin (1.5f * t + 0.3f);
        const auto right = std::sin (t + 0.7f) + 0.7f * std::sin (1.89f * t) + 0.5f * std::sin (1.26f * t + 1.0f);
        const juce::Point<float> point (90.0f + 26.0f * left, 90.0f + 26.0f * right);
        if (k == 0)
            trace.startNewSubPath (point);
        else
            trace.lineTo (point);
    }

    for (auto _ : state)
    {
        juce::Graphics g (frame);
        juce::RectangleList<int> region ({ 0, 0, 180, 180 });
        region.add ({ 200, 20, 10, 140 });
        g.reduceClipRegion (region);
        g.reduceClipRegion (juce::Rectangle<int> (0, 0, 180, 180));
        drawPathHalo (g, trace, juce::Colour (0xff7a7a40), 6, {}, 3, 1.6f, &coverage);
        drawPathHalo (g, trace, juce::Colour (0x1affffff), 8, {}, 8, 1.6f, &coverage);
        benchmark::DoNotOptimize (frame.getPixelAt (90, 90));
    }
}
} // namespace

BENCHMARK (pathHaloFrame)->Unit (benchmark::kMicrosecond);
BENCHMARK (stackBlurHaloMask)->ArgName ("radius")->Arg (6)->Arg (8)->Unit (benchmark::kMicrosecond);

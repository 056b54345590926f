#include "gui/toolkit/PathHalo.h"

#include <benchmark/benchmark.h>

// The blur of one halo mask as the oscilloscope makes it: a one-channel mask
// the size of the scope in a 1173-pixel editor (180 × 180), a trace's outline
// filled into it, blurred at the inner halo's radius (6) and the outer one's
// (8). Each iteration blurs a fresh copy of the mask.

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
} // namespace

BENCHMARK (stackBlurHaloMask)->ArgName ("radius")->Arg (6)->Arg (8)->Unit (benchmark::kMicrosecond);

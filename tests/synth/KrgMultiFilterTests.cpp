#include "synth/KrgMultiFilter.h"
#include "FilterTestHelpers.h"

#include <gtest/gtest.h>

using namespace filter_test;

// Both networks run on every sample, so at mix 0 and mix 1 the multi-mode model
// is the Korg-35 low-pass or high-pass, sample for sample, through cutoff and
// resonance changes and with drive; in between it averages the two saturated
// outputs.
TEST (KrgMultiFilter, MixCrossFadesTheKorg35Networks)
{
    struct Case { double mix; float drive; };
    const Case cases[] = { { 0.0, 0.0f }, { 1.0, 0.0f }, { 0.0, 0.7f }, { 1.0, 1.0f }, { 0.5, 0.3f }, { 0.25, 0.0f } };

    const auto input = noise (4000, 1.0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "mix " << c.mix << ", drive " << c.drive);
        KrgMultiFilter multi;
        Korg35Filter lowPass, highPass;
        highPass.setLowPass (false);
        multi.setMix (c.mix);

        for (Filter* filter : { (Filter*) &multi, (Filter*) &lowPass, (Filter*) &highPass })
            configure (*filter, 48000.0, 1200.0, 0.6, c.drive);

        for (size_t i = 0; i < input.size(); ++i)
        {
            if (i == input.size() / 2)
            {
                for (Filter* filter : { (Filter*) &multi, (Filter*) &lowPass, (Filter*) &highPass })
                {
                    filter->setCutoff (6000.0);
                    filter->setResonance (1.0);
                    filter->updateCutoff();
                }
            }

            const double low = lowPass.processSample (input[i]);
            const double high = highPass.processSample (input[i]);
            ASSERT_EQ (multi.processSample (input[i]), (1.0 - c.mix) * low + c.mix * high) << "sample " << i;
        }
    }
}

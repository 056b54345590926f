// The output stage heard through the processor: the gain and the soft limit.
#include "ProcessorTestSupport.h"
#include "processor/OutputStage.h"

#include <limits>

using namespace processortest;

TEST (OutputStage, SoftLimitBendsOnlyAbove099AndNeverPassesOne)
{
    struct Case { float in, out; };
    const Case cases[] = {
        { 0.995f, 0.99f + 0.00999999f * std::tanh (0.5000005f) },
        { -1.5f, -1.0f }, { 0.99f, 0.99f }, { -0.99f, -0.99f }, { 0.5f, 0.5f }, { 100.0f, 1.0f },
        { std::numeric_limits<float>::infinity(), 0.0f }, { std::nanf (""), 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (OutputStage::softLimit (c.in), c.out) << c.in;
    EXPECT_NEAR (OutputStage::softLimit (0.995f), 0.994621f, 1.0e-6f);

    struct GainCase { float parameter, gain; };
    for (const auto& c : { GainCase { 0.0f, 0.0f }, GainCase { 1.0f, 1.0f }, GainCase { 0.5f, 0.1294494f } })
        EXPECT_NEAR (OutputStage::gainForParameter (c.parameter), c.gain, 1.0e-6f);

    // A loud chord never leaves the stage above 1.0.
    auto processor = makePrepared ([] (QuorvaneAudioProcessor& p) { setParameter (p.parameters, "OUTGAIN", 1.0f); });
    Events chord;
    for (int note : { 48, 52, 55, 59, 62, 64, 67, 71 })
        chord.push_back ({ 0, synthtest::noteOn (note, 127) });
    const auto out = render (*processor, 20, chord);
    EXPECT_LE (out.getMagnitude (0, out.getNumSamples()), 1.0f);
    EXPECT_GT (out.getMagnitude (0, out.getNumSamples()), 0.99f);
}

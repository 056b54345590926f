#include "ModulatorTestSupport.h"
#include "../../editor/EditorTestSupport.h"
#include "gui/editor/GlobalSizer.h"
#include "gui/panels/modulators/FilterPanel.h"
#include "gui/toolkit/Palette.h"
#include "processor/ProcessorTestSupport.h"
#include "synth/SynthTestSupport.h"

using namespace modtest;

namespace
{
struct FilterBench : PanelBench
{
    FilterBench()
    {
        panel.setBounds (0, 0, 500, 330);
        frame.hold (panel);
        // Lay out again with the frame's unit, now that they sit in it.
        panel.resized();
        panel.filter1.resized();
        panel.filter2.resized();
        settle();
    }

    GlobalSizer sizer;
    FilterPanel panel { processor.parameters, sizer, manager, processor.modMatrixInterface, communication, processor };
};

juce::Colour outlineOf (juce::Button& b) { return b.findColour (juce::ComboBox::outlineColourId); }
}

TEST (FilterPanel, TabsSwapTheEditorsAndTheirColours)
{
    FilterBench bench;
    auto& p = bench.panel;

    EXPECT_TRUE (p.filter1.isVisible());
    EXPECT_FALSE (p.filter2.isVisible());
    EXPECT_EQ (outlineOf (p.filter1Button), Palette::cyan);
    EXPECT_EQ (outlineOf (p.filter2Button), Palette::gridGrey);
    EXPECT_EQ (p.titleLabel.getText(), "FILTERS");

    for (int round = 0; round < 2; ++round)   // a second click on the shown tab changes nothing
    {
        p.filter2Button.triggerClick();
        runMessages (5);
        EXPECT_FALSE (p.filter1.isVisible());
        EXPECT_TRUE (p.filter2.isVisible());
        EXPECT_EQ (outlineOf (p.filter1Button), Palette::gridGrey);
        EXPECT_EQ (outlineOf (p.filter2Button), Palette::cyan);
    }

    // Both editors always share one place, so a tab never moves a knob.
    EXPECT_EQ (p.filter1.getBounds(), p.filter2.getBounds());
    EXPECT_EQ (p.filter1.getX(), (int) (0.3514 * 500));
}

TEST (FilterPanel, SwitchedOffFilterIsFadedAlsoWhenSwitchedFromAnotherThread)
{
    FilterBench bench;
    auto& p = bench.panel;
    EXPECT_FLOAT_EQ (p.filter1.getAlpha(), 1.0f);

    bench.set ("FILTER1ONOFF", 0.0f);
    bench.settle();
    EXPECT_FLOAT_EQ (p.filter1.getAlpha(), 0.2f);

    OffThreadWatch watch (p);
    automateFromThread (bench, { { "FILTER1ONOFF", { 1.0f, 0.0f } }, { "FILTER2ONOFF", { 0.0f, 1.0f } },
                                 { "FILTERTYPE", { 3.0f, 7.0f } }, { "FILTER2RES", { 2.0f, 8.0f } } });
    EXPECT_EQ (watch.offThreadChanges.load(), 0);

    bench.set ("FILTER1ONOFF", 1.0f);
    bench.set ("FILTER2ONOFF", 0.0f);
    bench.settle();
    EXPECT_FLOAT_EQ (p.filter1.getAlpha(), 1.0f);
    EXPECT_FLOAT_EQ (p.filter2.getAlpha(), 0.2f);
    EXPECT_EQ (p.filter1.filterSelectButton.filterType, 7);
}

TEST (FilterPanel, FrameTopLineStartsAtTheTitle)
{
    FilterBench bench;
    auto& p = bench.panel;
    const auto image = guitest::snapshot (p);

    // At unit 5.5 the frame's top line runs at y 7 from the title's right
    // edge; between the corner square and the title it is left open.
    const int lineY = 7;
    EXPECT_GT (image.getPixelAt (p.titleLabel.getRight() + 10, lineY).getAlpha(), 0x40);
    EXPECT_EQ (image.getPixelAt (p.titleLabel.getX() - 2, lineY).getAlpha(), 0);
    EXPECT_GT (p.titleLabel.getX(), p.filter1.getX() + 5);
}

// FILTER 2 is off by default: while a chord plays, its faded picture shows
// its knob's cutoff rather than a sliver at the left edge; switched on, it
// follows the voices, and switched off again, its knob.
TEST (FilterPanel, ASwitchedOffFiltersPictureShowsItsKnobsCutoffWhileVoicesSound)
{
    FilterBench bench;
    auto& processor = bench.processor;
    auto& drawing = bench.panel.filter2.filterSelectButton.drawing;
    processor.prepareToPlay (processortest::sampleRate, processortest::blockSize);
    bench.set ("FILTER2FREQ", 5000.0f);
    ASSERT_EQ (bench.raw ("FILTER2ONOFF"), 0.0f);
    bench.panel.filter2Button.triggerClick();

    processortest::render (processor, 8, { { 0, synthtest::noteOn (60) }, { 0, synthtest::noteOn (64) } });
    bench.settle();
    ASSERT_NE (processor.liveCutoff1.load(), 0.0f) << "voices sound";
    EXPECT_FLOAT_EQ (drawing.cutoff, bench.raw ("FILTER2FREQ"));
    EXPECT_FLOAT_EQ (bench.panel.filter2.getAlpha(), 0.2f);

    bench.set ("FILTER2ONOFF", 1.0f);
    processortest::render (processor, 2);
    bench.settle();
    EXPECT_FLOAT_EQ (drawing.cutoff, processor.liveCutoff2.load());

    bench.set ("FILTER2ONOFF", 0.0f);
    processortest::render (processor, 2);
    bench.settle();
    EXPECT_FLOAT_EQ (drawing.cutoff, bench.raw ("FILTER2FREQ"));
    processor.releaseResources();
}

namespace
{
// The whole editor in a window of its own on the test display, its clock
// running as in a host.
class FilterPanelInEditor : public editortest::EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        processor->prepareToPlay (processortest::sampleRate, processortest::blockSize);
        window = std::make_unique<guitest::ScopedDesktopWindow> (*editor, juce::Point<int> { 10, 10 });
    }

    void TearDown() override
    {
        window.reset();
        processor->releaseResources();
        EditorFixture::TearDown();
    }

    std::unique_ptr<guitest::ScopedDesktopWindow> window;
};
}

// With rows on FREQ (the mod wheel, at 0) and RES (an LFO) and no note, the
// editor's own clock carries every change of those knobs into the picture, at
// the size the editor opens at and at its minimum: from the host's thread, by
// a preset load and by a state restore.
TEST_F (FilterPanelInEditor, InSilenceChangesOfModulatedKnobsReachThePicture)
{
    auto& filter = editor->leftSection.filterPanel.filter1;
    auto& button = filter.filterSelectButton;
    auto& parameters = processor->parameters;
    processortest::setParameter (parameters, "FILTERTYPE", 2.0f);
    processortest::setParameter (parameters, "FILTERMIX", 1.0f);
    processor->addConnection ("MODWHEEL", "FILTERFREQ", "NONE", -1, false, 0.5f);
    processor->addConnection ("LFO1", "FILTERRES", "NONE", -1, false, 0.5f);

    const auto knobNamed = [&filter] (const char* id)
    {
        for (auto* child : filter.getChildren())
            if (child->getName() == id)
                return dynamic_cast<juce::Slider*> (child);
        return static_cast<juce::Slider*> (nullptr);
    };
    const auto shows = [&] (const char* id, float FilterSelectButton::*shown)
    {
        return runMessagesUntil ([&] { return button.*shown == parameters.getRawParameterValue (id)->load(); });
    };

    struct Step
    {
        Change change;
        const char* id;
        float value;
        float FilterSelectButton::*shown;
    };
    const Step steps[] { { Change::host, "FILTERFREQ", 214.8f, &FilterSelectButton::cutoff },
                         { Change::host, "FILTERRES", 6.0f, &FilterSelectButton::resonance },
                         { Change::preset, "FILTERFREQ", 13300.0f, &FilterSelectButton::cutoff },
                         { Change::preset, "FILTERRES", 0.5f, &FilterSelectButton::resonance },
                         { Change::state, "FILTERFREQ", 600.0f, &FilterSelectButton::cutoff },
                         { Change::state, "FILTERRES", 8.0f, &FilterSelectButton::resonance } };

    for (const auto size : { juce::Point<int> { 1173, 700 }, juce::Point<int> { 600, 350 } })
    {
        SCOPED_TRACE (size.toString());
        editor->setSize (size.x, size.y);
        processortest::setParameter (parameters, "FILTERFREQ", 2821.0f);
        processortest::setParameter (parameters, "FILTERRES", 1.0f);
        ASSERT_TRUE (shows ("FILTERFREQ", &FilterSelectButton::cutoff) && shows ("FILTERRES", &FilterSelectButton::resonance));

        for (const auto& step : steps)
        {
            SCOPED_TRACE (juce::String (step.id) + " changed by " + describe (step.change));
            auto* knob = knobNamed (step.id);
            ASSERT_NE (knob, nullptr);
            const auto before = guitest::snapshot (button);

            ASSERT_NO_FATAL_FAILURE (changeParameter (step.change, *processor, *knob, step.id, step.value, [] { runMessages (100); }));
            EXPECT_TRUE (shows (step.id, step.shown));
            EXPECT_NEAR (parameters.getRawParameterValue (step.id)->load(), step.value, 0.01f * step.value);
            EXPECT_EQ (processor->liveCutoff1.load(), 0.0f) << "no note sounds";
            EXPECT_TRUE (runMessagesUntil ([knob] { return dynamic_cast<TavrinSlider&> (*knob).isModulated.load(); }))
                << "the row still holds the knob";
            EXPECT_GT (guitest::countDifferentPixels (before, guitest::snapshot (button)), 20) << "the curve moved";
        }
    }
}

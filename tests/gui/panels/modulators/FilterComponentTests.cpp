#include "ModulatorTestSupport.h"
#include "gui/editor/GlobalSizer.h"
#include "gui/panels/modulators/FilterComponent.h"
#include "gui/toolkit/Palette.h"
#include "processor/ProcessorTestSupport.h"
#include "synth/SynthTestSupport.h"

#include <array>
#include <cmath>
#include <limits>
#include <utility>

using namespace modtest;

namespace
{
struct EditorBench : PanelBench
{
    explicit EditorBench (const char* freqId = "FILTERFREQ", const char* typeId = "FILTERTYPE",
                          const char* resId = "FILTERRES")
        : editor (processor.parameters, typeId, freqId, resId, "AMOUNT", "FILTEROVERDRIVE", "FILTERMIX", sizer, manager,
                  processor.modMatrixInterface, communication, processor)
    {
        editor.setBounds (0, 0, 320, 330);
        frame.hold (editor);
        editor.resized();   // with the frame's unit, now that it sits in it
        settle();
    }

    GlobalSizer sizer;
    FilterComponent editor;
};

// One knob the picture draws, two values it takes in turn, and the value of
// the picture that shows it.
struct FilterKnobCase
{
    const char* id;
    float first, second;
    float FilterSelectButton::*shown;
};

template <typename T>
T* childNamed (juce::Component& parent, const juce::String& name)
{
    for (auto* c : parent.getChildren())
        if (c->getName() == name)
            if (auto* t = dynamic_cast<T*> (c))
                return t;
    return nullptr;
}
}

TEST (FilterComponent, CaptionsAndTheAmountKnobsCentre)
{
    EditorBench bench;

    for (auto caption : { "FILTER FREQ", "FILTER RES", "ADSR2 AMOUNT", "OVERDRIVE", "FILTER MIX" })
    {
        auto* label = childNamed<juce::Label> (bench.editor, caption);
        ASSERT_NE (label, nullptr) << caption;
        EXPECT_EQ (label->getText(), caption);
        EXPECT_FALSE (label->getBounds().isEmpty()) << caption;
    }

    auto* amount = childNamed<juce::Slider> (bench.editor, "AMOUNT");
    ASSERT_NE (amount, nullptr);
    EXPECT_NEAR (amount->proportionOfLengthToValue (0.5), 20.0, 0.01);
}

TEST (FilterComponent, AmountKnobDrawsDragsAndTakesHostValuesOnOneScale)
{
    EditorBench bench;
    auto* amount = childNamed<TavrinSlider> (bench.editor, "AMOUNT");
    ASSERT_NE (amount, nullptr);
    auto* parameter = bench.processor.parameters.getParameter ("AMOUNT");

    // Whether the value arc ends at this angle (radians clockwise from
    // twelve o'clock): lit just before it, bare track just after.
    const auto arcEndsAt = [&] (float angle)
    {
        const auto picture = guitest::snapshot (*amount);
        const auto unit = bench.frame.editorScale.unit;
        const auto radius = (float) juce::jmin (picture.getWidth(), picture.getHeight()) / 2.0f - unit;
        const auto centre = picture.getBounds().toFloat().getCentre();
        const auto litAt = [&] (float a)
        {
            const auto p = centre + juce::Point<float> (std::sin (a), -std::cos (a)) * radius;
            return picture.getPixelAt ((int) p.x, (int) p.y).getGreen() > 0x80;
        };
        return litAt (angle - 0.3f) && ! litAt (angle + 0.3f);
    };

    // The host's 20 sits at the centre of the sweep; the host keeps its own
    // linear scale.
    bench.set ("AMOUNT", 20.0f);
    bench.settle();
    EXPECT_FLOAT_EQ (parameter->getValue(), 0.2f);
    EXPECT_NEAR (amount->baseProportion.load(), 0.5f, 1.0e-4f);
    EXPECT_TRUE (arcEndsAt (0.0f));

    // A drag starts where the arc is and moves on the same scale: the arc
    // stays put at the press and follows the knob, also at the next ticks.
    const auto centre = amount->getLocalBounds().getCentre().toFloat();
    amount->mouseDown (knobtest::mouseEvent (*amount, centre, knobtest::leftButton, centre));
    amount->mouseDrag (knobtest::mouseEvent (*amount, centre, knobtest::leftButton, centre, 1, true));
    bench.settle();
    EXPECT_NEAR (amount->baseProportion.load(), 0.5f, 1.0e-4f);
    EXPECT_TRUE (arcEndsAt (0.0f));

    for (const auto dy : { -6.0f, -20.0f, 15.0f })
    {
        SCOPED_TRACE (dy);
        const auto to = centre.translated (0.0f, dy);
        amount->mouseDrag (knobtest::mouseEvent (*amount, to, knobtest::leftButton, centre, 1, true));
        const auto onKnob = (float) amount->valueToProportionOfLength (amount->getValue());
        EXPECT_NEAR (amount->baseProportion.load(), onKnob, 1.0e-4f);
        bench.settle();
        EXPECT_NEAR (amount->baseProportion.load(), onKnob, 1.0e-4f) << "after the attachment's tick";
        EXPECT_NEAR (bench.raw ("AMOUNT"), amount->getValue(), 0.01);
    }
    amount->mouseUp (knobtest::mouseEvent (*amount, centre, {}, centre, 1, true));
}

TEST (FilterComponent, TypeMenuChoiceWritesTheParameterAndAutomationDoesNotWriteBack)
{
    struct Case
    {
        int type;
        float normalised;
    };
    const Case cases[] { { 1, 0.1f }, { 4, 0.4f }, { 10, 1.0f } };

    EditorBench bench;
    auto* parameter = bench.processor.parameters.getParameter ("FILTERTYPE");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        bench.editor.filterSelectButton.setFilterType (c.type);
        EXPECT_FLOAT_EQ (parameter->getValue(), c.normalised);
        bench.settle();
        EXPECT_EQ (bench.editor.filterType, c.type);
    }

    // Automation updates the picture; the host hears nothing back.
    knobtest::HostRecorder host (*parameter);
    bench.set ("FILTERTYPE", 6.0f);
    bench.settle();
    EXPECT_EQ (bench.editor.filterSelectButton.filterType, 6);
    EXPECT_EQ (host.values.size(), 1u);
}

TEST (FilterComponent, CurveFollowsTheLiveCutoffOfItsOwnFilter)
{
    EditorBench bench;
    auto& drawing = bench.editor.filterSelectButton.drawing;

    // Before any note the picture shows the knob's cutoff.
    bench.set ("FILTERFREQ", 5000.0f);
    bench.settle();
    guitest::snapshot (bench.editor);
    EXPECT_FLOAT_EQ (drawing.cutoff, 5000.0f);

    bench.processor.liveCutoff2 = 9000.0f;   // the other filter's
    bench.settle();
    EXPECT_FLOAT_EQ (bench.editor.liveCutoff, 0.0f);

    bench.processor.liveCutoff1 = 1234.0f;
    bench.settle();
    EXPECT_FLOAT_EQ (bench.editor.filterSelectButton.cutoff, 1234.0f);

    // A broken value leaves the last picture.
    bench.processor.liveCutoff1 = std::numeric_limits<float>::quiet_NaN();
    bench.settle();
    EXPECT_FLOAT_EQ (bench.editor.filterSelectButton.cutoff, 1234.0f);
}

TEST (FilterComponent, WithNoVoiceSoundingTheCurveShowsTheKnobsOwnCutoff)
{
    EditorBench bench;
    auto& button = bench.editor.filterSelectButton;
    bench.set ("FILTERTYPE", 1.0f);   // LP2: a flat pass band up to the cutoff
    bench.set ("FILTERMIX", 1.0f);
    bench.set ("FILTERRES", 0.0f);
    bench.set ("FILTERFREQ", 2821.0f);
    bench.settle();
    const auto knobCutoff = bench.raw ("FILTERFREQ");

    // Cyan under the curve in the upper part of the picture, well right of
    // the left edge: the pass band reaches across to the cutoff (about 0.57
    // of the width for 2,821 Hz), not a sliver at the left edge.
    const auto passBandShows = [&]
    {
        const auto picture = guitest::snapshot (button);
        const auto x = (int) (0.45f * (float) picture.getWidth());
        const auto y = picture.getHeight() / 2;
        return guitest::coloursNear (picture.getPixelAt (x, y).withAlpha (1.0f), Palette::cyan, 40)
               && picture.getPixelAt (x, y).getAlpha() > 0x40;
    };

    SCOPED_TRACE ("before the first note");
    EXPECT_FLOAT_EQ (button.drawing.cutoff, knobCutoff);
    EXPECT_TRUE (passBandShows());

    // A voice sounds: its live cutoff wins.
    bench.processor.liveCutoff1 = 300.0f;
    bench.settle();
    EXPECT_FLOAT_EQ (button.drawing.cutoff, 300.0f);
    EXPECT_FALSE (passBandShows());

    // Its note rings out: back to the knob's cutoff, also while RES turns.
    bench.processor.liveCutoff1 = 0.0f;
    bench.settle();
    EXPECT_FLOAT_EQ (button.drawing.cutoff, knobCutoff);
    bench.set ("FILTERRES", 3.0f);
    bench.settle();
    EXPECT_FLOAT_EQ (button.drawing.cutoff, knobCutoff);
    EXPECT_FLOAT_EQ (button.drawing.resonance, 3.0f);
    EXPECT_TRUE (passBandShows());

    // A connection's live value on the knob is what the last voice played,
    // not what sounds now: the picture keeps the knob's own cutoff.
    auto* freq = childNamed<TavrinSlider> (bench.editor, "FILTERFREQ");
    ASSERT_NE (freq, nullptr);
    freq->setIsModulated (true);
    freq->setModulatedValue (800.0f, 0.3f);
    bench.settle();
    EXPECT_FLOAT_EQ (button.drawing.cutoff, knobCutoff);
}

// With matrix rows on its knobs, a knob's live value is 0 until a voice
// writes it, and 0 again in silence: the silent picture draws each knob's own
// value (before the first note, after the notes, in a reopened editor), and
// while a note plays, what it plays: the voice's cutoff and the rows' values.
TEST (FilterComponent, WithRowsOnItsKnobsTheCurveDrawsWhatANoteSoundsAndTheKnobsInSilence)
{
    const char* const ids[] { "FILTERFREQ", "FILTERRES", "FILTEROVERDRIVE", "FILTERMIX" };
    using Values = std::array<float, 4>;
    const auto shownBy = [] (FilterComponent& editor)
    {
        const auto& b = editor.filterSelectButton;
        return Values { b.cutoff, b.resonance, b.overdrive, b.mix };
    };

    for (const auto* source : { "LFO1", "MODWHEEL" })   // the mod wheel stays at 0
    {
        SCOPED_TRACE (source);
        EditorBench bench;
        auto& processor = bench.processor;
        processor.prepareToPlay (processortest::sampleRate, processortest::blockSize);
        bench.set ("FILTERFREQ", 1409.3f);
        bench.set ("FILTERRES", 2.0f);
        bench.set ("FILTEROVERDRIVE", 0.3f);
        bench.set ("FILTERMIX", 0.6f);
        processor.addConnection (source, "FILTERFREQ", "NONE", -1, false, 0.5f);
        // A note's velocity lifts the other three well away from their knobs.
        for (const auto* id : { "FILTERRES", "FILTEROVERDRIVE", "FILTERMIX" })
            processor.addConnection ("VELOCITY", id, "NONE", -1, false, 0.5f);

        Values knobs;
        for (size_t i = 0; i < 4; ++i)
            knobs[i] = bench.raw (ids[i]);

        // The editor's clock refreshes the knobs' live values as it ticks.
        const auto settle = [&] (FilterComponent& editor)
        {
            for (int i = 0; i < 4; ++i)
            {
                processor.refreshModulationDisplay();
                bench.settle (2);
            }
            return shownBy (editor);
        };

        EXPECT_EQ (settle (bench.editor), knobs) << "before the first note";

        processortest::render (processor, 8, { { 0, synthtest::noteOn (60) } });
        auto shown = settle (bench.editor);
        ASSERT_NE (processor.liveCutoff1.load(), 0.0f);
        EXPECT_FLOAT_EQ (shown[0], processor.liveCutoff1.load()) << "while the note plays";
        for (size_t i = 1; i < 4; ++i)
        {
            auto* knob = childNamed<TavrinSlider> (bench.editor, ids[i]);
            EXPECT_FLOAT_EQ (shown[i], knob->getModulatedValue()) << ids[i] << " while the note plays";
            EXPECT_GT (shown[i], knobs[i] + 0.05f) << ids[i] << " follows the row";
        }

        processortest::render (processor, 400, { { 0, synthtest::noteOff (60) } });
        ASSERT_EQ (processor.liveCutoff1.load(), 0.0f) << "the note has rung out";
        EXPECT_EQ (settle (bench.editor), knobs) << "after the notes";

        FilterComponent reopened (processor.parameters, "FILTERTYPE", "FILTERFREQ", "FILTERRES", "AMOUNT",
                                  "FILTEROVERDRIVE", "FILTERMIX", bench.sizer, bench.manager,
                                  processor.modMatrixInterface, bench.communication, processor);
        reopened.setBounds (bench.editor.getBounds());
        bench.frame.hold (reopened);
        EXPECT_EQ (settle (reopened), knobs) << "in a reopened editor";
        processor.releaseResources();
    }
}

// A filter the voices do not run has no live cutoff to show: its faded
// picture stays at its knob's cutoff while notes play, and follows the
// voices again once it is switched on.
TEST (FilterComponent, ASwitchedOffFilterDrawsItsKnobsCutoffWhileVoicesSound)
{
    EditorBench bench;
    auto& drawing = bench.editor.filterSelectButton.drawing;
    bench.set ("FILTERFREQ", 5000.0f);
    bench.editor.setFilterOn (false);
    bench.processor.liveCutoff1 = 120.0f;
    bench.settle();
    EXPECT_FLOAT_EQ (drawing.cutoff, 5000.0f);

    bench.editor.setFilterOn (true);
    bench.settle();
    EXPECT_FLOAT_EQ (drawing.cutoff, 120.0f);
}

TEST (FilterComponent, EditorsOfOtherFrequencyIdsNeverReadALiveCutoff)
{
    EditorBench second ("FILTER2FREQ", "FILTER2TYPE", "FILTER2RES");
    second.processor.liveCutoff1 = 700.0f;
    second.processor.liveCutoff2 = 3000.0f;
    second.settle();
    EXPECT_FLOAT_EQ (second.editor.filterSelectButton.cutoff, 3000.0f);

    EditorBench other ("FXFILTERFREQ", "FXFILTERTYPE", "FXFILTERRES");
    other.processor.liveCutoff1 = 700.0f;
    other.settle();
    EXPECT_FLOAT_EQ (other.editor.liveCutoff, 0.0f);
}

// A connection's live value on RES, OVERDRIVE or MIX is what a sounding voice
// plays: it moves the curve while one sounds, and in silence, or for a filter
// the voices do not run, the knob's own value shows.
TEST (FilterComponent, AKnobsLiveValueShowsOnlyWhileAVoiceSoundsThroughItsFilter)
{
    // The knob's own value first, then its row's live value.
    const FilterKnobCase cases[] { { "FILTERRES", 2.0f, 6.5f, &FilterSelectButton::resonance },
                                   { "FILTEROVERDRIVE", 0.6f, 0.1f, &FilterSelectButton::overdrive },
                                   { "FILTERMIX", 0.7f, 0.2f, &FilterSelectButton::mix } };

    EditorBench bench;
    auto& button = bench.editor.filterSelectButton;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto* knob = childNamed<TavrinSlider> (bench.editor, c.id);
        ASSERT_NE (knob, nullptr);
        bench.set (c.id, c.first);
        knob->setIsModulated (true);
        knob->setModulatedValue (c.second, 0.5f);

        bench.processor.liveCutoff1 = 0.0f;
        bench.settle();
        EXPECT_FLOAT_EQ (button.*c.shown, c.first) << "in silence";

        bench.processor.liveCutoff1 = 1000.0f;
        bench.settle();
        EXPECT_FLOAT_EQ (button.*c.shown, c.second) << "while a voice sounds";

        bench.editor.setFilterOn (false);
        bench.settle();
        EXPECT_FLOAT_EQ (button.*c.shown, c.first) << "the filter switched off";
        bench.editor.setFilterOn (true);
        bench.processor.liveCutoff1 = 0.0f;
        bench.settle();
        EXPECT_FLOAT_EQ (button.*c.shown, c.first) << "the voice rung out";
    }
}

namespace
{
// A prepared processor with no note sounding and a matrix row on each knob the
// picture draws: an LFO on FREQ and OVERDRIVE, the mod wheel (at 0) on RES and
// MIX. In silence each knob's live value reads 0. The picture is LP4, where
// all four values show.
struct SilentRowsBench : EditorBench
{
    SilentRowsBench()
    {
        processor.prepareToPlay (processortest::sampleRate, processortest::blockSize);
        set ("FILTERTYPE", 2.0f);
        set ("FILTERFREQ", 2821.0f);
        for (auto [source, id] : { std::pair { "LFO1", "FILTERFREQ" }, std::pair { "MODWHEEL", "FILTERRES" },
                                   std::pair { "LFO1", "FILTEROVERDRIVE" }, std::pair { "MODWHEEL", "FILTERMIX" } })
            processor.addConnection (source, id, "NONE", -1, false, 0.5f);
        settleSilent();
    }

    ~SilentRowsBench() { processor.releaseResources(); }

    // As the editor's clock does at each tick: the requests the processor
    // left for the message thread, and the knobs' live values.
    void settleSilent()
    {
        for (int i = 0; i < 4; ++i)
        {
            processortest::buildAskedVoices (processor);
            processor.refreshModulationDisplay();
            settle (2);
        }
    }
};
}

// With a row on a knob and no note sounding, the picture draws the knob's
// current value however it came: a gesture, the host from its own thread, a
// preset load, a state restore.
TEST (FilterComponent, InSilenceAModulatedKnobsCurrentValueShowsHoweverItChanged)
{
    const FilterKnobCase knobs[] { { "FILTERFREQ", 13300.0f, 214.8f, &FilterSelectButton::cutoff },
                                   { "FILTERRES", 6.0f, 1.0f, &FilterSelectButton::resonance },
                                   { "FILTEROVERDRIVE", 0.8f, 0.2f, &FilterSelectButton::overdrive },
                                   { "FILTERMIX", 0.3f, 0.9f, &FilterSelectButton::mix } };

    SilentRowsBench bench;
    auto& processor = bench.processor;
    auto& button = bench.editor.filterSelectButton;

    for (const auto change : { Change::gesture, Change::host, Change::preset, Change::state })
        for (const auto& knob : knobs)
        {
            SCOPED_TRACE (juce::String (knob.id) + " changed by " + describe (change));
            auto* slider = childNamed<TavrinSlider> (bench.editor, knob.id);
            ASSERT_NE (slider, nullptr);

            juce::Image pictures[2];
            for (int step = 0; step < 2; ++step)
            {
                const auto value = step == 0 ? knob.first : knob.second;
                ASSERT_NO_FATAL_FAILURE (changeParameter (change, processor, *slider, knob.id, value,
                                                          [&bench] { bench.settleSilent(); }));
                bench.settleSilent();
                ASSERT_EQ (processor.liveCutoff1.load(), 0.0f) << "no note sounds";
                ASSERT_TRUE (slider->isModulated.load()) << "the row still holds the knob";
                EXPECT_NEAR (bench.raw (knob.id), value, 0.01f * value + 0.001f);
                EXPECT_FLOAT_EQ (button.*knob.shown, bench.raw (knob.id)) << "step " << step;
                pictures[step] = guitest::snapshot (button);
            }
            EXPECT_GT (guitest::countDifferentPixels (pictures[0], pictures[1]), 20) << "the curve moved";
        }
}

TEST (FilterComponent, RuledLinesCoverAQuarterOfTheHeightBelowTheMargin)
{
    EditorBench bench;
    // m = 11 at unit 5.5; the picture spans a quarter of 330.
    EXPECT_EQ (bench.editor.filterSelectButton.getBounds(), juce::Rectangle<int> (11, 11, 298, 82));

    bench.editor.setSize (320, 8);   // lower than the margin: no area, no line
    EXPECT_EQ (bench.editor.filterSelectButton.getHeight(), 0);
    EXPECT_NO_FATAL_FAILURE (guitest::snapshot (bench.editor));
}

TEST (FilterComponent, DestroyedWithAnUpdatePendingIsSafe)
{
    PanelBench bench;
    GlobalSizer sizer;
    {
        FilterComponent editor (bench.processor.parameters, "FILTERTYPE", "FILTERFREQ", "FILTERRES", "AMOUNT",
                                "FILTEROVERDRIVE", "FILTERMIX", sizer, bench.manager, bench.processor.modMatrixInterface,
                                bench.communication, bench.processor);
        editor.updateFilterDrawing();
    }
    EXPECT_NO_FATAL_FAILURE (runMessages (20));
}

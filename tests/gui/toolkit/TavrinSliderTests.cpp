// The knob on its own: what it draws for each style and state, when it
// rebuilds its cached picture, how it folds repaints, what a right click and
// a drop do, and that its posted work never touches a knob that has gone.
#include "gui/GuiTestSupport.h"
#include "gui/toolkit/KnobTestSupport.h"
#include "gui/toolkit/Palette.h"
#include "gui/toolkit/TavrinSlider.h"
#include "processor/QuorvaneAudioProcessor.h"

#include <cmath>
#include <thread>

using namespace knobtest;

namespace
{

class Knob : public ::testing::Test
{
protected:
    std::unique_ptr<TavrinSlider> makeKnob (const juce::String& name = "REVERBDRYWET")
    {
        auto knob = std::make_unique<TavrinSlider> (manager, communication, name, true);
        knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob->setTextBoxStyle (juce::Slider::NoTextBox, false, 50, 20);
        knob->setRange (0.0, 1.0);
        return knob;
    }

    // Base value and proportion as an attachment hands them over, applied.
    static void show (TavrinSlider& knob, float proportion)
    {
        knob.setBaseValue (proportion, proportion);
        knob.poll();
    }

    QuorvaneAudioProcessor processor;
    DragAndDropManager manager { processor };
    RecordingCommunication communication;
    guitest::ScopedGuiScale scale { guitest::narrowEditorWidth };
};

// The pixel on the circle of this radius around centre at this angle
// (clockwise from twelve o'clock).
juce::Point<int> onCircle (juce::Point<float> centre, float radius, float angle)
{
    return { juce::roundToInt (centre.x + radius * std::sin (angle)), juce::roundToInt (centre.y - radius * std::cos (angle)) };
}

juce::Colour pixelOnCircle (const juce::Image& image, juce::Point<float> centre, float radius, float angle)
{
    const auto p = onCircle (centre, radius, angle);
    return image.getPixelAt (p.x, p.y);
}

bool isBluish (juce::Colour c)  { return c.getAlpha() > 60 && c.getBlue() > c.getRed() + 40; }
bool isReddish (juce::Colour c) { return c.getAlpha() > 60 && c.getRed() > c.getBlue() + 60; }
bool isGreyish (juce::Colour c)
{
    return c.getAlpha() > 60 && std::abs (c.getRed() - c.getBlue()) < 16 && std::abs (c.getGreen() - c.getBlue()) < 16;
}
bool isEmpty (juce::Colour c) { return c.getAlpha() == 0; }
int visiblePixels (const juce::Image& image) { return guitest::countPixels (image, [] (juce::Colour c) { return c.getAlpha() > 0; }); }

constexpr float pi = juce::MathConstants<float>::pi;

// A knob that counts how often it is painted.
struct CountingKnob : TavrinSlider
{
    using TavrinSlider::TavrinSlider;
    void paint (juce::Graphics& g) override { ++paints; TavrinSlider::paint (g); }
    int paints = 0;
};
} // namespace

TEST_F (Knob, ArcShowsTheBaseOnAnArcOfPlusMinusPointEightPiAndTheRingOnlyWhileModulated)
{
    // 100 × 100 at a unit of 5.5: knob square 89 across, centred; radius 44.5.
    auto knob = makeKnob();
    knob->setSize (100, 100);
    const juce::Point<float> centre (50.0f, 50.0f);
    constexpr float radius = 44.5f, ringRadius = 44.5f + 0.75f * 5.5f;

    show (*knob, 0.5f);
    knob->setModulatedValue (0.75f, 1.0f);
    auto image = guitest::snapshot (*knob);

    const auto at = [&image, &centre] (float r, float angle) { return pixelOnCircle (image, centre, r, angle); };
    EXPECT_TRUE (isBluish (at (radius, -0.5f * pi))) << "the value runs from the start of the track up to the top";
    EXPECT_TRUE (isGreyish (at (radius, 0.5f * pi))) << "beyond the value only the track shows";
    EXPECT_TRUE (isEmpty (at (radius, pi))) << "the gap at the bottom";
    EXPECT_TRUE (isGreyish (at (radius, 0.75f * pi))) << "the track reaches 0.8 pi";
    EXPECT_TRUE (isEmpty (at (radius, 0.85f * pi)));
    EXPECT_TRUE (isEmpty (at (ringRadius, 0.5f * pi))) << "no ring while not modulated";

    knob->setIsModulated (true);
    image = guitest::snapshot (*knob);
    EXPECT_TRUE (isReddish (at (ringRadius, 0.5f * pi))) << "the ring runs from the base to the modulated value";
    EXPECT_TRUE (isEmpty (at (ringRadius, -0.5f * pi))) << "and nowhere else";

    knob->setIsModulated (false);
    image = guitest::snapshot (*knob);
    EXPECT_TRUE (isEmpty (at (ringRadius, 0.5f * pi)));

    // The ends: nothing of the value at 0, the whole track at 1.
    show (*knob, 0.0f);
    image = guitest::snapshot (*knob);
    EXPECT_TRUE (isGreyish (at (radius, -0.5f * pi)));
    show (*knob, 1.0f);
    image = guitest::snapshot (*knob);
    EXPECT_TRUE (isBluish (at (radius, 0.6f * pi))) << "1 covers the track past the top";
}

TEST_F (Knob, BipolarValueRunsFromTheTopAndExactlyHalfTakesTheSecondCase)
{
    auto knob = makeKnob();
    knob->isBipolar = true;
    knob->setSize (100, 100);
    const juce::Point<float> centre (50.0f, 50.0f);

    const auto valueAt = [&] (float angle) { return pixelOnCircle (guitest::snapshot (*knob), centre, 44.5f, angle); };

    show (*knob, 0.25f);
    EXPECT_TRUE (isBluish (valueAt (-0.2f * pi))) << "between the value and the top";
    EXPECT_TRUE (isGreyish (valueAt (-0.5f * pi))) << "below the value: a plain knob would fill it";
    show (*knob, 0.75f);
    EXPECT_TRUE (isBluish (valueAt (0.2f * pi)));
    EXPECT_TRUE (isGreyish (valueAt (-0.2f * pi)));

    // The two cases differ by the edge e = u/128 on either side; a unit of 64
    // makes e half a radian. On a -1..1 knob the value 0.5 sits at proportion
    // 0.75 (0.4 pi): the second case spans -e..0.4 pi + e, the first only
    // 0.4 pi - e..e.
    guitest::ScopedGuiScale bigUnit (11637);
    knob->setRange (-1.0, 1.0);
    knob->setSize (400, 400);
    const juce::Point<float> bigCentre (200.0f, 200.0f);
    const auto bigValueAt = [&] (float angle) { return pixelOnCircle (guitest::snapshot (*knob), bigCentre, 136.0f, angle); };

    knob->setBaseValue (0.5f, 0.75f);
    runMessagesUntil ([&] { return knob->getValue() == 0.5; });
    EXPECT_TRUE (isBluish (bigValueAt (-0.25f))) << "exactly 0.5: the band starts at -e";

    knob->setBaseValue (0.499f, 0.74975f);
    runMessagesUntil ([&] { return knob->getValue() == (double) 0.499f; });
    EXPECT_TRUE (isGreyish (bigValueAt (-0.25f))) << "below 0.5: the band ends at +e";
}

TEST_F (Knob, CachedPictureIsRebuiltOnlyWhenAnAngleTheKnobSquareOrTheFlagChanges)
{
    auto knob = makeKnob();
    knob->setSize (100, 100);
    show (*knob, 0.5f);
    const auto colourAtValue = [&] { return pixelOnCircle (guitest::snapshot (*knob), { 50.0f, 50.0f }, 44.5f, -0.5f * pi); };

    EXPECT_TRUE (isBluish (colourAtValue()));

    // A colour change alone redraws nothing: the cached picture shows.
    knob->valueColour = Palette::red;
    EXPECT_TRUE (isBluish (colourAtValue()));
    knob->repaint();
    EXPECT_TRUE (isBluish (colourAtValue()));

    knob->setIsModulated (false);   // the flag
    EXPECT_TRUE (isReddish (colourAtValue()));

    knob->valueColour = Palette::cyan;
    show (*knob, 0.6f);   // the value angle
    EXPECT_TRUE (isBluish (colourAtValue()));

    knob->valueColour = Palette::red;
    knob->setModulatedValue (0.5f, 0.5f);   // the modulation angle
    EXPECT_TRUE (isReddish (colourAtValue()));

    knob->valueColour = Palette::cyan;
    knob->setSize (100, 101);   // the knob square moves
    EXPECT_TRUE (isBluish (colourAtValue()));
}

TEST_F (Knob, BarsAndOtherStyles)
{
    // 200 × 40 at a unit of 5.5: the bar is 8.25 high from y 15.875; W ≥ 6u,
    // so each bar is one strip at alpha 0.8 and the value shows 8.25 − 200/64
    // high, from the top of the background bar (to y 21).
    auto knob = makeKnob();
    knob->setSize (200, 40);
    show (*knob, 0.5f);
    knob->setModulatedValue (0.75f, 0.75f);
    knob->setIsModulated (true);

    const auto track = Palette::grey.withAlpha ((juce::uint8) 0x99);
    const auto value = track.overlaidWith (Palette::cyan.withAlpha (0.8f));
    const auto modulation = Palette::red.withAlpha (0.8f);

    knob->knobStyle = TavrinSlider::KnobStyle::bar;
    auto image = guitest::snapshot (*knob);
    EXPECT_TRUE (guitest::pixelNear (image, 50, 16, value, 6));
    EXPECT_TRUE (guitest::pixelNear (image, 50, 20, value, 6));
    EXPECT_TRUE (guitest::pixelNear (image, 50, 22, track, 4)) << "the last strip stops W/64 short";
    EXPECT_TRUE (guitest::pixelNear (image, 150, 18, track, 4)) << "beyond the value";
    EXPECT_TRUE (guitest::pixelNear (image, 125, 12, modulation, 4)) << "the modulation layer, a unit above the bar";
    EXPECT_TRUE (isEmpty (image.getPixelAt (90, 12))) << "only between base and modulated value";

    knob->knobStyle = TavrinSlider::KnobStyle::barNoModulation;
    image = guitest::snapshot (*knob);
    EXPECT_TRUE (guitest::pixelNear (image, 50, 18, value, 6));
    EXPECT_TRUE (isEmpty (image.getPixelAt (125, 12)));

    // A vertical bar 1.5 units wide and 8 tall, centred in 40 × 100: x 15.9
    // to 24.1, y 28 to 72, the value filling from the bottom, the modulated
    // span above it.
    knob->knobStyle = TavrinSlider::KnobStyle::verticalBar;
    image = guitest::snapshot (*knob, 40, 100);
    EXPECT_TRUE (guitest::pixelNear (image, 20, 65, Palette::cyan, 4));
    EXPECT_TRUE (guitest::pixelNear (image, 20, 45, Palette::red, 4));
    EXPECT_TRUE (guitest::pixelNear (image, 20, 32, track, 4));
    EXPECT_TRUE (isEmpty (image.getPixelAt (10, 50)));
    EXPECT_TRUE (isEmpty (image.getPixelAt (20, 25)));

    knob->knobStyle = TavrinSlider::KnobStyle::none;
    EXPECT_EQ (visiblePixels (guitest::snapshot (*knob, 100, 100)), 0);

    knob->knobStyle = TavrinSlider::KnobStyle::arc;
    EXPECT_GT (visiblePixels (guitest::snapshot (*knob)), 100);
    knob->setSliderStyle (juce::Slider::LinearHorizontal);
    EXPECT_EQ (visiblePixels (guitest::snapshot (*knob)), 0) << "only a rotary knob draws";
}

TEST_F (Knob, TinyKnobsAndAZeroUnitDrawNothingVisible)
{
    auto knob = makeKnob();
    show (*knob, 1.0f);
    knob->setIsModulated (true);
    knob->setModulatedValue (0.0f, 0.0f);

    EXPECT_EQ (visiblePixels (guitest::snapshot (*knob, 40, 5)), 0) << "at most a unit high: d = 0, strips of alpha 0";
    EXPECT_EQ (visiblePixels (guitest::snapshot (*knob, 0, 0)), 0);

    guitest::ScopedGuiScale beforeLayout (0);
    EXPECT_NO_FATAL_FAILURE (guitest::snapshot (*knob, 100, 100)) << "a unit of 0 steps no loop";
}

TEST_F (Knob, TheMainLookLeavesTheKnobToItself)
{
    guitest::ScopedEditorLook look;
    auto knob = makeKnob();
    juce::Slider plain (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);

    const auto drawnFor = [&look] (juce::Slider& slider)
    {
        return visiblePixels (guitest::render (100, 100, [&] (juce::Graphics& g)
        {
            look.look.drawRotarySlider (g, 0, 0, 100, 100, 0.5f, -0.8f * pi, 0.8f * pi, slider);
        }));
    };

    EXPECT_EQ (drawnFor (*knob), 0);
    EXPECT_GT (drawnFor (plain), 50);
}

// Counting the paints of a window on the display: ctest runs it alone, since
// another test's window opening over it and going again makes the display ask
// for a paint no tick asked for.
class KnobOnDesktop : public Knob
{
};

TEST_F (KnobOnDesktop, WritesFromAnotherThreadShowAtTheNextTickAndAnIdleTickPaintsNothing)
{
    // On screen, in a frame whose clock runs as an editor's does.
    guitest::TestEditorFrame frame (guitest::narrowEditorWidth);
    CountingKnob knob (manager, communication, "REVERBDRYWET", true);
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setRange (0.0, 1.0);
    knob.setBounds (0, 0, 60, 60);
    frame.hold (knob);
    frame.addToDesktop (0);
    frame.setVisible (true);
    // The window's first paint comes when the display gets to it (late under
    // the sanitizers); only the ticks after it count.
    ASSERT_TRUE (runMessagesUntil ([&] { return knob.paints > 0; }));

    const auto paintsWhile = [&] (int ms)
    {
        const auto before = knob.paints;
        runMessages (ms);
        return knob.paints - before;
    };
    // On a loaded machine the clock's first pass and the display's late
    // exposures may still be on their way: wait for a quiet spell first (a
    // knob that painted at every tick would never have one).
    for (int tries = 0; tries < 20 && paintsWhile (100) > 0; ++tries) {}
    EXPECT_EQ (paintsWhile (200), 0) << "ticks that find nothing new paint nothing";

    // What an attachment stores when the audio thread writes: a burst of live
    // values, the modulated state and a new base.
    std::thread audio ([&]
    {
        for (int i = 0; i < 20; ++i)
            knob.setModulatedValue ((float) i / 20.0f, (float) i / 20.0f);
        knob.setIsModulated (true);
        knob.setBaseValue (0.25f, 0.25f);
    });
    audio.join();

    EXPECT_EQ (knob.getValue(), 0.0) << "nothing moves off the message thread";
    frame.editorClock.tick();
    EXPECT_EQ (knob.getValue(), 0.25);
    EXPECT_GE (paintsWhile (100), 1);
    EXPECT_EQ (paintsWhile (200), 0);
    EXPECT_EQ (knob.modulatedProportion.load(), 0.95f) << "the last value shows";

    frame.removeFromDesktop();
}

TEST_F (Knob, LiveValueIsTheBaseUntilTheKnobIsModulated)
{
    auto knob = makeKnob();
    knob->setBaseValue (0.4f, 0.4f);
    knob->setModulatedValue (0.9f, 0.9f);
    EXPECT_EQ (knob->getModulatedValue(), 0.4f);

    knob->setIsModulated (true);
    EXPECT_EQ (knob->getModulatedValue(), 0.9f);

    knob->setIsModulated (false);
    knob->setBaseValue (0.2f, 0.2f);
    EXPECT_EQ (knob->getModulatedValue(), 0.2f);
}

TEST_F (Knob, RightPressOpensThePopupWithValueAndRangeAsFloatsAndNeverMovesTheKnob)
{
    auto knob = makeKnob();
    knob->setRange (-2.0, 6.0);
    knob->setSize (60, 60);
    show (*knob, 1.5f);

    struct DragCounter : juce::Slider::Listener
    {
        void sliderValueChanged (juce::Slider*) override { ++changes; }
        void sliderDragStarted (juce::Slider*) override { ++drags; }
        int changes = 0, drags = 0;
    } counter;
    knob->addListener (&counter);

    // A left drag first leaves the slider's own drag state behind; the right
    // press after it still moves nothing.
    drag (*knob, { 30, 30 }, { { 40, 20 } });
    EXPECT_EQ (counter.drags, 1);
    const auto valueAfterLeftDrag = knob->getValue();
    EXPECT_NE (valueAfterLeftDrag, 1.5);
    counter.changes = counter.drags = 0;

    drag (*knob, { 30, 30 }, { { 60, 0 }, { 90, -30 } }, rightButton);
    knob->mouseDoubleClick (mouseEvent (*knob, { 30, 30 }, rightButton, { 30, 30 }, 2));

    ASSERT_EQ (communication.calls.size(), 1u);
    const auto& call = communication.calls[0];
    EXPECT_EQ (call.knob, knob.get());
    EXPECT_EQ (call.matrix, nullptr);
    EXPECT_EQ (call.value, (float) valueAfterLeftDrag);
    EXPECT_EQ (call.minimum, -2.0f);
    EXPECT_EQ (call.maximum, 6.0f);
    EXPECT_EQ (knob->getValue(), valueAfterLeftDrag);
    EXPECT_EQ (counter.changes, 0);
    EXPECT_EQ (counter.drags, 0);

    knob->removeListener (&counter);
}

TEST_F (Knob, ADropMakesARowThroughItsCopyOfTheManagerAndShowsTheRingOnlyWhenOneWasMade)
{
    std::vector<std::pair<juce::String, juce::String>> drops;
    DragAndDropManager recording (processor);
    const auto realDrop = recording.onDrop;
    recording.onDrop = [&] (juce::String source, juce::String destination)
    {
        drops.emplace_back (source, destination);
        realDrop (source, destination);
    };

    TavrinSlider reverb (recording, communication, "REVERBDRYWET", true);
    TavrinSlider phase (recording, communication, "LFO1PHASE", true);
    recording.onDrop = nullptr;   // the knobs keep the copies they took

    juce::Label modWheel;
    modWheel.setTitle ("MODWHEEL");
    const juce::DragAndDropTarget::SourceDetails fromModWheel ({}, &modWheel, {});

    reverb.itemDropped (fromModWheel);
    ASSERT_EQ (drops.size(), 1u);
    EXPECT_EQ (drops[0], std::make_pair (juce::String ("MODWHEEL"), juce::String ("REVERBDRYWET")));
    EXPECT_TRUE (reverb.isModulated);
    EXPECT_TRUE (processor.modMatrixInterface.isDestinationModulated ("REVERBDRYWET"));

    // The LFO phase is no modulation destination: no row, no ring.
    phase.itemDropped (fromModWheel);
    EXPECT_EQ (drops.size(), 2u);
    EXPECT_FALSE (phase.isModulated);

    // Hovering changes nothing; every source is welcome.
    EXPECT_TRUE (phase.isInterestedInDragSource (fromModWheel));
    phase.itemDragEnter (fromModWheel);
    phase.itemDragMove (fromModWheel);
    phase.itemDragExit (fromModWheel);
    EXPECT_EQ (drops.size(), 2u);
}

TEST_F (Knob, PostedWorkFindsAKnobDeletedBeforeItRuns)
{
    auto knob = makeKnob();
    knob->setIsModulated (true);
    std::thread matrix ([&] { knob->setIsModulated (false); knob->setBaseValue (0.5f, 0.5f); });
    matrix.join();
    knob.reset();
    runMessages (50);
    SUCCEED() << "no repaint of a deleted knob (the sanitizer build checks it)";
}

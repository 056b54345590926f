// The "OSC MACRO" page: the waveform pick and its outside changes, the count
// slider, the live picture of the oscillators (where a bar goes, how bright,
// when it repaints) and the detune/pan lock, which the parameter keeps.
#include "OscPanelTestSupport.h"
#include "gui/editor/EditorTestSupport.h"
#include "gui/panels/oscillators/OscMacroSection.h"
#include "gui/panels/oscillators/WaveformIcons.h"
#include "gui/toolkit/Palette.h"

namespace
{
// Drives a live macro section, laid out in a frame whose clock moves only when a test ticks it.
// Control changes are checked at the parameter and parameter changes at the control, with a tick
// in between when they come from another thread. Lock clicks, and the copies they allow between
// the two spreads, get a run of the message loop first. The picture of the bars is checked through
// its geometry functions, through direct calls of its update and through the clock. The last test
// opens the whole editor to measure the captions at two sizes.
class OscMacroSectionTest : public osctest::PanelFixture
{
protected:
    void SetUp() override { show (section, 640, 330); }

    // JUCE's triggerClick only posts the click, so the message loop has to run before the lock
    // changes.
    void clickLock() { section.lockButton.triggerClick(); runMessages (10); }

    // Compares within a thousandth, which absorbs the float rounding a value picks up on its way
    // through the parameter.
    bool near (const char* id, float value)
    {
        return std::abs (osctest::plainValue (processor.parameters, id) - value) < 1.0e-3f;
    }

    // The objects passed in belong to the base fixture, so they are built before the section and
    // destroyed after it.
    OscMacroSection section { processor.parameters, processor, sizer, dragAndDrop, communication };
};

using State = OscMacroAnimation::OscState;
} // namespace

TEST_F (OscMacroSectionTest, LabelsAndControls)
{
    std::vector<juce::String> texts;
    for (auto* label : { &section.waveLabel, &section.selectLabel, &section.shapeLabel, &section.numberLabel,
                         &section.oscillatorsLabel, &section.pitchLabel, &section.detuneLabel,
                         &section.detuneSpreadLabel, &section.panLabel, &section.panSpreadLabel, &section.mixLabel,
                         &section.gainLabel, &section.lockLabel })
    {
        texts.push_back (label->getText());
        EXPECT_FALSE (label->getBounds().isEmpty()) << label->getText();
        EXPECT_TRUE (section.getLocalBounds().contains (label->getBounds())) << label->getText();
    }
    // The vectors compare in order, so the list above must keep the sequence of this one; the
    // lock's label is the "-" at the end.
    EXPECT_EQ (texts, (std::vector<juce::String> { "WAVE", "SELECT", "SHAPE", "NUMBER", "OSCILLATORS", "PITCH",
                                                    "DETUNE", "SPREAD", "PAN", "SPREAD", "MIX", "GAIN", "-" }));

    // The count reads 1 to 7 and writes the parameter.
    EXPECT_EQ (section.oscillatorCount.getMinimum(), 1.0);
    EXPECT_EQ (section.oscillatorCount.getMaximum(), 7.0);
    EXPECT_EQ (section.oscillatorCount.getTextFromValue (section.oscillatorCount.getValue()), "7");
    // The synchronous notification runs the slider's listeners before setValue returns, so the
    // next line can read the parameter without a run of the message loop.
    section.oscillatorCount.setValue (3.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (osctest::plainValue (processor.parameters, "MACROOSCNUM"), 3.0f);
    automateFromHostThread ({ { "MACROOSCNUM", 5.0f } });
    EXPECT_EQ (section.oscillatorCount.getValue(), 3.0) << "the host's thread only stores the change";
    frame.editorClock.tick();
    EXPECT_EQ (section.oscillatorCount.getValue(), 5.0);
    EXPECT_EQ (section.pulseKnob.knobStyle, TavrinSlider::verticalBar);
}

TEST_F (OscMacroSectionTest, AWaveformPickWritesItAndAnOutsideChangeIsShownOnTheMessageThread)
{
    auto& selector = section.waveSelector;
    EXPECT_EQ (selector.waveform, 2) << "the macro starts on Saw";

    for (int waveform = 1; waveform <= 8; ++waveform)
    {
        SCOPED_TRACE (waveform);
        selector.waveform = waveform;
        selector.onWaveformChosen (waveform);
        // The eight waveforms are spread evenly over the normalised range: waveform 5 is written
        // as 0.625 and waveform 8 as 1.
        EXPECT_FLOAT_EQ (normalised ("MACROOSCSHAPE"), (float) waveform * 0.125f);
        EXPECT_EQ (selector.getButtonText(), WaveformIcons::waveformName (waveform));
        // The pulse bar fades for waveforms 1, 2 and 5 and is fully opaque for the other five.
        const auto faint = waveform == 1 || waveform == 2 || waveform == 5;
        EXPECT_NEAR (section.pulseKnob.getAlpha(), faint ? 0.2f : 1.0f, 0.005f);
    }

    auto& recorder = liveviews::RepaintRecorder::installOn (section);
    automateFromHostThread ({ { "MACROOSCSHAPE", 5.0f }, { "MACROOSCPULSE", 0.3f }, { "MACROOSCDETUNE", 1.0f },
                              { "MACROOSCGAIN", 0.5f }, { "OSC1PAN", 0.5f } });
    EXPECT_EQ (selector.waveform, 8) << "nothing changes before the clock ticks";
    // Several ticks, because the picture of the oscillators reads on its own beat of about sixty
    // milliseconds and should get its chance to repaint too.
    for (int i = 0; i < 5; ++i)
        frame.editorClock.tick();
    EXPECT_EQ (selector.waveform, 5);
    EXPECT_EQ (selector.getButtonText(), "Square Wave");
    EXPECT_NEAR (section.pulseKnob.getAlpha(), 0.2f, 0.005f);
    EXPECT_FLOAT_EQ (selector.shapeValue, 0.3f);
    runMessages (30);
    // The recorder has been counting since before the host's thread wrote, so this covers the
    // writes themselves as well as the ticks and messages after them.
    EXPECT_EQ (recorder.offMessageThread, 0);
}

TEST_F (OscMacroSectionTest, BarsArePlacedByPanRaisedByPitchAndSizedAndLitByGain)
{
    const int w = 120, h = 60;
    const float g = 5.5f;
    struct Case { float pan; int x; };
    for (const auto& c : { Case { -1.0f, 10 }, Case { 0.0f, 60 }, Case { 1.0f, 110 } }) // w/12, w/2, 11w/12
    {
        SCOPED_TRACE (c.pan);
        // The state's fields are gain, a flag, pan and two pitch parts. Pan moves the bar 50
        // pixels either way from the middle here: 60 - 50 = 10 and 60 + 50 = 110.
        const auto bar = OscMacroAnimation::barRectangle ({ 1.0f, true, c.pan, 0.0f, 0.0f }, w, h, g);
        // Pan places a point a quarter of the way into the bar, not its left edge: the bar is 0.5
        // g wide and the point lies 0.125 g in.
        EXPECT_NEAR (bar.getX() + 0.125f * g, (float) c.x, 1.0f);
        EXPECT_FLOAT_EQ (bar.getWidth(), 0.5f * g);
    }

    const auto silent = OscMacroAnimation::barRectangle ({ 0.0f, true, 0.0f, 0.0f, 0.0f }, w, h, g);
    EXPECT_EQ (silent.getHeight(), 0.0f);
    EXPECT_EQ (silent.getY(), 30.0f);
    const auto full = OscMacroAnimation::barRectangle ({ 1.0f, true, 0.0f, 0.0f, 0.0f }, w, h, g);
    EXPECT_EQ (full.getHeight(), 30.0f) << "gain 1 is half the height";
    // The two pitch parts add up, 30 + 20 = 50, and the bar rises by 15 of the 60 pixels.
    const auto raised = OscMacroAnimation::barRectangle ({ 1.0f, true, 0.0f, 30.0f, 20.0f }, w, h, g);
    EXPECT_EQ (raised.getY(), full.getY() - 15.0f) << "a pitch of 50 lifts it by a quarter of the height";

    EXPECT_EQ (OscMacroAnimation::barColour (0.0f).getAlpha(), 102); // 0.4
    // 0.7 × 255 is 178.5, which rounds up to 179.
    EXPECT_EQ (OscMacroAnimation::barColour (1.0f).getAlpha(), 179); // 0.7
    EXPECT_EQ (OscMacroAnimation::barColour (1.0f).withAlpha (1.0f), Palette::cyan);
}

TEST_F (OscMacroSectionTest, AnimationRepaintsOnlyWhenAValueChangedAndDrawsNothingForSilentOscillators)
{
    auto& animation = section.animation;
    guitest::snapshot (animation);
    auto& recorder = liveviews::RepaintRecorder::installOn (animation);
    recorder.reset(); // installing it repaints once

    for (int i = 0; i < 8; ++i)
        frame.editorClock.tick();
    EXPECT_TRUE (recorder.areas.empty()) << "an unchanged picture is not repainted";

    osctest::setParameter (processor.parameters, "OSC4PAN", 0.25f);
    // Called directly, so no tick is needed. It returns true when the reading differs from the
    // last one, and the second call below finds nothing new.
    EXPECT_TRUE (animation.updateFromParameters());
    EXPECT_EQ (recorder.areas.size(), 1u);
    EXPECT_FALSE (animation.updateFromParameters());
    // The states count from 0, so index 3 is oscillator 4.
    EXPECT_FLOAT_EQ (animation.shownStates[3].pan, 0.25f);

    // The oscillators' change flags stay for the engine to consume.
    EXPECT_TRUE (dynamic_cast<AudioParameterConnectableValue&> (*processor.parameters.getParameter ("OSC4PAN"))
                     .getConnectableValue()->changed.load());

    // Looks for any pixel that is not fully transparent, whatever its hue. That is enough because
    // the picture leaves its background clear and draws only the bars.
    const auto hasCyan = [&]
    {
        const auto image = guitest::snapshot (animation);
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                    return true;
        return false;
    };
    EXPECT_TRUE (hasCyan());
    for (int n = 1; n <= 7; ++n)
        osctest::setParameter (processor.parameters, "OSC" + juce::String (n) + "ON", 0.0f);
    // The picture draws from the states it last read, so the switched-off oscillators have to be
    // read before the next snapshot.
    animation.updateFromParameters();
    EXPECT_FALSE (hasCyan());
}

TEST_F (OscMacroSectionTest, TheBarsFollowAModulatedMacroThatLeavesTheOscillatorsParametersAlone)
{
    // LFO 1 on the pan spread: the seven oscillators' pans stay at 0, the
    // voices play the spread, and the bars show what the voices play.
    processor.prepareToPlay (processortest::sampleRate, processortest::blockSize);
    osctest::setParameter (processor.parameters, "LFO1FREQ", 3.0f);
    processor.addConnection ("LFO1", "MACROOSCPANSPREAD", "NONE", -1, false, 0.5f);
    // Read right after the connection is added, because removing it further down needs this row
    // number.
    const int row = processor.matrixEditor.rowCounter;
    processortest::render (processor, 12, { { 0, synthtest::noteOn (60) } });

    auto& animation = section.animation;
    animation.updateFromParameters();
    const float p = processor.macroOscPanSpread->peekFinalValue();
    // With a spread of 0 the comparisons below would hold even if no modulation reached the bars.
    ASSERT_GT (std::abs (p), 1.0e-3f);
    EXPECT_EQ (osctest::plainValue (processor.parameters, "OSC2PAN"), 0.0f);
    // Neighbours fan out in opposite directions from oscillator 1 in the centre: a spread of 0.25
    // puts oscillator 2 at 0.1 and oscillator 3 at -0.1.
    EXPECT_NEAR (animation.readStates[1].pan, 0.4f * p, 0.006f) << "seven on: oscillator 2 is one step right";
    EXPECT_NEAR (animation.readStates[2].pan, -0.4f * p, 0.006f);
    EXPECT_EQ (animation.readStates[0].pan, 0.0f);

    // Without the row the bars go back to the oscillators' own pans.
    processor.modMatrixInterface.removeConnection (row);
    EXPECT_TRUE (animation.updateFromParameters());
    for (size_t k = 0; k < 7; ++k)
        EXPECT_EQ (animation.readStates[k].pan, 0.0f) << "OSC" << k + 1;
    processor.releaseResources();
}

TEST_F (OscMacroSectionTest, ThePictureFollowsTheOscillatorsAboutEverySixtyMilliseconds)
{
    // Ticks of the editor's clock until the picture shows the oscillator's new pan.
    const auto ticksUntilShown = [this] (float pan)
    {
        osctest::setParameter (processor.parameters, "OSC2PAN", pan);
        // The limit turns a picture that never follows into -1, which the assertion below reports,
        // instead of an endless loop.
        for (int ticks = 1; ticks <= 20; ++ticks)
        {
            frame.editorClock.tick();
            if (std::abs (section.animation.shownStates[1].pan - pan) < 1.0e-6f)
                return ticks;
        }
        return -1;
    };

    ticksUntilShown (0.5f); // from here on a change lands just after a reading
    const auto ticks = ticksUntilShown (-0.5f);
    // Half an interval of leeway leaves only the tick count nearest to sixty milliseconds. If a
    // tick took 16 ms, 4 ticks (64) would pass but 3 (48) or 5 (80) would not.
    ASSERT_GT (ticks, 0);
    EXPECT_NEAR (ticks * EditorClock::intervalMs, 60, EditorClock::intervalMs / 2)
        << ticks << " ticks of " << EditorClock::intervalMs << " ms";
}

TEST_F (OscMacroSectionTest, TheLockCopiesEitherKnobToTheOtherSpreadLeavesTheHostsValuesAndRegistersOnce)
{
    // The two spreads start apart, so a copy made by the act of locking would show up below.
    osctest::setParameter (processor.parameters, "MACROOSCDETUNE", 0.5f);
    osctest::setParameter (processor.parameters, "MACROOSCPANSPREAD", -1.0f);
    knobtest::HostRecorder host (*processor.parameters.getParameter ("MACRODETUNEPANLOCK"));

    clickLock();
    EXPECT_TRUE (section.isLocked());
    EXPECT_EQ (normalised ("MACRODETUNEPANLOCK"), 1.0f);
    // One start and one end: the host sees the click as a single complete gesture.
    EXPECT_EQ (host.gestureStarts, 1);
    EXPECT_EQ (host.gestureEnds, 1);
    EXPECT_EQ (section.lockButton.iconColour, Palette::cyan.withAlpha ((juce::uint8) 0x99));
    EXPECT_TRUE (near ("MACROOSCPANSPREAD", -1.0f)) << "locking copies nothing";

    // A turn of either knob reaches the other parameter.
    section.detuneKnob.setValue (1.5, juce::sendNotificationSync);
    // The copy to the other parameter may need the message loop, so the test waits for it instead
    // of reading at once.
    EXPECT_TRUE (runMessagesUntil ([&] { return near ("MACROOSCPANSPREAD", 1.5f); }));
    section.panSpreadKnob.setValue (-0.25, juce::sendNotificationSync);
    EXPECT_TRUE (runMessagesUntil ([&] { return near ("MACROOSCDETUNE", -0.25f); }));

    // The host's values are its own, from any thread: a restored project or
    // its automation sets both, and neither overwrites the other.
    automateFromHostThread ({ { "MACROOSCDETUNE", 0.25f }, { "MACROOSCPANSPREAD", 0.75f } });
    osctest::setParameter (processor.parameters, "MACROOSCDETUNE", -0.5f);
    // A copy could come through the message loop or on a tick, so both get a turn before the
    // values are checked.
    runMessages (30);
    frame.editorClock.tick();
    EXPECT_TRUE (near ("MACROOSCDETUNE", -0.5f));
    EXPECT_TRUE (near ("MACROOSCPANSPREAD", 0.75f));

    // Unlocked, nothing is copied; locked again, once more.
    clickLock();
    EXPECT_FALSE (section.isLocked());
    EXPECT_EQ (section.lockButton.iconColour, Palette::grey);
    section.detuneKnob.setValue (1.25, juce::sendNotificationSync);
    runMessages (30);
    EXPECT_TRUE (near ("MACROOSCDETUNE", 1.25f));
    EXPECT_TRUE (near ("MACROOSCPANSPREAD", 0.75f));

    // Three clicks from unlocked end locked, after locking twice. A registration left behind by
    // the unlock between them would make the next turn copy twice.
    clickLock();
    clickLock();
    clickLock();
    knobtest::HostRecorder panHost (*processor.parameters.getParameter ("MACROOSCPANSPREAD"));
    section.detuneKnob.setValue (0.5, juce::sendNotificationSync);
    EXPECT_TRUE (runMessagesUntil ([&] { return ! panHost.values.empty(); }));
    // The wait above ends at the first copy; running on gives a second one time to arrive and be
    // counted.
    runMessages (50);
    EXPECT_EQ (panHost.values.size(), 1u) << "one registration copies once";

    // A section built later (the editor reopened) starts locked.
    OscMacroSection reopened { processor.parameters, processor, sizer, dragAndDrop, communication };
    // A new section has seen no click, so its state can only come from the parameter.
    EXPECT_TRUE (reopened.isLocked());

    // The lock follows its parameter when a preset or the host changes it.
    automateFromHostThread ({ { "MACRODETUNEPANLOCK", 0.0f } });
    frame.editorClock.tick();
    EXPECT_FALSE (section.isLocked());
}

namespace
{
class OscMacroPageInEditor : public editortest::EditorFixture
{
};
} // namespace

TEST_F (OscMacroPageInEditor, EveryCaptionHasRoomForItsTextAtTheDefaultAndTheSmallestSize)
{
    auto& pages = editor->leftSection.leftTopSection;
    for (const auto& [width, height] : { std::pair { 1000, 593 }, std::pair { 600, 356 } })
    {
        SCOPED_TRACE (width);
        editor->setSize (width, height);
        pages.oscMacroTab.triggerClick();
        runMessages (20);

        auto& section = pages.oscMacroSection;
        // Read anew for each size, because the scale follows the editor's width.
        const auto fontHeight = EditorContext::scaleOf (section).unitTimes2;
        for (auto* child : section.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
            {
                // A label draws its text inside its border, so the border comes off before the
                // room is measured.
                const auto textArea = label->getBorderSize().subtractedFrom (label->getLocalBounds());
                EXPECT_GE ((float) textArea.getWidth(), fontHeight) << "\"" << label->getText() << "\"";
                EXPECT_GT (textArea.getHeight(), 0) << "\"" << label->getText() << "\"";
            }
    }
}

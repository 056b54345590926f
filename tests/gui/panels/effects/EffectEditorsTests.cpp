// The chorus, flutter, delay and reverb editors: what they show, where they
// put it, and that every control follows and writes its own parameter.
#include "EffectPanelTestSupport.h"
#include "gui/editor/EditorTestSupport.h"

#include <cmath>
#include <thread>

using namespace fxtest;

namespace
{
class EffectEditorFixture : public ::testing::Test
{
protected:
    template <typename Editor>
    Editor& hold (Editor& editor, int width, int height, float unit)
    {
        // The unit goes in first: setUnit just stores numbers and lays nothing out, so an editor
        // already held would keep bounds measured in the old unit.
        setUnit (frame, unit);
        holdAt (frame, editor, width, height);
        return editor;
    }

    std::unique_ptr<ChorusComponent> makeChorus()
    {
        // The ids are matched by place, with the low-pass before the high-pass. expectBandFollows
        // takes the two the other way round.
        return std::make_unique<ChorusComponent> (processor.parameters, "CHORUSMIX", "CHORUSLP", "CHORUSHP",
                                                  "CHORUSFEEDBACK", "CHORUSOSC1SHAPE", "CHORUSOSC1FREQ",
                                                  "CHORUSOSC1DEPTH", "CHORUSOSC1PHASE", "CHORUSOSC2SHAPE",
                                                  "CHORUSOSC2FREQ", "CHORUSOSC2DEPTH", "CHORUSOSC2PHASE", manager,
                                                  processor.modMatrixInterface, communication);
    }

    std::unique_ptr<FlutterComponent> makeFlutter()
    {
        // Unlike the chorus there is no mix id in front: the level knob's parameter,
        // FLUTTERTOTALDEPTH, comes last, after both oscillators.
        return std::make_unique<FlutterComponent> (processor.parameters, "FLUTTERLP", "FLUTTERHP", "FLUTTERFEEDBACK",
                                                   "FLUTTEROSC1SHAPE", "FLUTTEROSC1FREQ", "FLUTTEROSC1DEPTH",
                                                   "FLUTTEROSC1PHASE", "FLUTTEROSC2SHAPE", "FLUTTEROSC2FREQ",
                                                   "FLUTTEROSC2DEPTH", "FLUTTEROSC2PHASE", "FLUTTERTOTALDEPTH", manager,
                                                   processor.modMatrixInterface, communication);
    }

    std::unique_ptr<DelayComponent> makeDelay()
    {
        // The free rates come first, then the synced ones, left before right in both pairs.
        // DELAYSYNC is not passed in, so the tests set it on the processor's parameters.
        return std::make_unique<DelayComponent> (processor.parameters, "DELAYRATEL", "DELAYRATER", "DELAYSYNCRATEL",
                                                 "DELAYSYNCRATER", "DELAYDRYWET", "DELAYLPF", "DELAYHPF",
                                                 "DELAYFEEDBACK", manager, processor.modMatrixInterface, communication);
    }

    std::unique_ptr<ReverbComponent> makeReverb()
    {
        return std::make_unique<ReverbComponent> (processor.parameters, "REVERBDRYWET", "REVERBLP", "REVERBHP",
                                                  "REVERBDELAY", "REVERBDELMULT", "REVERBFEEDBACK", "REVERBPREDELAY",
                                                  "REVERBMODDEPTH", "REVERBMODFREQ", manager,
                                                  processor.modMatrixInterface, communication);
    }

    // Every visible caption's text, and every knob's parameter.
    static juce::StringArray captions (juce::Component& editor)
    {
        // Looks at direct children, not deeper ones. Repeated texts are stored once, so a test can
        // ask whether a caption is there but not how often.
        juce::StringArray texts;
        for (auto* child : editor.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->isVisible())
                texts.addIfNotAlreadyThere (label->getText());
        return texts;
    }

    static juce::StringArray knobIds (juce::Component& editor)
    {
        // Relies on a knob's component name being its parameter id. Duplicates are kept, so the
        // size of the result is the number of knobs.
        juce::StringArray ids;
        for (auto* child : editor.getChildren())
            if (dynamic_cast<TavrinSlider*> (child) != nullptr)
                ids.add (child->getName());
        return ids;
    }

    // The band slider's thumbs follow the high-pass (lower) and low-pass (upper) cutoffs.
    void expectBandFollows (EffectBandSlider& band, const juce::String& highPass, const juce::String& lowPass)
    {
        // First direction, parameter to thumb. The editor may take the values up later, so the
        // check pumps messages until both thumbs have arrived.
        setRaw (processor.parameters, highPass, 300.0f);
        setRaw (processor.parameters, lowPass, 5000.0f);
        EXPECT_TRUE (runMessagesUntil ([&] { return std::abs (band.slider.getMinValue() - 300.0) < 0.5
                                                    && std::abs (band.slider.getMaxValue() - 5000.0) < 0.5; }))
            << band.slider.getMinValue() << " " << band.slider.getMaxValue();
        // Second direction, thumb to parameter. The synchronous notification has the listener
        // write before the call returns, so the values can be read at once; the low-pass must stay
        // at 5000 while the lower thumb moves.
        band.slider.setMinValue (1000.0, juce::sendNotificationSync);
        EXPECT_NEAR (raw (processor.parameters, highPass), 1000.0f, 0.5f);
        EXPECT_NEAR (raw (processor.parameters, lowPass), 5000.0f, 0.5f);
    }

    // Members are built in this order and destroyed in reverse: the look is in place before any
    // component exists and outlasts them, and the manager, which takes the processor, is gone
    // before it.
    guitest::ScopedEditorLook look;
    guitest::TestEditorFrame frame { 1000 };
    QuorvaneAudioProcessor processor;
    DragAndDropManager manager { processor };
    knobtest::RecordingCommunication communication;
};
} // namespace

// Both editors derive from ModulatedDelayComponent, so one loop checks them; they differ in their
// parameter prefix, title and level caption.
TEST_F (EffectEditorFixture, ChorusAndFlutterShowTheirCaptionsBarsAndShapeMenus)
{
    struct Case
    {
        // The case owns its editor, which keeps the flutter alive for the knob count after the
        // loop.
        std::unique_ptr<ModulatedDelayComponent> editor;
        const char* prefix;
        const char* levelCaption;
        const char* title;
    };
    Case cases[] = { { makeChorus(), "CHORUS", "MIX", "CHORUS" }, { makeFlutter(), "FLUTTER", "DEPTH", "FLUTTER" } };

    // In the order of the parameter's choices: the index here is the choice number, and the menu's
    // texts must match exactly.
    const juce::StringArray shapes { "Sine", "Tri", "Saw", "Square", "Drift Sine", "Drift Tri", "Drift Square",
                                     "Sample and Hold", "Sine S&H", "Nomal S&H", "Cauchy S&H", "Sine Speed Var" };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        auto& editor = hold (*c.editor, 400, 300, 10.0f);
        const juce::String prefix (c.prefix);

        EXPECT_EQ (editor.getTitle(), c.title);
        for (const auto* caption : { c.levelCaption, "FILTER", "FDBK", "OSC1 DEPTH", "OSC1 FREQ", "OSC1 STEREO",
                                     "OSC2 DEPTH", "OSC2 FREQ", "OSC2 STEREO" })
            EXPECT_TRUE (captions (editor).contains (caption)) << caption;

        // The header grid and the oscillator grid of a 400 × 300 editor at unit 10.
        EXPECT_EQ (editor.headerGridArea, juce::Rectangle<int> (30, 40, 340, 90));
        // One unit below the header grid, which ends at 40 + 90 = 130, and down to the editor's
        // bottom edge at 140 + 160 = 300. Both grids sit centred in the 400 columns: 30 + 340 + 30
        // and 20 + 360 + 20.
        EXPECT_EQ (editor.oscillatorGridArea, juce::Rectangle<int> (20, 140, 360, 160));
        EXPECT_EQ (editor.levelCaption.getPosition(), juce::Point<int> (30, 40));
        EXPECT_EQ (editor.oscillators[0]->shapeMenu.getY(), 140);
        // 10 units of 10 pixels make 100; one pixel is allowed for rounding to whole bounds.
        EXPECT_NEAR (editor.oscillators[0]->depthKnob.getWidth(), 100, 1) << "bars are 10 units wide";

        for (auto& oscillator : editor.oscillators)
        {
            for (auto* bar : { &oscillator->depthKnob, &oscillator->frequencyKnob, &oscillator->stereoKnob })
                EXPECT_EQ (bar->knobStyle, TavrinSlider::bar);

            auto& menu = oscillator->shapeMenu;
            // An assert, because the loop below reads twelve items and would say little about a
            // menu of another length.
            ASSERT_EQ (menu.getNumItems(), 12);
            for (int i = 0; i < 12; ++i)
                EXPECT_EQ (menu.getItemText (i), shapes[i]);
        }
        EXPECT_EQ (editor.levelKnob.knobStyle, TavrinSlider::arc);

        // Item k is choice k − 1, both ways.
        auto& menu = editor.oscillators[1]->shapeMenu;
        const auto shapeId = prefix + "OSC2SHAPE";
        // Choice 7 is "Sample and Hold", so the menu must select id 8. Ids start at 1 because a
        // ComboBox keeps 0 for no selection.
        setRaw (processor.parameters, shapeId, 7.0f);
        EXPECT_TRUE (runMessagesUntil ([&] { return menu.getSelectedId() == 8; }));
        // The way back: id 3 is "Saw", which is choice 2 of the parameter.
        menu.setSelectedId (3, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (raw (processor.parameters, shapeId), 2.0f);

        expectBandFollows (editor.filterBand, prefix + "HP", prefix + "LP");
    }

    // The flutter has no control for its mix or for oscillators 3 and 4.
    const auto flutterKnobs = knobIds (*cases[1].editor);
    // makeFlutter passes twelve ids. The two cutoffs belong to the band and the two shapes to the
    // menus, which leaves eight knobs.
    EXPECT_EQ (flutterKnobs.size(), 8);
    for (const auto& id : flutterKnobs)
        EXPECT_FALSE (id == "FLUTTERMIX" || id.contains ("OSC3") || id.contains ("OSC4")) << id;
}

// At unit 10 this editor is 3 units wide and 5 high, while the header's side margins alone take 6
// units and the oscillator grid would start at row 140. The leftover space works out below zero
// and has to end as 0.
TEST_F (EffectEditorFixture, ChorusAtNoSizeLeavesNothingNegative)
{
    auto chorus = makeChorus();
    auto& editor = hold (*chorus, 30, 50, 10.0f);
    EXPECT_EQ (editor.oscillatorGridArea.getHeight(), 0);
    for (auto* child : editor.getChildren())
        EXPECT_TRUE (child->getWidth() >= 0 && child->getHeight() >= 0) << child->getName();
}

TEST_F (EffectEditorFixture, DelaySyncSwapsTheTimeKnobsInTheSameCells)
{
    // The halfway value is tried as well as 1, to hold that 0.5 already counts as synced.
    for (const auto syncValue : { 1.0f, 0.5f })
    {
        SCOPED_TRACE (syncValue);
        // Set before the editor exists, and no messages are pumped before the checks, so the
        // editor has to read the switch while it is built and laid out instead of waiting for a
        // change.
        setRaw (processor.parameters, "DELAYSYNC", syncValue);
        auto delay = makeDelay();
        auto& editor = hold (*delay, 600, 500, 5.5f);

        EXPECT_TRUE (editor.syncToggle.state.load());
        EXPECT_TRUE (editor.syncRateLeftSlider.isVisible() && editor.syncRateRightSlider.isVisible());
        EXPECT_FALSE (editor.rateLeftKnob.isVisible() || editor.rateRightKnob.isVisible());
        // Visibility alone proves little, since a component with no area can be visible too.
        EXPECT_FALSE (editor.syncRateLeftSlider.getBounds().isEmpty());
    }

    // The last round of the loop left DELAYSYNC at 0.5, so this editor starts out synced.
    auto delay = makeDelay();
    auto& editor = hold (*delay, 600, 500, 5.5f);
    for (const auto* caption : { "RATE L", "RATE R", "DRY/WET", "FDBK", "FILTER", "PINGPONG", "FREEZE", "SYNC" })
        EXPECT_TRUE (captions (editor).contains (caption)) << caption;
    EXPECT_EQ (editor.pingPongToggle.getName(), "PING PONG");
    EXPECT_EQ (editor.getTitle(), "DELAY");

    // A click goes back to free times in the same cell, with nothing else changed.
    const auto cell = editor.syncRateLeftSlider.getBounds();
    // Written while the free-time knob is hidden; the knob must show 1.25 once it appears.
    setRaw (processor.parameters, "DELAYRATEL", 1.25f);
    const auto dryWet = raw (processor.parameters, "DELAYDRYWET");
    // Runs the click handler directly, without a mouse event. It writes the parameter before it
    // returns, so the next check needs no messages; the knobs change places later.
    editor.syncToggle.onClick();
    EXPECT_FLOAT_EQ (raw (processor.parameters, "DELAYSYNC"), 0.0f);
    // (at the clock's next tick: the switch's listener only asks for it)
    EXPECT_TRUE (runMessagesUntil ([&] { return editor.rateLeftKnob.isVisible(); }));
    EXPECT_FALSE (editor.syncRateLeftSlider.isVisible());
    EXPECT_EQ (editor.rateLeftKnob.getBounds(), cell);
    EXPECT_FLOAT_EQ (raw (processor.parameters, "DELAYDRYWET"), dryWet);
    EXPECT_TRUE (runMessagesUntil ([&] { return std::abs (editor.rateLeftKnob.getValue() - 1.25) < 1e-3; }));

    // From the host's thread the switch waits for the message thread.
    std::thread host ([this] { setRaw (processor.parameters, "DELAYSYNC", 1.0f); });
    // After the join the parameter is already 1, but no messages have run since. An editor that
    // switched on the host's thread would fail the next check.
    host.join();
    EXPECT_FALSE (editor.isSynced());
    EXPECT_TRUE (runMessagesUntil ([&] { return editor.isSynced() && editor.syncRateLeftSlider.isVisible(); }));

    expectBandFollows (editor.filterBand, "DELAYHPF", "DELAYLPF");
}

// The text comes from the slider's value alone, so the editor needs no frame or layout here.
TEST_F (EffectEditorFixture, DelayDivisionsReadAsNotesAndNothingOutsideThem)
{
    auto delay = makeDelay();
    struct Case { double value; const char* text; };
    // Values are cut towards zero to pick one of seven divisions: 2.9 gives 2, "1/16", and -0.5
    // gives 0, "1/64". 7 and -1 fall outside 0 to 6 and read as nothing. NaN has to be turned away
    // before any conversion to int, which would be undefined for it.
    for (const auto& c : { Case { 0.0, "1/64" }, Case { 2.9, "1/16" }, Case { 6.99, "1" }, Case { -0.5, "1/64" },
                           Case { 7.0, "" }, Case { -1.0, "" }, Case { std::nan (""), "" } })
    {
        SCOPED_TRACE (c.value);
        EXPECT_EQ (delay->syncRateLeftSlider.getTextFromValue (c.value), c.text);
    }
}

TEST_F (EffectEditorFixture, ReverbPutsTheSizeMultiplierUnderTheSizeAndTheBandBelow)
{
    auto reverb = makeReverb();
    auto& editor = hold (*reverb, 400, 600, 10.0f);

    EXPECT_EQ (editor.getTitle(), "REVERB");
    // The grid ends at 25 + 274 = 299, the row where the filter grid starts; that one is 9 units,
    // 90 pixels, high.
    EXPECT_EQ (editor.knobGridArea, juce::Rectangle<int> (20, 25, 360, 274));
    EXPECT_EQ (editor.filterGridArea, juce::Rectangle<int> (20, 299, 360, 90)) << "right under the bars";
    for (const auto* caption : { "DRY/WET", "SIZE", "MOD DEPTH", "MOD RATE", "DAMPED FEEDBACK", "PREDELAY", "FILTER" })
        EXPECT_TRUE (captions (editor).contains (caption)) << caption;

    EXPECT_TRUE (editor.sizeMultiplierCaption.getBounds().isEmpty()) << "the bar has no caption of its own";
    // The bar starts on the row where the size knob ends, with no gap for a caption. Its centre
    // may be one pixel off, as the two widths are rounded separately.
    EXPECT_EQ (editor.sizeMultiplierKnob.getY(), editor.sizeKnob.getBottom());
    EXPECT_NEAR (editor.sizeMultiplierKnob.getBounds().getCentreX(), editor.sizeKnob.getBounds().getCentreX(), 1);
    EXPECT_NEAR (editor.sizeMultiplierKnob.getWidth(), 100, 1);
    for (auto* bar : { &editor.sizeMultiplierKnob, &editor.feedbackKnob, &editor.preDelayKnob })
        EXPECT_EQ (bar->knobStyle, TavrinSlider::bar);
    EXPECT_EQ (editor.sizeKnob.knobStyle, TavrinSlider::arc);

    // Too low for the band: it gets no height.
    editor.setSize (400, 300);
    EXPECT_EQ (editor.filterGridArea.getHeight(), 0);

    // Run while the band has no height: following and writing the parameters must not depend on
    // the layout.
    expectBandFollows (editor.filterBand, "REVERBHP", "REVERBLP");
}

// The editors as the effects page shows them in the whole editor, at its
// default and its smallest size.
namespace
{
// Uses the whole editor from the base fixture, so the unit comes from the editor's own layout and
// not from setUnit. showAt resizes and then presses a list row, which makes that effect the shown
// one.
class EffectPageInEditor : public editortest::EditorFixture
{
protected:
    struct Size { int width, height; };
    // Both have the same proportions: 593 × 0.6 is 355.8, rounded to 356.
    static constexpr Size sizes[] { { 1000, 593 }, { 600, 356 } };

    FXPanel& page() { return editor->leftSection.fxPanel; }

    // Lays the editor out at this size and shows the effect at this list row.
    void showAt (Size size, int rowIndex)
    {
        // The size comes before the row is looked up, because a list box has components just for
        // rows in view and the layout decides which those are.
        editor->setSize (size.width, size.height);
        auto* listRow = page().effectListBox.getComponentForRowNumber (rowIndex);
        // A failed assert leaves this helper but not the test that called it, so the callers
        // assert on shownEditor afterwards.
        ASSERT_NE (listRow, nullptr);
        listRow->mouseDown (knobtest::mouseEvent (*listRow, { 10.0f, 10.0f }, knobtest::leftButton, { 10.0f, 10.0f }));
        runMessages (20);
    }
};

bool isBrightText (juce::Colour c)
{
    // All three channels must be high, so a grey outline or a saturated colour is not counted as
    // text, nor is a faint, mostly transparent edge pixel.
    return c.getAlpha() > 100 && c.getRed() > 180 && c.getGreen() > 180 && c.getBlue() > 180;
}

bool isCyanish (juce::Colour c)
{
    // Blue must clearly beat red: (40, 200, 220) passes, as 220 > 70, while white and neutral
    // greys fail. The sum is made in int, so a high red does not wrap round.
    return c.getBlue() > 80 && c.getBlue() > c.getRed() + 30;
}

// The frame's grey line over the page's dark ground: brighter than the ground, and neutral.
bool isFrameGrey (juce::Colour c)
{
    // The darkest channel gives the brightness and the spread gives the neutrality: (70, 70, 74)
    // passes, (40, 40, 40) is too dark and (50, 120, 140) has a spread of 90.
    const auto lowest = juce::jmin (c.getRed(), c.getGreen(), c.getBlue());
    const auto highest = juce::jmax (c.getRed(), c.getGreen(), c.getBlue());
    return lowest > 0x2c && highest - lowest < 16;
}
} // namespace

TEST_F (EffectPageInEditor, ShapeMenusShowTheirChoiceAtEverySize)
{
    for (const auto size : sizes)
    {
        // The casts give both pointers the common base type, which the braced list needs to deduce
        // its element type.
        for (auto* effect : { static_cast<ModulatedDelayComponent*> (&page().chorusEditor),
                              static_cast<ModulatedDelayComponent*> (&page().flutterEditor) })
        {
            SCOPED_TRACE (juce::String (size.width) + " " + effect->getTitle());
            // The row is looked up by title, so the test does not depend on where the effect
            // stands in the list.
            showAt (size, page().getListData().effectNames.indexOf (effect->getTitle()));
            ASSERT_EQ (page().shownEditor(), effect);

            for (auto& oscillator : effect->oscillators)
            {
                auto& menu = oscillator->shapeMenu;
                EXPECT_EQ (menu.getText(), "Sine");
                // The text's own pixels: the outline and the arrow are grey.
                const auto picture = guitest::snapshot (menu);
                const auto textPixels = guitest::countPixels (picture, isBrightText);
                // The limit grows with the menu, so one rule serves both sizes. Text that is
                // clipped away or squeezed out leaves too few bright pixels.
                EXPECT_GE (textPixels, menu.getHeight()) << menu.getName() << " at " << menu.getBounds().toString();
            }
        }
    }
}

TEST_F (EffectPageInEditor, TheReverbBandKeepsClearOfThePageFrame)
{
    // With the switch off the editor is drawn at an alpha of 0.2, too faint for the colour checks
    // below.
    setRaw (processor->parameters, "REVERBBYPASS", 1.0f); // drawn at full strength
    ASSERT_TRUE (runMessagesUntil ([this] { return page().reverbEditor.getAlpha() == 1.0f; }));
    for (const auto size : sizes)
    {
        SCOPED_TRACE (size.width);
        showAt (size, page().getListData().effectNames.indexOf ("REVERB"));
        auto& reverb = page().reverbEditor;
        ASSERT_EQ (page().shownEditor(), &reverb);

        // The columns the band's thumbs reach, from the band down to the frame's bottom line.
        const auto drawn = guitest::snapshot (page());
        // The snapshot can have transparent pixels. Painting it over a solid ground gives each
        // pixel the colour it shows on screen.
        const auto picture = guitest::render (drawn.getWidth(), drawn.getHeight(), Palette::nearBlack,
                                              [&drawn] (juce::Graphics& g) { g.drawImageAt (drawn, 0, 0); });
        // The slider's bounds are in the reverb's coordinates and the picture is in the page's, so
        // they are converted before any pixel is read.
        const auto band = page().getLocalArea (&reverb, reverb.filterBand.slider.getBounds());
        const auto unit = EditorContext::scaleOf (page()).unit;
        // Widened by a unit on both sides, rounded up, for thumbs that stick out past the slider's
        // ends; at unit 5.5 that is 6 columns.
        const auto columns = band.expanded ((int) std::ceil (unit), 0);

        int lowestThumbRow = -1, frameRow = -1;
        // Goes down row by row. lowestThumbRow is overwritten by each later hit, so it ends as the
        // lowest one. The row that holds the frame is still read to its end, so a thumb touching
        // the line gives equal rows and fails the assert below.
        for (int y = band.getY(); y < picture.getHeight() && frameRow < 0; ++y)
            for (int x = columns.getX(); x < columns.getRight(); ++x)
            {
                const auto colour = picture.getPixelAt (x, y);
                if (isCyanish (colour))
                    lowestThumbRow = y;
                // The frame's line runs through every one of these columns.
                if (x == band.getCentreX() && isFrameGrey (colour))
                    frameRow = y;
            }

        ASSERT_GE (lowestThumbRow, 0) << frameRow;
        ASSERT_GT (frameRow, lowestThumbRow);
        // Counts the free rows between the two: a thumb ending at row 200 and a frame at row 206
        // leave 5, just enough at unit 5.5, which is cut to 5.
        EXPECT_GE (frameRow - lowestThumbRow - 1, (int) unit)
            << "the lower thumb ends at row " << lowestThumbRow << ", the frame runs at row " << frameRow;
    }
}

// The editor window: its size from the display, its layout, the overlays it
// opens and closes, the hooks that keep the preset views and the scope in
// step with the processor, and its lifetime beside a processor that goes on
// playing and being restored on other threads.
#include "EditorTestSupport.h"
#include "processor/ProcessorTestSupport.h"
#include "gui/presets/FileDialogBackdrop.h"
#include "gui/toolkit/Palette.h"
#include "gui/toolkit/PopupMenuHelper.h"
#include "StressRounds.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <optional>
#include <thread>

using namespace editortest;
using presetviewtest::click;
using presetviewtest::DialogStandIn;
using processortest::setParameter;

namespace
{
// Shared helpers for the tests below. They read the fixture's live editor and processor directly,
// so none of them may be called after a test has reset the editor.
class QuorvaneAudioProcessorEditorTest : public EditorFixture
{
protected:
    // Gathers the LFO menus first and the envelope menus after them. The opening-layout test
    // compares this order with the stacking order, so it matters. The pointers are borrowed: the
    // editor owns the menus, and they dangle once it is gone.
    std::vector<juce::Component*> shapeMenus()
    {
        std::vector<juce::Component*> menus;
        for (auto& menu : editor->lfoMenus)
            menus.push_back (menu.get());
        for (auto& menu : editor->adsrMenus)
            menus.push_back (menu.get());
        return menus;
    }

    // Writes a change record straight into the processor without moving the parameter itself. The
    // console test can therefore store values no knob would produce, such as a NaN. The id must
    // name an existing parameter, since the lookup result is used unchecked.
    void setConsoleRecord (const juce::String& id, float value)
    {
        processor->lastChange.store (processor->parameters.getParameter (id)->getParameterIndex(), value);
    }

    // Counts matching lines of the console's text by prefix. A bare name counts every value
    // printed for it, while a name with its number counts that one value: after records of 1234.57
    // and 100, "FILTERFREQ" gives 2 and "FILTERFREQ: 1234.57" gives 1.
    int consoleLinesStartingWith (const juce::String& start)
    {
        int count = 0;
        for (const auto& line : juce::StringArray::fromLines (editor->rightSection.console->getReadOut().getText()))
            count += line.startsWith (start) ? 1 : 0;
        return count;
    }
};

// True when width over height is within 0.005 of 1.686, which leaves room for rounding to whole
// pixels: 600 x 356 gives 1.6854 and passes. The opening size of 1173 x 700 gives 1.6757 and does
// not.
bool ratioIsFixed (juce::Rectangle<int> bounds)
{
    // The cast comes before the division; in whole numbers 1173 / 700 would be 1.
    return std::abs ((double) bounds.getWidth() / bounds.getHeight() - 1.686) < 0.005;
}
} // namespace

TEST_F (QuorvaneAudioProcessorEditorTest, OpensAtSeventyPercentOfTheDisplayAndLaysOutAsTheWorkedExample)
{
    auto& e = *editor;
    // The display is 1600 x 1000, so seventy percent of its height is 700. The width agrees with
    // the height factor used in the resize test: 700 / 0.596685 is 1173.1, cut to 1173.
    EXPECT_EQ (e.getWidth(), 1173);
    EXPECT_EQ (e.getHeight(), 700);
    // The layout unit is the editor's width times 0.0055: 1173 * 0.0055 = 6.4515. The next two
    // globals are that unit times 7 and times 2, and must be refreshed together with it.
    EXPECT_FLOAT_EQ (globalSize, 6.4515f);
    EXPECT_FLOAT_EQ (globalSizeTimes7, 45.1605f);
    EXPECT_FLOAT_EQ (globalSizeTimes2, 12.903f);
    EXPECT_EQ (displayDpi, 72);

    // The sizer keeps its own copy of the display size, editor size and unit. These have to agree
    // with the globals above.
    EXPECT_EQ (e.globalSizer.displayWidth, 1600.0f);
    EXPECT_EQ (e.globalSizer.displayHeight, 1000.0f);
    EXPECT_EQ (e.globalSizer.editorWidth, 1173.0f);
    EXPECT_EQ (e.globalSizer.editorHeight, 700.0f);
    EXPECT_FLOAT_EQ (e.globalSizer.globalSize, 6.4515f);

    // The preset browser and the shape menus share this area, a margin of 37 on each side: 1173 -
    // 2 * 37 = 1099 and 700 - 2 * 37 = 626.
    const juce::Rectangle<int> overlayArea { 37, 37, 1099, 626 };
    struct Case
    {
        const char* what;
        juce::Component* component;
        juce::Rectangle<int> bounds;
    };
    // Expected bounds in the editor's coordinates, worked out for 1173 x 700. The margins are 25
    // for the resizing notice (1173 - 50 = 1123) and 12 for the credits and the voice-variance
    // window (1173 - 24 = 1149). The alert takes the middle third: 1173 / 3 = 391 and 700 / 3 =
    // 233.
    std::vector<Case> cases = {
        { "background", e.backgroundComponent.get(), { 0, 0, 1173, 700 } },
        { "shadow", &e.shadowBackground, { 0, 0, 1173, 700 } },
        { "drag cable", &e.lineComponent, { 0, 0, 1173, 700 } },
        { "resizing notice", &e.resizingAnimation, { 25, 25, 1123, 650 } },
        { "left section", &e.leftSection, { 25, 25, 687, 650 } },
        { "right section", &e.rightSection, { 718, 25, 418, 650 } },
        { "voice-variance window", &e.voiceVarWindow, { 12, 12, 1149, 676 } },
        { "preset browser", &e.presetsWindow, overlayArea },
        { "credits", &e.creditsComponent, { 12, 12, 1149, 676 } },
        { "alert", &e.alertWindow, { 391, 233, 391, 233 } },
    };
    // The menus are added in a loop because they have the same bounds; a failure among them prints
    // the same words for whichever menu it was.
    for (auto* menu : shapeMenus())
        cases.push_back ({ "shape menu", menu, overlayArea });
    for (const auto& c : cases)
        EXPECT_EQ (c.component->getBounds(), c.bounds) << c.what;

    // Bottom to top; only the background and the two sections show.
    std::vector<juce::Component*> order = { e.backgroundComponent.get(), &e.leftSection, &e.rightSection,
                                            &e.creditsComponent, &e.voiceVarWindow, &e.lineComponent,
                                            &e.shadowBackground, &e.presetsWindow, &e.alertWindow };
    // The shape menus sit above the alert and the shadow, in the order the helper returns them.
    for (auto* menu : shapeMenus())
        order.push_back (menu);
    // The resizing notice is topmost, so it covers whatever overlay is open while the window is
    // dragged.
    order.push_back (&e.resizingAnimation);
    for (size_t i = 0; i < order.size(); ++i)
    {
        // Child index 0 is the rearmost component, so a position in the list is the expected
        // index. A child added to the editor in between shifts those above it and fails here.
        EXPECT_EQ (e.getIndexOfChildComponent (order[i]), (int) i) << order[i]->getName();
        EXPECT_EQ (order[i]->isVisible(), i < 3) << i;
    }
    EXPECT_TRUE (e.isResizable());
    EXPECT_TRUE (e.lfoMenus[0]->isOpaque());

    // The background picture is ours: opaque and dark everywhere.
    const auto picture = guitest::snapshot (*e.backgroundComponent);
    // Two opposite corners, the centre and one point to the upper right. The far corner, 1170 x
    // 697, lies just inside the 1173 x 700 picture.
    for (const auto point : { juce::Point<int> { 1, 1 }, { 586, 350 }, { 1170, 697 }, { 900, 100 } })
    {
        const auto colour = picture.getPixelAt (point.x, point.y);
        EXPECT_EQ (colour.getAlpha(), 255) << point.toString();
        EXPECT_LT (colour.getBrightness(), 0.2f) << point.toString();
    }

    // What the host asks for is a new editor of the same kind.
    std::unique_ptr<juce::AudioProcessorEditor> another (processor->createEditor());
    // This second editor belongs to the same processor, and an editor's destructor empties that
    // processor's hooks. Nothing that relies on the first editor's hooks may follow it.
    EXPECT_NE (dynamic_cast<QuorvaneAudioProcessorEditor*> (another.get()), nullptr);
}

TEST_F (QuorvaneAudioProcessorEditorTest, ResizesOnlyAtTheFixedRatioBetweenTheMinimumAndTheDisplay)
{
    auto& e = *editor;
    struct Case
    {
        const char* what;
        juce::Rectangle<int> requested;
    };
    // The requests run one after another on the same editor, so each starts from the size the
    // previous one left. The first asks for the size the window already has, which is off the
    // ratio and must still be corrected.
    const Case cases[] = {
        { "the first resize snaps the opening ratio of 1.676", { 0, 0, 1173, 700 } },
        { "a wider window", { 0, 0, 1300, 700 } },
        { "far below the minimum", { 0, 0, 300, 200 } },
        { "taller than the display allows", { 0, 0, 1173, 1400 } },
        { "wider than the display", { 0, 0, 2400, 700 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Goes through the editor's constrainer, as a drag by the user does. A plain setSize would
        // take the requested size as it stands.
        e.setBoundsConstrained (c.requested);
        const auto bounds = e.getBounds();
        EXPECT_TRUE (ratioIsFixed (bounds)) << bounds.toString();
        // At the smallest width the ratio gives 600 / 1.686 = 355.9, so the height stays a little
        // above its own floor of 350.
        EXPECT_GE (bounds.getWidth(), 600);
        EXPECT_GE (bounds.getHeight(), 350);
        EXPECT_LE (bounds.getWidth(), 1600);
        // 1600 * 0.596685 is 954.7, cut to 954. The ratio asks for about 949 at full width, which
        // fits below it.
        EXPECT_LE (bounds.getHeight(), (int) (1600 * 0.596685));
        // The product is formed in double and then narrowed. No mouse button is held here, so the
        // layout is not put off and the global unit follows each size.
        EXPECT_FLOAT_EQ (globalSize, (float) (bounds.getWidth() * 0.0055)) << "every size is laid out";
    }

    // At the smallest width every panel lays itself out in a unit of 3.3.
    e.setSize (600, 356);
    // 600 * 0.0055 = 3.3, and from it 3.3 * 7 = 23.1 and 3.3 * 2 = 6.6.
    EXPECT_FLOAT_EQ (globalSize, 3.3f);
    EXPECT_FLOAT_EQ (globalSizeTimes7, 23.1f);
    EXPECT_FLOAT_EQ (globalSizeTimes2, 6.6f);
    EXPECT_EQ (e.globalSizer.editorWidth, 600.0f);
}

TEST_F (QuorvaneAudioProcessorEditorTest, WhileAButtonIsHeldOnlyAnOwedLayoutRunsAndTheReleaseLaysOut)
{
    auto& e = *editor;
    // The current modifiers are one static value for the whole process. Left set, they would make
    // later tests believe a button is held, so they are restored on the last line. Keep to EXPECT
    // in this test: a failing ASSERT would return before that.
    const auto savedModifiers = juce::ModifierKeys::currentModifiers;
    juce::ModifierKeys::currentModifiers = knobtest::leftButton;

    // The layout owed since construction runs at once.
    e.setSize (1000, 593);
    // 1000 * 0.0055 = 5.5. This layout also settles the debt, so the sizes that follow have to
    // wait.
    EXPECT_FLOAT_EQ (globalSize, 5.5f);
    const auto leftBounds = e.leftSection.getBounds();

    // The next sizes of the drag wait for the release.
    e.setSize (843, 500);
    e.setSize (900, 534);
    // At 900 wide the unit would be 4.95. It stays at 5.5, and the section's bounds and the
    // sizer's width also stay as the layout at 1000 left them.
    EXPECT_FLOAT_EQ (globalSize, 5.5f);
    EXPECT_EQ (e.leftSection.getBounds(), leftBounds);
    EXPECT_EQ (e.globalSizer.editorWidth, 1000.0f);

    // A release in another window (another instance, a menu) is not ours.
    juce::Component elsewhere;
    elsewhere.setSize (50, 50);
    // The event comes from a component outside the editor's tree. Taking it for the end of the
    // drag would lay out in the middle of one.
    e.mouseUp (knobtest::mouseEvent (elsewhere, { 5, 5 }, {}, { 5, 5 }));
    EXPECT_EQ (e.leftSection.getBounds(), leftBounds);

    // The button is let go before the release is delivered, so that the layout it triggers no
    // longer finds a button held.
    juce::ModifierKeys::currentModifiers = {};
    // The release arrives from a child of the editor, which counts as its own.
    e.mouseUp (knobtest::mouseEvent (e.leftSection, { 5, 5 }, {}, { 5, 5 }));
    // The layout uses the last size of the drag, 900, giving 4.95. The intermediate 843 is skipped
    // altogether.
    EXPECT_FLOAT_EQ (globalSize, (float) (900 * 0.0055));
    EXPECT_NE (e.leftSection.getBounds(), leftBounds);
    EXPECT_EQ (e.globalSizer.editorWidth, 900.0f);
    EXPECT_FALSE (e.resizingAnimation.isVisible());

    juce::ModifierKeys::currentModifiers = savedModifiers;
}

TEST_F (QuorvaneAudioProcessorEditorTest, APressOutsideAMenuTheBrowserOrTheVoiceVarianceWindowClosesItAndTheShadow)
{
    auto& e = *editor;
    auto& bottom = e.rightSection.rightBottomSection;
    // One row per overlay: how it is opened, which component appears, whether the shadow is raised
    // behind it, and whether a press outside closes it.
    struct Case
    {
        const char* what;
        std::function<void()> open;
        juce::Component* overlay;
        bool withShadow;
        bool closesOnPressOutside;
    };
    // The menus and the overwrite question are opened by calling the hooks the editor installed on
    // the panels and the bar, the others by clicking their buttons. The credits and the question
    // stay open on a press outside, because they ask for an answer or a CLOSE of their own.
    const Case cases[] = {
        { "PATCHES", [&] { click (e.rightSection.mainPresetBar.patchesButton); }, &e.presetsWindow, true, true },
        { "LFO 1 shape", [&] { bottom.lfoPanel1.onShapeMenuRequested(); }, e.lfoMenus[0].get(), true, true },
        { "LFO 3 shape", [&] { bottom.lfoPanel3.onShapeMenuRequested(); }, e.lfoMenus[2].get(), true, true },
        { "amplitude curve", [&] { bottom.adsrPanel1.onShapeMenuRequested(); }, e.adsrMenus[0].get(), true, true },
        { "third curve", [&] { bottom.adsrPanel3.onShapeMenuRequested(); }, e.adsrMenus[2].get(), true, true },
        { "VOICE VARIANCE", [&] { click (e.rightSection.voiceVarianceButton); }, &e.voiceVarWindow, false, true },
        { "CREDITS", [&] { click (e.leftSection.leftTopSection.settingsPanel.creditsButton); }, &e.creditsComponent, false, false },
        { "overwrite question", [&] { e.rightSection.mainPresetBar.onOverwriteRequested(); }, &e.alertWindow, false, false },
    };

    juce::Component elsewhere;
    elsewhere.setSize (50, 50);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.open();
        // The checks after this one make sense only for an open overlay. A failure here ends the
        // whole test, not just this row.
        ASSERT_TRUE (c.overlay->isVisible());
        EXPECT_EQ (e.shadowBackground.isVisible(), c.withShadow);

        // The centre is given in the overlay's own coordinates.
        pressAt (e, *c.overlay, c.overlay->getLocalBounds().getCentre());
        EXPECT_TRUE (c.overlay->isVisible()) << "a press inside keeps it";

        // A press in a window that is not this editor's (a second instance,
        // a drop-down list) is no press outside.
        e.mouseDown (knobtest::mouseEvent (elsewhere, { 5, 5 }, knobtest::leftButton, { 5, 5 }));
        EXPECT_TRUE (c.overlay->isVisible());

        // The point 4, 4 lies outside every overlay in the table, since the narrowest margin among
        // them is 12.
        pressAt (e, *e.backgroundComponent, { 4, 4 });
        EXPECT_EQ (c.overlay->isVisible(), ! c.closesOnPressOutside);
        // True for each row: a shadow that was raised goes with its overlay, and the other rows
        // had none.
        EXPECT_FALSE (e.shadowBackground.isVisible());
        // The credits and the alert are still open at this point. Hiding them by hand keeps them
        // from taking part in the next row.
        c.overlay->setVisible (false);
    }
}

TEST_F (QuorvaneAudioProcessorEditorTest, TheOverlaysCloseThroughTheirOwnHooks)
{
    auto& e = *editor;
    click (e.rightSection.mainPresetBar.patchesButton);
    // The button belongs to the browser, but the shadow belongs to the editor. That the shadow
    // goes too shows that the close hook reached the editor.
    click (e.presetsWindow.closeButton);
    EXPECT_FALSE (e.presetsWindow.isVisible());
    EXPECT_FALSE (e.shadowBackground.isVisible());

    click (e.rightSection.voiceVarianceButton);
    // This window opens without a shadow, so one is raised by hand. Otherwise the check after the
    // close would pass even if the hook left the shadow alone.
    e.shadowBackground.setVisible (true);
    click (e.voiceVarWindow.closeButton);
    EXPECT_FALSE (e.voiceVarWindow.isVisible());
    EXPECT_FALSE (e.shadowBackground.isVisible());

    click (e.leftSection.leftTopSection.settingsPanel.creditsButton);
    click (e.creditsComponent.closeButton);
    EXPECT_FALSE (e.creditsComponent.isVisible());
}

// The credits are opaque and show nothing of the background around them:
// they cover both sections whole, so no control's edge shows beside them.
TEST_F (QuorvaneAudioProcessorEditorTest, TheCreditsCoverBothSectionsWholeAtEverySize)
{
    auto& e = *editor;
    click (e.leftSection.leftTopSection.settingsPanel.creditsButton);
    // The opening size and the smallest one. Margins are rounded to whole pixels, so a cover that
    // fits at one size could fall short at the other.
    for (const auto size : { juce::Point<int> { 1173, 700 }, juce::Point<int> { 600, 356 } })
    {
        SCOPED_TRACE (size.toString());
        e.setSize (size.x, size.y);
        runMessages (20);
        const auto credits = e.creditsComponent.getBounds();
        EXPECT_TRUE (credits.contains (e.leftSection.getBounds())) << credits.toString();
        EXPECT_TRUE (credits.contains (e.rightSection.getBounds())) << credits.toString();
        auto& filters = e.leftSection.filterPanel;
        // A toggle's own bounds are relative to its panel. They are converted to the editor's
        // coordinates first, the ones the credits' bounds are in.
        for (auto* toggle : { &filters.filter1Toggle, &filters.filter2Toggle })
            EXPECT_TRUE (credits.contains (editortest::boundsInEditor (e, *toggle))) << toggle->getName();
    }
}

// A text box of the framework keeps the desktop polling the pointer for as
// long as it exists: an open, idle editor holds none, and the browser holds
// its three only while it shows, what was typed in them kept.
TEST_F (QuorvaneAudioProcessorEditorTest, HoldsNoTextBoxWhileIdleAndTheBrowsersOnlyWhileItShows)
{
    auto& e = *editor;
    // Collects the text boxes anywhere below the editor, hidden ones included, because a box that
    // merely is not showing still exists. The result is a fresh list for each call and holds
    // borrowed pointers.
    const auto textBoxes = [&]
    {
        std::vector<juce::Component*> found;
        // The walk calls itself, which a lambda can do only through a named std::function captured
        // by reference.
        std::function<void (juce::Component&)> walk = [&] (juce::Component& component)
        {
            if (dynamic_cast<juce::TextEditor*> (&component) != nullptr)
                found.push_back (&component);
            for (auto* child : component.getChildren())
                walk (*child);
        };
        walk (e);
        return found;
    };
    EXPECT_TRUE (textBoxes().empty());

    auto& browser = e.presetsWindow;
    // The two ways a user can close the browser. Both have to release the boxes and keep their
    // text.
    const std::pair<const char*, std::function<void()>> closings[] {
        { "CLOSE", [&] { click (browser.closeButton); } },
        { "a press outside", [&] { pressAt (e, *e.backgroundComponent, { 4, 4 }); } },
    };
    // Empty in the first round, when nothing has been typed yet; from the second round on it holds
    // the text to be found again.
    std::optional<juce::String> typed;
    for (const auto& [how, close] : closings)
    {
        SCOPED_TRACE (how);
        click (e.rightSection.mainPresetBar.patchesButton);
        ASSERT_TRUE (browser.isVisible());
        const auto boxes = textBoxes();
        // Exactly three, and the loop below ties them to the three fields, so a box created
        // elsewhere would be noticed.
        ASSERT_EQ (boxes.size(), 3u);
        for (auto* field : { &browser.typeField, &browser.authorField, &browser.notesField })
            EXPECT_NE (std::find (boxes.begin(), boxes.end(), field->getEditor()), boxes.end());

        // This reference is good only until the browser closes, because the box is destroyed then.
        // After the close the text is read from the field instead.
        auto& author = *browser.authorField.getEditor();
        if (typed)
            EXPECT_EQ (author.getText(), *typed) << "what was typed before it closed";
        // The caret goes to the end first, so the word is appended to whatever text the field
        // already had.
        author.moveCaretToEnd();
        author.insertTextAtCaret ("Typed");
        typed = author.getText();

        close();
        EXPECT_FALSE (browser.isVisible());
        EXPECT_TRUE (textBoxes().empty());
        // The field outlives its box and must have taken over the text before the box went.
        EXPECT_EQ (browser.authorField.getText(), *typed);
    }
    // Each of the two rounds appended "Typed", so the pair at the end shows that the first
    // survived a close and a reopening.
    EXPECT_TRUE (typed->endsWith ("TypedTyped"));
}

TEST_F (QuorvaneAudioProcessorEditorTest, VoiceVarianceCopiesTheOscillatorSwitchesAndTheVoiceCountIntoTheWindow)
{
    // Set before the click, since the window takes its values when the button is pressed. The
    // values are in the parameter's own units, so 5 means five voices.
    setParameter (processor->parameters, "OSC3ON", 0.0f);
    setParameter (processor->parameters, "OSC6ON", 0.0f);
    setParameter (processor->parameters, "NUMVOICES", 5.0f);

    click (editor->rightSection.voiceVarianceButton);
    EXPECT_TRUE (editor->voiceVarWindow.isVisible());
    // Index 0 stands for the first oscillator, so switching off 3 and 6 clears entries 2 and 5.
    // The remaining five are on by default.
    EXPECT_EQ (editor->voiceVarWindow.oscillatorOn, (std::array<float, 7> { 1, 1, 0, 1, 1, 0, 1 }));
    EXPECT_EQ (editor->voiceVarWindow.voiceCount, 5);
}

TEST_F (QuorvaneAudioProcessorEditorTest, AShapeMenuOpensOnTheCurrentShapeAndItsChoiceSetsThePanelAndTheParameter)
{
    auto& e = *editor;
    auto& bottom = e.rightSection.rightBottomSection;
    auto& parameters = processor->parameters;

    setParameter (parameters, "LFO2WAVETYPE", 7.0f);
    bottom.lfoPanel2.onShapeMenuRequested();
    // The menu has to read the shape when it opens, because the parameter was changed after the
    // editor was built.
    EXPECT_EQ (e.lfoMenus[1]->currentShape, 7);

    e.lfoMenus[1]->onShapeSelected (3);
    EXPECT_FALSE (e.lfoMenus[1]->isVisible());
    EXPECT_FALSE (e.shadowBackground.isVisible());
    // One choice has to reach both the panel's button and the parameter.
    EXPECT_EQ (bottom.lfoPanel2.shapeButton.shape, 3);
    // getValue is the host's normalised value: shape 3 in a range that ends at 21 is 3 / 21, about
    // 0.143. The raw value on the next line is the shape number itself.
    EXPECT_FLOAT_EQ (parameters.getParameter ("LFO2WAVETYPE")->getValue(), 3.0f / 21.0f);
    EXPECT_EQ (parameters.getRawParameterValue ("LFO2WAVETYPE")->load(), 3.0f);
    EXPECT_EQ (bottom.lfoPanel1.shapeButton.shape, (int) parameters.getRawParameterValue ("LFO1WAVETYPE")->load())
        << "the other LFOs keep theirs";

    setParameter (parameters, "FILTERADSRSHAPE", 4.0f);
    bottom.adsrPanel2.onShapeMenuRequested();
    EXPECT_EQ (e.adsrMenus[1]->currentShape, 4);
    EXPECT_TRUE (e.adsrMenus[1]->isVisible());
    // Compares addresses: the second menu uses the processor's own second set of snapshots, not a
    // copy, so the pictures can outlive the editor.
    EXPECT_EQ (e.adsrMenus[1]->itemSnapshots, &processor->envelopeMenuSnapshots[1]);

    e.adsrMenus[1]->onShapeSelected (13);
    EXPECT_FALSE (e.adsrMenus[1]->isVisible());
    // 13 is the last curve and the top of the range, hence a normalised value of 1.
    EXPECT_FLOAT_EQ (parameters.getParameter ("FILTERADSRSHAPE")->getValue(), 1.0f);
    EXPECT_EQ (bottom.adsrPanel2.display.shape, 13);

    // The empty cells past the last curve only close the menu.
    bottom.adsrPanel2.onShapeMenuRequested();
    e.adsrMenus[1]->onShapeSelected (14);
    EXPECT_FALSE (e.adsrMenus[1]->isVisible());
    EXPECT_FALSE (e.shadowBackground.isVisible());
    EXPECT_FLOAT_EQ (parameters.getParameter ("FILTERADSRSHAPE")->getValue(), 1.0f);
    // The telling check. A parameter clamped from 14 back to its maximum would still read 1, but
    // the display would then have been given 14.
    EXPECT_EQ (bottom.adsrPanel2.display.shape, 13);
}

TEST_F (QuorvaneAudioProcessorEditorTest, TheOverwriteQuestionAsksForEachViewAndSavesOnlyInItsThreeModes)
{
    auto& e = *editor;
    struct Case
    {
        const char* what;
        std::function<void()> ask;
        int mode;
    };
    // The mode tells the alert's answer which view asked, and so which save to run. It has to be
    // set afresh for each question, since the three views share one alert window.
    const Case cases[] = {
        { "main bar", [&] { e.rightSection.mainPresetBar.onOverwriteRequested(); }, 0 },
        { "browser", [&] { e.presetsWindow.onOverwriteRequested(); }, 1 },
        { "voice-variance bar", [&] { e.voiceVarWindow.presetBar.onOverwriteRequested(); }, 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.ask();
        EXPECT_TRUE (e.alertWindow.isVisible());
        EXPECT_EQ (e.alertWindow.mode, c.mode);
        EXPECT_TRUE (e.alertWindow.fileExistsLabel.isVisible());
        // The question brings the backdrop instead of the shadow.
        EXPECT_FALSE (e.shadowBackground.isVisible());

        // Over the dialogs' backdrop, whichever view asked, until it goes.
        const auto backdrops = [&e]
        {
            // Looks at the editor's direct children only, because the backdrop is placed next to
            // the alert rather than inside it.
            std::vector<juce::Component*> found;
            for (auto* child : e.getChildren())
                if (dynamic_cast<FileDialogBackdrop*> (child) != nullptr)
                    found.push_back (child);
            return found;
        };
        // An ASSERT, because the next lines index the list.
        ASSERT_EQ (backdrops().size(), 1u);
        // Directly below the alert, so it covers everything else that lies under the question
        // without covering the question itself.
        EXPECT_EQ (e.getIndexOfChildComponent (backdrops()[0]), e.getIndexOfChildComponent (&e.alertWindow) - 1);
        EXPECT_EQ (backdrops()[0]->getBounds(), e.getLocalBounds());
        // Hiding the alert by whatever route must take the backdrop away, even when no button was
        // pressed.
        e.alertWindow.setVisible (false);
        EXPECT_TRUE (backdrops().empty());
    }

    // OK for the main bar re-saves the file it asked about.
    saveMain ("Shared", 0.1f);
    // Stands in for the file dialog, so the test can supply the chosen file itself.
    DialogStandIn dialog (e.rightSection.mainPresetBar.fileChooser);
    e.rightSection.mainPresetBar.saveAs();
    // Changed after the dialog was opened: the file has to receive the sound as it is when the
    // save goes through. The file on disk still holds 0.1.
    setMarker (0.9f);
    // The chosen file already exists, which is what raises the question instead of saving at once.
    dialog.answer (mainFolder().getChildFile ("Shared.qv"));
    ASSERT_TRUE (e.alertWindow.isVisible());
    click (e.alertWindow.okButton);
    // Moved away from 0.9 before the load, so that a final 0.9 can come only from the file. An
    // untouched file would give 0.1, and a load that did nothing 0.5.
    setMarker (0.5f);
    mainManager().loadPreset ("Shared");
    EXPECT_NEAR (marker(), 0.9f, 1.0e-3f);

    // Any other mode saves nothing.
    const auto before = mainFolder().getChildFile ("Shared.qv").getLastModificationTime();
    // One value below the three modes and two above them.
    for (const int mode : { -1, 3, 7 })
        e.alertWindow.onConfirm (mode);
    EXPECT_EQ (mainFolder().getChildFile ("Shared.qv").getLastModificationTime(), before);
    // The file counts complement the time stamp: they would also show a save under some new name,
    // or one into the variations' folder.
    EXPECT_EQ (PresetFolder::findPresetFiles (mainFolder(), "qv").size(), 1);
    EXPECT_TRUE (PresetFolder::findPresetFiles (varFolder(), "qvv").isEmpty());
}

TEST_F (QuorvaneAudioProcessorEditorTest, TheConsoleHearsOfEachNewRecordOnce)
{
    auto& e = *editor;
    // Polls by hand rather than waiting for the editor's clock, then runs the message loop so that
    // the posted text reaches the console.
    const auto tick = [&]
    {
        e.pollConsole();
        runMessages (10);
    };

    tick();
    // Lines have the form "NAME: value", so one that begins with a colon would be a record without
    // a parameter.
    EXPECT_EQ (consoleLinesStartingWith (":"), 0) << "nothing changed since the processor was made";

    setConsoleRecord ("FILTERFREQ", 1234.5678f);
    tick();
    tick();
    // Two ticks over one record give one line, with the value shown to two decimals: 1234.5678
    // becomes 1234.57.
    EXPECT_EQ (consoleLinesStartingWith ("FILTERFREQ: 1234.57"), 1);

    setConsoleRecord ("FILTERFREQ", 100.0f);
    tick();
    // Counts by name alone: the line for 1234.57 and the one for 100. Comparing names only would
    // have missed the second record.
    EXPECT_EQ (consoleLinesStartingWith ("FILTERFREQ"), 2) << "a new value with the same name";

    // A value that equals nothing, not even itself, is new every time.
    setConsoleRecord ("FILTERRES", std::numeric_limits<float>::quiet_NaN());
    tick();
    tick();
    // A lower bound and not an exact count, since an extra poll by the editor's own timer adds a
    // further line for a NaN.
    EXPECT_GE (consoleLinesStartingWith ("FILTERRES"), 2) << "the editor's clock may look again in between";

    // SAVE on the main bar posts its own record.
    saveMain ("Shown", 0.3f);
    // The file was written behind the bar's back, so its list is read again before SAVE is
    // pressed.
    e.rightSection.mainPresetBar.refreshPresetList();
    click (e.rightSection.mainPresetBar.saveButton);
    tick();
    EXPECT_EQ (consoleLinesStartingWith ("SAVED: 0"), 1);
}

TEST_F (QuorvaneAudioProcessorEditorTest, NamesTheProcessorReportsAreShownWithoutLoadingTheirFiles)
{
    // A restore reports the preset the project was saved with. The sound in
    // the project differs from that preset's file, and the bar's list follows
    // the name the restored tree carries, another preset's: showing the
    // reported name must not load its file over the restored sound.
    struct Case
    {
        // One row per kind of preset. The functions hide which parameter serves as the marker, so
        // the same steps run for the main presets and for the voice variations.
        const char* what;
        std::function<void (const juce::String&, float)> save;
        std::function<float()> readMarker;
        std::function<void (float)> writeMarker;
        PresetManager* manager;
        PresetComponent* bar;
    };
    auto& right = editor->rightSection;
    const Case cases[] = {
        { "main", [this] (auto& name, float m) { saveMain (name, m); }, [this] { return marker(); },
          [this] (float m) { setMarker (m); }, &mainManager(), &right.mainPresetBar },
        { "voice variation", [this] (auto& name, float m) { saveVariation (name, m); }, [this] { return varMarker(); },
          [this] (float m) { setVarMarker (m); }, &varManager(), &right.variationPresetBar },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Four marker values tell the sources apart: 0.4 is Beta's file, 0.2 is Alpha's, 0.7 is
        // the saved project and 0.1 the sound just before the restore. A final 0.7 can come only
        // from the restored state.
        c.save ("Beta", 0.4f);
        c.save ("Alpha", 0.2f);
        c.manager->setPresetName ("Beta");
        c.writeMarker (0.7f);
        // Taken while the marker is 0.7, a value that neither file holds.
        const auto state = processortest::stateOf (*processor);
        runMessages (20);

        c.bar->refreshPresetList();
        // Set without a notification, so the change of text loads nothing. It also makes the later
        // arrival of "Alpha" a visible change.
        c.bar->presetBox.setText ("Beta", juce::dontSendNotification);
        c.writeMarker (0.1f);

        // The restore runs off the message thread, as a host may do it. It is joined first, so
        // what remains is the work it posted to the message thread.
        std::thread hostThread ([&] { processor->setStateInformation (state.getData(), (int) state.getSize()); });
        hostThread.join();
        EXPECT_TRUE (runMessagesUntil ([&] { return c.bar->presetBox.getText() == "Alpha"; }));
        // Runs the messages on after the name has appeared, so that a file load set off by showing
        // it would have time to overwrite the sound.
        runMessages (100);
        EXPECT_NEAR (c.readMarker(), 0.7f, 1.0e-3f) << "the restored sound, not the file of that name";
    }
}

TEST_F (QuorvaneAudioProcessorEditorTest, TheBrowsersChoiceIsShownInTheMainBar)
{
    saveMain ("Gamma", 0.3f);
    // The browser rereads the folder so that it knows the new file before it is asked to show it.
    editor->presetsWindow.refreshPresets();
    editor->presetsWindow.showPresetInfo ("Gamma");
    EXPECT_EQ (editor->rightSection.mainPresetBar.presetBox.getText(), "Gamma");
    EXPECT_NEAR (marker(), 0.3f, 1.0e-3f);
}

TEST_F (QuorvaneAudioProcessorEditorTest, APresetChosenInTheMainBarIsLoadedOnceAndShownInTheBrowser)
{
    saveMain ("Alpha", 0.2f);
    saveMain ("Beta", 0.4f);

    // Every load of the main manager ends in its after-load hook.
    int loads = 0;
    std::function<void()> processorsHook;
    {
        // The hook is read and replaced under the processor's mutex, so no other thread can be
        // using it halfway through the exchange.
        const std::scoped_lock lock (processor->matrixMutex);
        processorsHook = mainManager().afterLoadHook;
        // Counts and then calls the original, so a load still does its usual work. The wrapper
        // refers to a local variable and therefore has to be taken out before the test ends.
        mainManager().afterLoadHook = [&loads, processorsHook] { ++loads; processorsHook(); };
    }

    auto& bar = editor->rightSection.mainPresetBar;
    auto& browser = editor->presetsWindow;
    bar.refreshPresetList();
    ASSERT_EQ (bar.presetBox.getText(), "Beta") << "the preset saved last";
    // A value neither file holds, so reaching 0.2 proves that Alpha was loaded.
    setMarker (0.9f);
    // Item ids start at 1 because the combo box keeps 0 for "nothing selected". The synchronous
    // notification runs the bar's load before the call returns.
    bar.presetBox.setSelectedId (1, juce::sendNotificationSync);   // Alpha
    runMessages (20);

    // Showing the name in the browser selects a row there. If that selection also loaded the
    // preset, the count would be 2.
    EXPECT_EQ (loads, 1) << "the bar's load and no other";
    EXPECT_NEAR (marker(), 0.2f, 1.0e-3f);
    const auto row = browser.presetTable.model->selectedRow;
    // The row is -1 when nothing is selected, so it is checked before it is used as an index.
    ASSERT_TRUE (juce::isPositiveAndBelow (row, (int) browser.presets.size()));
    EXPECT_EQ (browser.presets[(size_t) row].name, "Alpha");
    EXPECT_EQ (browser.nameLabel.getText(), "Alpha");

    // A click on a row of the browser loads its preset, once.
    ASSERT_EQ (browser.presets[1].name, "Beta");
    presetviewtest::clickRow (browser, 1);
    // One more than before: the bar takes over the name without loading the file a second time.
    EXPECT_EQ (loads, 2);
    EXPECT_NEAR (marker(), 0.4f, 1.0e-3f);

    // Puts the processor's own hook back under the same mutex, while the counter the wrapper
    // refers to still exists.
    const std::scoped_lock lock (processor->matrixMutex);
    mainManager().afterLoadHook = processorsHook;
}

TEST_F (QuorvaneAudioProcessorEditorTest, SynthSpeedChangedOnAnotherThreadRetimesTheScope)
{
    auto& scope = editor->rightSection.scope;
    EXPECT_EQ (scope.getRate(), Scope::startRate);

    std::thread automation ([this] { setParameter (processor->parameters, "SYNTHQUALITY", 1.0f); });
    automation.join();
    // The parameter changes on the other thread, but the scope is retimed by a message. The test
    // therefore runs messages until the rate arrives instead of checking right after the join.
    EXPECT_TRUE (runMessagesUntil ([&] { return scope.getRate() == 3; })) << scope.getRate();
}

TEST_F (QuorvaneAudioProcessorEditorTest, ItsDestructorEmptiesEveryProcessorHookAndLeavesAnotherInstancesLook)
{
    // Reports which of the five hooks are filled. It takes the hook lock because other threads may
    // call the hooks, and it reads the processor only, so it still works after the editor is gone.
    const auto installed = [this]
    {
        const juce::ScopedLock lock (processor->editorHookLock);
        return std::vector<bool> { (bool) processor->onPresetLoaded, (bool) processor->onPresetModified,
                                   (bool) processor->onVarPresetLoaded, (bool) processor->onVarPresetModified,
                                   (bool) processor->onScopeRateChanged };
    };
    EXPECT_EQ (installed(), std::vector<bool> (5, true));

    // A second instance on a processor of its own shares the first one's look.
    QuorvaneAudioProcessor otherProcessor;
    // Its processor is separate, so closing one editor must not touch the hooks of the other. Only
    // the look is shared between them.
    auto other = std::make_unique<QuorvaneAudioProcessorEditor> (otherProcessor);
    EXPECT_EQ (other->basicLaf, editor->basicLaf);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), other->basicLaf.get());

    editor.reset();
    // All five must be empty, since a hook left behind would call into a destroyed editor.
    EXPECT_EQ (installed(), std::vector<bool> (5, false));
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), other->basicLaf.get()) << "the other instance's look stays";

    // And the other way round: the instance left keeps the look.
    editor = std::make_unique<QuorvaneAudioProcessorEditor> (*processor);
    // Now the older of the two closes. The look must survive whichever order the editors go in.
    other.reset();
    // The tab button has a look of its own set by its section, while the left section inherits the
    // editor's. Neither may be disturbed by the other instance's closing.
    EXPECT_EQ (&editor->rightSection.rightBottomSection.lfoButton1.getLookAndFeel(), &editor->rightSection.rightBottomSection.tabLookAndFeel);
    EXPECT_EQ (&editor->leftSection.getLookAndFeel(), editor->basicLaf.get());
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), editor->basicLaf.get());

    // The last editor takes the look down with it.
    const std::weak_ptr<BasicLAF> look = editor->basicLaf;
    // The weak pointer above does not keep the look alive, so its expiry shows that the last owner
    // was the editor.
    editor.reset();
    EXPECT_TRUE (look.expired());
    // The framework's default must have been switched back too, or it would point at a look that
    // no longer exists.
    EXPECT_EQ (dynamic_cast<BasicLAF*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
}

TEST_F (QuorvaneAudioProcessorEditorTest, ClosingWaitsForAHookCallInProgressOnAnotherThread)
{
    // A restore's thread is inside one of the editor's hooks (it holds the
    // hook lock for the call) when the host closes the window.
    std::atomic<bool> calling { false }, destroyed { false }, destroyedDuringCall { false };
    std::thread host ([&]
    {
        // Held until the lambda returns, so the sampling of the flag below still happens inside
        // the simulated call.
        const juce::ScopedLock call (processor->editorHookLock);
        calling = true;
        const auto end = juce::Time::getMillisecondCounter() + 300;
        // Ends early if the editor goes, which is the failure looked for. When the destructor
        // waits as it should, the flag cannot be set, and the 300 ms limit ends the call.
        while (juce::Time::getMillisecondCounter() < end && ! destroyed)
            std::this_thread::yield();
        destroyedDuringCall = destroyed.load();
    });
    // Closing must not begin before the other thread has the lock, or there would be no call in
    // progress to wait for.
    while (! calling)
        std::this_thread::yield();

    // Blocks until the host thread lets go of the lock. Only then can the next line set the flag.
    editor.reset();
    destroyed = true;
    host.join();
    EXPECT_FALSE (destroyedDuringCall) << "the editor went while its hook was running";
}

TEST_F (QuorvaneAudioProcessorEditorTest, ReopeningWhileOtherThreadsRestoreAutomateAndCallTheHooksReachesNoClosedEditor)
{
    // The processor is prepared and its state taken before either thread starts, so the threads
    // share a finished snapshot.
    processor->prepareToPlay (processortest::sampleRate, processortest::blockSize);
    const auto state = processortest::stateOf (*processor);
    std::atomic<bool> running { true };

    // The host restores and automates on its threads, and the hooks are
    // called there directly, each while editors come and go.
    std::thread host ([&]
    {
        for (int round = 0; running; ++round)
        {
            // Every eighth round restores the whole state; the hook calls and the automation in
            // between run in each round.
            if (round % 8 == 0)
                processor->setStateInformation (state.getData(), (int) state.getSize());
            // Steps through 0/9 to 9/9, so the speed covers its range from 0 to 1 and keeps
            // changing between rounds.
            setParameter (processor->parameters, "SYNTHQUALITY", (float) (round % 10) / 9.0f);
            // Goes from 1 to 100, so the scope is never given a rate of 0.
            processor->callEditorHook (&QuorvaneAudioProcessor::onScopeRateChanged, round % 100 + 1);
            processor->callEditorHook (&QuorvaneAudioProcessor::onPresetLoaded, juce::String ("Default"));
            processor->callEditorHook (&QuorvaneAudioProcessor::onVarPresetLoaded, juce::String ("Default"));
            processor->callEditorHook (&QuorvaneAudioProcessor::onPresetModified, 1);
            // A host's pace: unthrottled, this loop posts faster than the
            // message thread (which only runs between reopenings) can drain.
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });
    std::thread audio ([&]
    {
        // Renders one block at a time, with a note-on in every fiftieth, so the sound engine stays
        // busy during the restores.
        for (int block = 0; running; ++block)
            processortest::render (*processor, 1, block % 50 == 0 ? processortest::Events { { 0, synthtest::noteOn (60) } }
                                                                  : processortest::Events {});
    });

    for (int round = 0; round < stressrounds::rounds (20, 5); ++round)
    {
        // Work the hooks posted just before the window closes arrives after it.
        std::thread ([this]
        {
            processor->callEditorHook (&QuorvaneAudioProcessor::onScopeRateChanged, 9);
            processor->callEditorHook (&QuorvaneAudioProcessor::onPresetLoaded, juce::String ("Default"));
            processor->callEditorHook (&QuorvaneAudioProcessor::onVarPresetLoaded, juce::String ("Default"));
        }).join();
        editor.reset();
        // Runs the posted work while there is no editor at all, the moment at which a message
        // still holding the old one would do harm.
        runMessages (3);
        editor = std::make_unique<QuorvaneAudioProcessorEditor> (*processor);
        runMessages (10);
    }

    // Both loops watch this flag. They are joined before the test returns, because they use the
    // processor and local variables of this function.
    running = false;
    host.join();
    audio.join();
    runMessages (50);
    // The main result is having come this far with no closed editor touched. This last check
    // confirms that the editor now open is a working one.
    EXPECT_GT (editor->rightSection.scope.getRate(), 0);
}

TEST_F (QuorvaneAudioProcessorEditorTest, TheSettingsPageShowsTheVersion)
{
    // The text is spelled out here, so it has to change along with the version the page shows.
    EXPECT_EQ (editor->leftSection.leftTopSection.settingsPanel.versionLabel.getText(), "VERSION 1.1");
}

TEST (QuorvaneAudioProcessorEditorOnDesktop, AUsersPressOutsideTheBrowserClosesItAndAReleaseLaysOut)
{
    GUITEST_REQUIRE_DISPLAY();
    QuorvaneAudioProcessor processor;
    QuorvaneAudioProcessorEditor editor (processor);
    // Declared last and so destroyed first: the window goes before the editor, and the editor
    // before its processor.
    guitest::ScopedDesktopWindow window (editor, { 10, 10 });

    presetviewtest::click (editor.rightSection.mainPresetBar.patchesButton);
    ASSERT_TRUE (editor.presetsWindow.isVisible());
    editortest::sendMouse (*editor.backgroundComponent, { 5, 5 }, knobtest::leftButton);
    EXPECT_FALSE (editor.presetsWindow.isVisible());
    EXPECT_FALSE (editor.shadowBackground.isVisible());
    editortest::sendMouse (*editor.backgroundComponent, { 5, 5 }, {});
    // The flag marks a layout still owed. The release has to pay it, otherwise the editor would
    // keep an old layout until the next resize.
    EXPECT_FALSE (editor.forceLayout) << "the release laid the editor out";
}

TEST_F (QuorvaneAudioProcessorEditorTest, TwoEditorsAtDifferentWidthsEachDrawAsTheSameEditorAlone)
{
    // Gives an editor a width and the height that belongs to it, 1000 x 593 or 1400 x 830, and
    // lays it out whatever its state was.
    const auto layOut = [] (QuorvaneAudioProcessorEditor& e, int width)
    {
        e.setSize (width, (int) (width / 1.686));
        // Setting the size an editor already has does not call resized, so the layout is forced.
        // The second layout of the wide editor below depends on this.
        e.forceLayout = true;
        e.resized();
        runMessages (20);
    };

    layOut (*editor, 1000);
    // Drawn while no other editor exists, as the reference for the later comparison. The editor is
    // closed before the wide one gets its turn.
    const auto narrowAlone = guitest::snapshot (*editor);
    editor.reset();

    QuorvaneAudioProcessor otherProcessor;
    auto wide = std::make_unique<QuorvaneAudioProcessorEditor> (otherProcessor);
    layOut (*wide, 1400);
    const auto wideAlone = guitest::snapshot (*wide);

    // Both open; each is drawn after the other one's layout, which leaves the
    // process-wide unit at the other one's size.
    editor = std::make_unique<QuorvaneAudioProcessorEditor> (*processor);
    layOut (*editor, 1000);
    // The wide editor keeps its own unit, 1400 * 0.0055 = 7.7, although the globals now hold the
    // narrow one's 5.5.
    EXPECT_FLOAT_EQ (EditorContext::scaleOf (wide->leftSection).unit, 1400 * 0.0055f);
    // Not one pixel may differ. Any drawing code that still read the globals would show up here at
    // the wrong size.
    EXPECT_EQ (guitest::countDifferentPixels (guitest::snapshot (*wide), wideAlone), 0);

    // The size is unchanged; the point is to leave the globals at 7.7 before the narrow editor is
    // drawn.
    layOut (*wide, 1400);
    EXPECT_FLOAT_EQ (globalSize, 1400 * 0.0055f) << "the globals hold the last layout's unit";
    EXPECT_FLOAT_EQ (EditorContext::scaleOf (editor->rightSection.mainPresetBar).unit, 1000 * 0.0055f);
    EXPECT_EQ (guitest::countDifferentPixels (guitest::snapshot (*editor), narrowAlone), 0);

    // The popup of a knob opens in its own editor's unit too.
    editor->setupRightClickComponent ({ 10, 10 }, 0.5f, 0.0f, 1.0f, nullptr, {}, {});
    // 3 * 7 * 5.5 = 115.5, cut to 115, and the row below is 38.5, cut to 38. With the wide
    // editor's unit of 7.7 they would be 161 and 53.
    EXPECT_EQ (editor->rightClickComponent->getWidth(), (int) (3.0f * 7.0f * (1000 * 0.0055f)));
    EXPECT_EQ (editor->rightClickComponent->valueRowHeight, (int) (7.0f * (1000 * 0.0055f)));
}

TEST_F (QuorvaneAudioProcessorEditorTest, ItsUnitIsRightFromConstructionAndEveryTextAndArrowScalesWithIt)
{
    // Set before the first layout, so children laid out early read it too.
    EXPECT_FLOAT_EQ (editor->editorScale.unit, 1173 * 0.0055f);

    for (const auto width : { 600, 1000, 1400 })
    {
        SCOPED_TRACE (width);
        editor->setSize (width, (int) (width / 1.686));
        runMessages (5);
        // The three widths give units of 3.3, 5.5 and 7.7.
        const auto unit = (float) (width * 0.0055);
        EXPECT_FLOAT_EQ (editor->editorScale.unit, unit);
        // The label's text is two units high: 6.6, 11 and 15.4 at the three widths.
        EXPECT_FLOAT_EQ (editor->rightSection.slopLabel.getFont().getHeight(), 2.0f * unit);

        // Each arrow fills its square button: a triangle covers half of it.
        // (The section's variation bar is a list alone, with no arrows.)
        for (auto* arrow : { &editor->rightSection.mainPresetBar.leftButton, &editor->rightSection.mainPresetBar.rightButton })
        {
            const auto side = arrow->getWidth();
            // Below this side the pixel count would be too coarse to judge a triangle by, and a
            // side of 0 would spoil the division.
            ASSERT_GE (side, 4);
            // Counts the pixels that are more opaque than not, so the smoothed edge of the arrow
            // is split about evenly.
            const auto white = guitest::countPixels (guitest::snapshot (*arrow), [] (juce::Colour c) { return c.getAlpha() > 128; });
            // Accepts a share from 0.35 to 0.65. An arrow that stayed small in a growing button
            // would fall below it.
            EXPECT_NEAR ((double) white / (side * side), 0.5, 0.15) << arrow->getName() << " of side " << side;
        }
    }
}

TEST (QuorvaneAudioProcessorEditorOnDesktop, WhenOneOfTwoEditorsClosesTheOthersMenusKeepOurLook)
{
    GUITEST_REQUIRE_DISPLAY();
    QuorvaneAudioProcessor firstProcessor, secondProcessor;
    // Held by pointer so that it can be closed while the second editor stays open.
    auto first = std::make_unique<QuorvaneAudioProcessorEditor> (firstProcessor);
    QuorvaneAudioProcessorEditor second (secondProcessor);
    guitest::ScopedDesktopWindow window (second, { 10, 10 });
    // Closed before a menu is opened, so the menus below find whatever look its destructor left as
    // the default.
    first.reset();

    // A menu of one of its components, and one with no component of ours,
    // which the framework draws in the default look.
    juce::PopupMenu menuOfOne;
    menuOfOne.addItem (1, "one");
    // The first menu is tied to a knob of the open editor. The second has empty options and so
    // depends on the framework's default look alone.
    const std::function<void()> openers[] = {
        [&] { showPopupMenu (menuOfOne, second.rightSection.slopKnob, [] (int) {}); },
        [&] { menuOfOne.showMenuAsync ({}); },
    };
    for (const auto& open : openers)
    {
        open();
        // The menu opens asynchronously, so messages have to run before its window exists.
        ASSERT_TRUE (runMessagesUntil ([] { return guitest::openMenuWindow() != nullptr; }));
        auto* menu = guitest::openMenuWindow();
        // Compares the object itself, so an equal look from elsewhere would not pass.
        EXPECT_EQ (&menu->getLookAndFeel(), second.basicLaf.get());
        const auto picture = guitest::snapshot (*menu);
        // Samples near the left edge at mid-height, to see that the look was used for the drawing
        // as well.
        EXPECT_TRUE (guitest::pixelNear (picture, 2, picture.getHeight() / 2, Palette::grey));
        juce::PopupMenu::dismissAllActiveMenus();
        // Waits for the window to go, since otherwise the next round could find this menu instead
        // of its own.
        runMessagesUntil ([] { return guitest::openMenuWindow() == nullptr; });
    }
}

// The alert overlay alone: its texts, its layout and its two buttons.

#include "gui/GuiTestSupport.h"
#include "gui/toolkit/EmbeddedFont.h"
#include "gui/toolkit/FittedText.h"
#include "gui/toolkit/Palette.h"
#include "gui/presets/AlertWindowComponent.h"

#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <vector>

namespace
{
// The globals as a layout with unit 5 and font size 10 sets them.
struct ScopedUnitFive
{
    // The restore member is built before this body runs, so these assignments come last and win
    // over whatever its constructor did to the globals.
    ScopedUnitFive()
    {
        // The three values belong together: 35 is 5 times 7 and 10 is 5 times 2. Changing the unit
        // means changing all of them.
        globalSize = 5.0f;
        globalSizeTimes7 = 35.0f;
        globalSizeTimes2 = 10.0f;
    }

    guitest::ScopedGuiScale restore { 0 };
};

// The question's two labels come first, then the report's two, each pair from top to bottom.
// EachMessageHidesTheOtherOnes compares names in this order, so reordering the list breaks it. The
// pointers go into the overlay and last no longer than it does.
std::vector<juce::Label*> labelsOf (AlertWindowComponent& overlay)
{
    return { &overlay.fileExistsLabel, &overlay.saveOverLabel, &overlay.directoryTitleLabel, &overlay.directoryPathLabel };
}
} // namespace

TEST (AlertWindowComponent, AFreshOverlayHoldsItsTextsLetterForLetterAndShowsOnlyItsButtons)
{
    AlertWindowComponent overlay;
    // Name and text are separate columns because they differ for the directory labels: the one
    // named SELECTED DIRECTORY reads PRESET DIRECTORY.
    struct Case { juce::Label* label; const char* name; const char* text; };
    const Case cases[] {
        { &overlay.fileExistsLabel, "THIS FILE ALREADY EXSITS!", "THIS FILE ALREADY EXSITS!" },
        { &overlay.saveOverLabel, "ARE YOU SURE YOU WANT TO SAVE OVER IT?", "ARE YOU SURE YOU WANT TO SAVE OVER IT?" },
        { &overlay.directoryTitleLabel, "SELECTED DIRECTORY", "PRESET DIRECTORY" },
        { &overlay.directoryPathLabel, "DIRECTORY LOCATION", "PRESET DIRECTORY" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.label->getName(), c.name);
        EXPECT_EQ (c.label->getText(), c.text);
        // isVisible reads the label's own flag, not its parents', so it gives an answer here
        // without a window on screen.
        EXPECT_FALSE (c.label->isVisible());
        EXPECT_EQ (c.label->findColour (juce::Label::textColourId), juce::Colours::white);
        EXPECT_EQ (c.label->getJustificationType(), juce::Justification::centred);
    }
    EXPECT_EQ (overlay.cancelButton.getButtonText(), "CANCEL");
    EXPECT_EQ (overlay.okButton.getButtonText(), "OK");
    EXPECT_TRUE (overlay.cancelButton.isVisible());
    EXPECT_TRUE (overlay.okButton.isVisible());
    EXPECT_EQ (overlay.mode, 0);
}

TEST (AlertWindowComponent, TwoCentredLinesAboveTwoButtonsAlongTheBottomEdge)
{
    // Declared before the overlay so that the globals are in place when setSize lays it out, and
    // so that the overlay is destroyed first.
    ScopedUnitFive scale;
    guitest::ScopedEditorLook look;
    AlertWindowComponent overlay;
    overlay.setSize (300, 150);

    // Each label just wide enough for its text at the font height, in the
    // typeface, letter spacing and margins it is drawn with: set neither
    // narrower nor smaller than the buttons' text.
    for (auto* label : labelsOf (overlay))
    {
        SCOPED_TRACE (label->getName());
        // The label's bounds include its margins. Only what is left inside them is available to
        // the text, so that is the width to fit against.
        const auto textArea = embeddedLabelBorder (*label, 10.0f).subtractedFrom (label->getLocalBounds());
        const auto drawn = FittedText::fit (label->getText(), getCustomFont (10.0f, 0.1f), (float) textArea.getWidth(), 1);
        // Height still 10 and horizontal scale still 1 mean the fit had to neither shrink nor
        // squeeze the text, so the label is not too narrow. The width check below sets the other
        // limit: at most one pixel to spare.
        EXPECT_FLOAT_EQ (drawn.font.getHeight(), 10.0f);
        EXPECT_FLOAT_EQ (drawn.font.getHorizontalScale(), 1.0f);
        EXPECT_LE ((float) textArea.getWidth() - drawn.getWidth(), 1.0f) << "wider than its text";
        // The question and the report share the same two rows: upper lines at 55, lower ones at
        // 75. Each is 20 high, so the text ends at 95, 15 above the buttons.
        const auto top = label == &overlay.fileExistsLabel || label == &overlay.directoryTitleLabel ? 55 : 75;
        // Centring is within 290, not the full 300: a label 100 wide starts at 95. The division is
        // in integers, so a width of 101 starts at 94.
        EXPECT_EQ (label->getBounds(), juce::Rectangle<int> ((290 - label->getWidth()) / 2, top, label->getWidth(), 20));
    }
    // The buttons split the width of 300 into halves and stand on the bottom edge: 150 less their
    // height of 40 gives 110.
    EXPECT_EQ (overlay.cancelButton.getBounds(), juce::Rectangle<int> (0, 110, 150, 40));
    EXPECT_EQ (overlay.okButton.getBounds(), juce::Rectangle<int> (150, 110, 150, 40));

    // A path wider than the overlay keeps its width and is cut by the overlay.
    const juce::File deep ("/" + juce::String::repeatedString ("very deep folder/", 8));
    // No setSize follows, so the report itself has to lay the labels out again for its new text.
    overlay.showDirectoryReport (deep);
    EXPECT_GT (overlay.directoryPathLabel.getWidth(), 300);

    const auto image = guitest::snapshot (overlay);
    EXPECT_TRUE (guitest::pixelNear (image, 2, 2, Palette::nearBlack, 0)) << "an opaque panel";
    // At y 100 the probe lies between the text rows, which end at 95, and the buttons, which start
    // at 110, so even the overlong path does not cover it.
    EXPECT_TRUE (guitest::pixelNear (image, 298, 100, Palette::nearBlack, 0));
}

TEST (AlertWindowComponent, EachMessageHidesTheOtherOnes)
{
    ScopedUnitFive scale;
    AlertWindowComponent overlay;
    overlay.setSize (300, 150);
    // Collects names rather than texts, since the path label's text changes with the folder shown.
    const auto visibleLabels = [&]
    {
        juce::StringArray names;
        for (auto* label : labelsOf (overlay))
            if (label->isVisible())
                names.add (label->getName());
        return names;
    };
    const juce::StringArray question { "THIS FILE ALREADY EXSITS!", "ARE YOU SURE YOU WANT TO SAVE OVER IT?" };
    const juce::StringArray report { "SELECTED DIRECTORY", "DIRECTORY LOCATION" };
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Library");

    // The second round asks the question after a report, a change of message that the first round
    // alone would not cover.
    for (int round = 0; round < 2; ++round)
    {
        overlay.showOverwriteQuestion (2);
        EXPECT_TRUE (overlay.isVisible());
        EXPECT_EQ (overlay.mode, 2);
        EXPECT_EQ (visibleLabels(), question);

        overlay.showDirectoryReport (folder);
        EXPECT_EQ (visibleLabels(), report);
        EXPECT_EQ (overlay.directoryPathLabel.getText(), folder.getFullPathName());
        EXPECT_EQ (overlay.directoryTitleLabel.getText(), "PRESET DIRECTORY");
        EXPECT_TRUE (overlay.cancelButton.isVisible());
    }

    overlay.showDirectoryReport (folder, false);
    EXPECT_EQ (overlay.directoryPathLabel.getText(), folder.getFullPathName()) << "the path shows either way";
    EXPECT_NE (overlay.directoryTitleLabel.getText(), "PRESET DIRECTORY") << "a refused folder is not reported as taken";
}

TEST (AlertWindowComponent, CancelOnlyHidesAndOkHidesThenConfirmsTheAskersMode)
{
    AlertWindowComponent overlay;
    overlay.setSize (300, 150);
    // Visibility is recorded inside the callback because a check after the click could not tell
    // whether hiding came before or after confirming.
    std::vector<std::pair<int, bool>> confirmations;   // mode, visible when confirmed

    overlay.showOverwriteQuestion (1);
    overlay.okButton.triggerClick();
    // triggerClick only posts the click, so messages must run before its effect can be checked.
    runMessages (20);
    EXPECT_FALSE (overlay.isVisible()) << "OK without a handler only hides";

    overlay.onConfirm = [&] (int mode) { confirmations.push_back ({ mode, overlay.isVisible() }); };
    overlay.showOverwriteQuestion (1);
    overlay.cancelButton.triggerClick();
    runMessages (20);
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_TRUE (confirmations.empty());

    // Mode 2 differs from the 1 used before, so a mode left over from an earlier question would
    // show up in the recorded pair.
    overlay.showOverwriteQuestion (2);
    overlay.okButton.triggerClick();
    runMessages (20);
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (confirmations, (std::vector<std::pair<int, bool>> { { 2, false } }));
}

// A report that asks nothing (a preset not saved, not loaded) has OK alone,
// as wide as either button of a question, in the middle; Escape and OK
// dismiss it without confirming anything. The messages that ask keep both.
TEST (AlertWindowComponent, AReportThatAsksNothingHasOkAloneInTheMiddleAndEscapeDismissesIt)
{
    ScopedUnitFive scale;
    AlertWindowComponent overlay;
    overlay.setSize (300, 150);
    int confirmations = 0;
    overlay.onConfirm = [&] (int) { ++confirmations; };
    using Message = AlertWindowComponent::Message;

    struct Case { const char* title; std::function<void()> show; Message message; };
    const Case reports[] {
        { "PRESET NOT SAVED", [&] { overlay.showSaveFailure (PresetStatus::writeFailed, "Pad"); }, Message::saveFailure },
        { "PRESET NOT LOADED", [&] { overlay.showLoadFailure (PresetStatus::malformed, "Pad"); }, Message::loadFailure },
    };
    for (const auto& report : reports)
    {
        SCOPED_TRACE (report.title);
        // After a question, whose CANCEL must not stay.
        overlay.showOverwriteQuestion (0);
        EXPECT_TRUE (overlay.cancelButton.isVisible());
        EXPECT_EQ (overlay.okButton.getBounds(), juce::Rectangle<int> (150, 110, 150, 40));
        overlay.setVisible (false);

        report.show();
        EXPECT_EQ (overlay.getMessage(), report.message);
        EXPECT_EQ (overlay.directoryTitleLabel.getText(), report.title);
        EXPECT_FALSE (overlay.cancelButton.isVisible());
        EXPECT_TRUE (overlay.okButton.isVisible());
        // The width stays 150, and the middle of 300 puts the left edge at (300 - 150) / 2 = 75.
        EXPECT_EQ (overlay.okButton.getBounds(), juce::Rectangle<int> (75, 110, 150, 40));

        // Calling keyPressed directly needs no keyboard focus. Returning true tells JUCE that the
        // key was used, so it is not passed on to parent components.
        EXPECT_TRUE (overlay.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
        EXPECT_FALSE (overlay.isVisible());
        EXPECT_EQ (overlay.getMessage(), Message::none);

        // Escape has already dismissed the report, so it is shown afresh to try OK as the second
        // way out.
        report.show();
        overlay.okButton.triggerClick();
        runMessages (20);
        EXPECT_FALSE (overlay.isVisible());
    }

    overlay.showDirectoryReport (juce::File::getSpecialLocation (juce::File::tempDirectory));
    EXPECT_EQ (overlay.getMessage(), Message::directoryReport);
    // The single-button reports hid CANCEL, so this message has to bring it back.
    EXPECT_TRUE (overlay.cancelButton.isVisible());
    EXPECT_EQ (confirmations, 0) << "the reports' OK confirms nothing";
}

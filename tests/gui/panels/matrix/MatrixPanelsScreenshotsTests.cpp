// The matrix page and the voice-variance window in the whole editor, at its
// default width (1000) and at its minimum size, for a reviewer to look at.
#include "gui/editor/EditorTestSupport.h"

using namespace editortest;

namespace
{
// Renders the whole editor with its matrix page or voice-variance window open and saves the
// images, mostly once per size in the table below. Each test sets up the processor, resizes the
// editor, opens the page with a simulated click and pumps messages before taking the snapshot. The
// checks between these steps confirm that the wanted state is on screen, so that an image does not
// show a half-built page.
struct EditorSize
{
    int width, height;
    const char* name;
};
const EditorSize sizes[] = { { 1000, 593, "default" }, { 600, 350, "minimum" } };

class MatrixPanelsScreenshots : public EditorFixture
{
protected:
    // The rows differ on purpose: one without a second source, one with a second source and a
    // negative amount, and one at the full amount of 1.
    void addThreeRows()
    {
        processor->addConnection ("LFO1", "FILTERFREQ", "NONE", -1, false, 0.35f);
        processor->addConnection ("ADSR2", "SATIN", "MODWHEEL", -1, false, -0.6f);
        processor->addConnection ("V3MOD", "V3PAN", "VELOCITY", -1, false, 1.0f);
    }

    void showMatrixPage()
    {
        editor->leftSection.leftTopSection.modMatrixTab.triggerClick();
        // Waits for exactly three rows, so addThreeRows must have run first. A failed assertion
        // here leaves this helper, not the test that called it.
        ASSERT_TRUE (runMessagesUntil ([this] { return editor->leftSection.leftTopSection.modMatrixPanel.rows.size() == 3; }));
        runMessages (50);
    }
};

// Adds nothing to its base, but gives the test that opens a real window its own suite name, by
// which a test filter can pick it.
class MatrixMenuScreenshotsOnDesktop : public MatrixPanelsScreenshots
{
};
} // namespace

TEST_F (MatrixPanelsScreenshots, MatrixPageWithThreeRows)
{
    addThreeRows();
    for (const auto& size : sizes)
    {
        editor->setSize (size.width, size.height);
        showMatrixPage();
        guitest::saveScreenshot (guitest::snapshot (*editor), juce::String ("matrix-page-") + size.name);
    }
}

TEST_F (MatrixPanelsScreenshots, EmptyMatrixPage)
{
    auto& panel = editor->leftSection.leftTopSection.modMatrixPanel;
    for (const auto& size : sizes)
    {
        editor->setSize (size.width, size.height);
        // The page has no rows before or after, so the row count cannot show that a rebuild ran;
        // the panel's counter can.
        const auto before = panel.rebuildCount;
        editor->leftSection.leftTopSection.modMatrixTab.triggerClick();
        ASSERT_TRUE (runMessagesUntil ([&] { return panel.rebuildCount > before; }));
        runMessages (50);
        EXPECT_TRUE (panel.rows.isEmpty());
        EXPECT_TRUE (panel.isVisible());
        // With no rows, the add button must still sit in the container that holds them.
        EXPECT_EQ (panel.addButton.getParentComponent(), &panel.rowContainer);
        guitest::saveScreenshot (guitest::snapshot (*editor), juce::String ("matrix-page-empty-") + size.name);
    }
}

TEST_F (MatrixPanelsScreenshots, VoiceVarianceWindowWithOsc3OffAndThreeVoices)
{
    processor->parameters.getParameter ("OSC3ON")->setValueNotifyingHost (0.0f);
    auto* voices = processor->parameters.getParameter ("NUMVOICES");
    // The call expects a proportion from 0 to 1, so the count of 3 is converted by the parameter's
    // own range first.
    voices->setValueNotifyingHost (voices->convertTo0to1 (3.0f));
    for (int v = 1; v <= 8; ++v)
    {
        auto* detune = processor->voiceVarParameters.getParameter ("V" + juce::String (v) + "MASTERDETUNE");
        // Spreads the voices around zero: voice 1 gets -0.3, voice 4 gets 0 and voice 8 gets 0.4.
        detune->setValueNotifyingHost (detune->convertTo0to1 (0.1f * (float) (v - 4)));
    }

    for (const auto& size : sizes)
    {
        editor->setSize (size.width, size.height);
        editor->rightSection.voiceVarianceButton.triggerClick();
        runMessages (100);
        ASSERT_TRUE (editor->voiceVarWindow.isVisible());
        // Index 3 is the fourth voice, the first one beyond the three in use, and is drawn faded.
        EXPECT_FLOAT_EQ (editor->voiceVarWindow.voiceRows[3]->getAlpha(), 0.2f);
        guitest::saveScreenshot (guitest::snapshot (*editor), juce::String ("voice-variance-osc3-off-three-voices-") + size.name);
    }
}

TEST_F (MatrixMenuScreenshotsOnDesktop, DestinationMenuOpen)
{
    addThreeRows();
    editor->setSize (1000, 593);
    // The editor needs a place on the screen before the menu opens, because the picture below is
    // composed from the screen positions of both.
    guitest::ScopedDesktopWindow window (*editor, { 20, 20 });
    showMatrixPage();

    // Taken only after the page has been shown, since a rebuild can replace the row objects.
    auto& row = *editor->leftSection.leftTopSection.modMatrixPanel.rows[1];
    row.destinationButton.triggerClick();
    ASSERT_TRUE (runMessagesUntil ([] { return guitest::openMenuWindow() != nullptr; }));
    runMessages (100);

    // The menu is a window of its own: draw it where it stands over the editor.
    auto* menu = guitest::openMenuWindow();
    // The union covers both windows even where the menu reaches past the editor's edge.
    const auto desktop = editor->getScreenBounds().getUnion (menu->getScreenBounds());
    juce::Image shot (juce::Image::ARGB, desktop.getWidth(), desktop.getHeight(), true);
    {
        juce::Graphics g (shot);
        // Screen positions become image positions by subtracting the union's corner: with the
        // editor at x 20 and a union starting at x 5, it is drawn at 15.
        g.drawImageAt (guitest::snapshot (*editor), editor->getScreenX() - desktop.getX(), editor->getScreenY() - desktop.getY());
        // Drawn second, so the menu covers the editor where they overlap.
        g.drawImageAt (guitest::snapshot (*menu), menu->getScreenX() - desktop.getX(), menu->getScreenY() - desktop.getY());
    }
    guitest::saveScreenshot (shot, "matrix-destination-menu");
    // Closes the menu while the editor and its window still exist; the messages after it let the
    // closing finish.
    juce::PopupMenu::dismissAllActiveMenus();
    runMessages (50);
}

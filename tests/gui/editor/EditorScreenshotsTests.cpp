// The editor as a musician first sees it, and as it looks on the pages a
// review asks for, written to <build>/screenshots/.
#include "EditorTestSupport.h"
#include "LiveViewTestSupport.h"

using namespace editortest;

namespace
{
class EditorScreenshots : public EditorFixture
{
protected:
    juce::Image shot()
    {
        runMessages (100);
        return guitest::snapshot (*editor);
    }
};
} // namespace

TEST_F (EditorScreenshots, FreshEditor)
{
    guitest::saveScreenshot (shot(), "editor-fresh");
}

// The scope drawing a chord-like figure over its grid, with the corner
// brackets and the editor's picture beneath it, twice as large.
TEST_F (EditorScreenshots, ScopeTracingAFigure)
{
    auto& scope = editor->rightSection.scope;
    scope.stopTicks();
    const auto length = (int) processor->blockSize.load();
    for (auto* queue : { &processor->scopeQueueRight, &processor->scopeQueueLeft })
        queue->prepare (length);
    liveviews::sendPairs (processor->scopeQueueRight, processor->scopeQueueLeft, liveviews::sineBlock (length, 100.0, 0.8f),
                          liveviews::sineBlock (length, 150.0, 0.6f, 1.0), 3);
    scope.timerCallback (Scope::drainTimer);
    scope.timerCallback (Scope::renderTimer);
    runMessages (20);

    const auto area = boundsInEditor (*editor, scope).expanded (4);
    const auto image = editor->createComponentSnapshot (area, true, 2.0f);
    guitest::saveScreenshot (image, "editor-scope-figure");

    EXPECT_GT (guitest::countPixels (image, [] (juce::Colour c)
    {
        return c.getBlue() > c.getRed() + 60 && c.getGreen() > c.getRed() + 40;
    }), 300) << "the trace";
    // The top-left bracket lies inside the view's square.
    EXPECT_GT (guitest::countPixels (image, { 8, 8, 12, 12 }, [] (juce::Colour c) { return c.getBrightness() > 0.3f; }), 4);
}

TEST_F (EditorScreenshots, ModMatrixPage)
{
    editor->leftSection.leftTopSection.modMatrixTab.triggerClick();
    runMessages (50);
    guitest::saveScreenshot (shot(), "editor-mod-matrix");
}

TEST_F (EditorScreenshots, Lfo2Tab)
{
    editor->rightSection.rightBottomSection.lfoButton2.triggerClick();
    guitest::saveScreenshot (shot(), "editor-lfo2");
}

TEST_F (EditorScreenshots, Credits)
{
    editor->leftSection.leftTopSection.settingsPanel.onCreditsClicked();
    guitest::saveScreenshot (shot(), "editor-credits");
}

TEST_F (EditorScreenshots, RightClickPopupWithTwoConnectionRows)
{
    auto& e = *editor;
    processor->addConnection ("LFO1", "SLOP", "NONE", -1, false, 0.5f);
    processor->addConnection ("ADSR2", "SLOP", "NONE", -1, false, -0.3f);
    runMessages (50);

    auto& knob = e.rightSection.slopKnob;
    knob.collectModulationDestinations();
    e.setCurrentSlider (&knob);
    const auto at = e.getLocalPoint (&knob, knob.getLocalBounds().getCentre());
    e.setupRightClickComponent (at, 1.0f, 0.0f, 2.0f, &processor->modMatrixInterface, knob.destinations, {});
    runMessages (50);

    auto& popup = *e.rightClickComponent;
    const auto area = popup.getBounds().expanded (60).getIntersection (e.getLocalBounds());
    const auto image = e.createComponentSnapshot (area, true, 2.0f);
    guitest::saveScreenshot (image, "editor-popup-two-rows");

    // The popup's ground, the white line under "OK" and two rows.
    const auto inImage = [&] (juce::Point<int> p) { return (e.getLocalPoint (&popup, p) - area.getPosition()) * 2; };
    const auto line = inImage ({ 4, popup.topAreaHeight });
    EXPECT_TRUE (guitest::pixelNear (image, line.x, line.y, Palette::white));
    const auto ground = inImage ({ 2, popup.topAreaHeight + 4 });
    EXPECT_TRUE (guitest::pixelNear (image, ground.x, ground.y, Palette::nearBlack));
    EXPECT_EQ (popup.sourceLabels.size(), 2);
}

TEST_F (EditorScreenshots, ModulationCableMidDrag)
{
    auto& e = *editor;
    std::int64_t now = 1'000'000'000;
    e.dragClock = [&now] { return now; };

    auto& tab = e.rightSection.rightBottomSection.lfoButton1;
    const auto start = e.getLocalPoint (&tab, tab.getLocalBounds().getCentre());
    e.startModulationDragAt (start);

    // The pointer went left over the filter section, then swept up quickly:
    // the cable swings down behind it.
    std::vector<juce::Point<float>> path;
    for (int step = 1; step <= 5; ++step)
        path.emplace_back ((float) (start.x - 80 * step), (float) start.y);
    for (int step = 1; step <= 4; ++step)
        path.emplace_back ((float) (start.x - 400), (float) (start.y - 90 * step));
    for (const auto p : path)
    {
        now += 40'000'000;
        e.mouseDrag (knobtest::mouseEvent (e, p, knobtest::leftButton, start.toFloat(), 1, true));
    }

    const auto image = shot();
    guitest::saveScreenshot (image, "editor-cable-mid-drag");
    EXPECT_GT (guitest::countPixels (image, [] (juce::Colour c)
    {
        return c.getRed() > 120 && c.getRed() > 3 * c.getGreen() && c.getRed() > 3 * c.getBlue();
    }), 200) << "the red cable shows";
}

// The smallest window the editor allows, with each overlay a musician opens
// there: nothing may be clipped or overlap.
TEST_F (EditorScreenshots, MinimumSize)
{
    auto& e = *editor;
    e.setSize (600, 356);
    guitest::saveScreenshot (shot(), "editor-minimum");

    e.rightSection.mainPresetBar.onPatchesClicked();
    guitest::saveScreenshot (shot(), "editor-minimum-browser");
    e.presetsWindow.onClose();

    e.openVoiceVarWindow();
    guitest::saveScreenshot (shot(), "editor-minimum-voice-variance");
    e.voiceVarWindow.closeHook();

    e.leftSection.leftTopSection.settingsPanel.onCreditsClicked();
    guitest::saveScreenshot (shot(), "editor-minimum-credits");
}

// The left column's tabs and filter captions enlarged, and the browser with a
// preset's details, at the size the editor opens at and at its smallest: every
// tab text, caption and detail at the height of those beside it.
TEST_F (EditorScreenshots, TabsFilterCaptionsAndBrowserDetailsAtTheDefaultAndTheMinimumSize)
{
    auto& e = *editor;
    saveMain ("Night Pad", 0.4f, "Someone With A Long Name", "Pad", 2, "slow swell");

    struct Size { int width, height; const char* name; };
    for (const auto& size : { Size { 1173, 700, "default" }, Size { 600, 356, "minimum" } })
    {
        e.setSize (size.width, size.height);
        const auto left = boundsInEditor (e, e.leftSection);
        const auto tabs = e.createComponentSnapshot (left.withTrimmedTop (left.getHeight() / 2), true, 2.0f);
        guitest::saveScreenshot (tabs, juce::String ("editor-filter-tabs-and-captions-") + size.name);

        e.rightSection.mainPresetBar.onPatchesClicked();
        e.presetsWindow.selectPresetByName ("Night Pad");
        const auto browser = shot();
        guitest::saveScreenshot (browser, juce::String ("editor-browser-details-") + size.name);
        for (auto* field : { &e.presetsWindow.typeField, &e.presetsWindow.authorField, &e.presetsWindow.notesField })
        {
            ASSERT_NE (field->getEditor(), nullptr);
            EXPECT_GT (guitest::countPixels (browser, boundsInEditor (e, *field->getEditor()),
                                             [] (juce::Colour c) { return c.getBrightness() > 0.6f; }), 10)
                << size.name << ": the detail's text in its box";
        }
        e.presetsWindow.onClose();
    }
}

// The effects page as a musician sees it, written to <build>/screenshots/:
// the panel with each editor shown, the list during a drag, and the whole
// editor at its default and its minimum size.
#include "EffectPanelTestSupport.h"
#include "gui/editor/EditorTestSupport.h"

using namespace fxtest;

namespace
{
class EffectPanelScreenshots : public PanelFixture
{
protected:
    // The knobs and captions still size their drawing from the process-wide
    // scale, which a real editor sets in its layout.
    guitest::ScopedGuiScale scale { 1000 };

    void select (int rowIndex)
    {
        auto* listRow = row (rowIndex);
        ASSERT_NE (listRow, nullptr);
        listRow->mouseDown (knobtest::mouseEvent (*listRow, { 200.0f, 10.0f }, knobtest::leftButton, { 200.0f, 10.0f }));
    }

    juce::Image shot()
    {
        runMessages (50);
        const auto picture = guitest::snapshot (*panel);
        return guitest::render (picture.getWidth(), picture.getHeight(), Palette::nearBlack,
                                [&picture] (juce::Graphics& g) { g.drawImageAt (picture, 0, 0); });
    }
};
} // namespace

TEST_F (EffectPanelScreenshots, EachEditor)
{
    for (const auto* id : { "SATURATIONBYPASS", "CHORUSBYPASS", "DELAYBYPASS", "REVERBBYPASS" })
        setRaw (processor.parameters, id, 1.0f);

    const char* names[] = { "saturation", "filter", "chorus", "flutter", "delay", "reverb" };
    for (int i = 0; i < 6; ++i)
    {
        select (i);
        guitest::saveScreenshot (shot(), juce::String ("fx-panel-") + names[i]);
    }
}

TEST_F (EffectPanelScreenshots, DelaySyncedAndTheListDuringADrag)
{
    setRaw (processor.parameters, "DELAYSYNC", 1.0f);
    setRaw (processor.parameters, "DELAYBYPASS", 1.0f);
    setRaw (processor.parameters, "DELAYSYNCRATEL", 2.0f);
    // (the switches show at the clock's next tick)
    ASSERT_TRUE (runMessagesUntil ([this] { return panel->delayEditor.isSynced(); }));
    select (4);
    guitest::saveScreenshot (shot(), "fx-panel-delay-synced");

    // The reverb dragged over the upper half of the chorus, then over the lower half of the filter.
    auto* chorus = row (2);
    chorus->itemDragEnter ({ juce::var ("DraggableListBoxItem"), row (5), { 200, chorus->getHeight() / 4 } });
    auto* filter = row (1);
    filter->mouseEnter (knobtest::mouseEvent (*filter, { 200.0f, 10.0f }, {}, { 200.0f, 10.0f }));
    guitest::saveScreenshot (shot(), "fx-list-during-drag");
}

namespace
{
class EffectPageScreenshots : public editortest::EditorFixture
{
protected:
    // The whole editor with the effect at this list row shown.
    void shoot (int width, int height, int rowIndex, const juce::String& name)
    {
        editor->setSize (width, height);
        auto& panel = editor->leftSection.fxPanel;
        auto* listRow = panel.effectListBox.getComponentForRowNumber (rowIndex);
        ASSERT_NE (listRow, nullptr);
        listRow->mouseDown (knobtest::mouseEvent (*listRow, { 200.0f, 10.0f }, knobtest::leftButton, { 200.0f, 10.0f }));
        runMessages (100);
        ASSERT_NE (panel.shownEditor(), nullptr);
        EXPECT_EQ (panel.shownEditor()->getTitle(), panel.getListData().effectNames[rowIndex]);
        guitest::saveScreenshot (guitest::snapshot (*editor), name);
        // The page enlarged, where a clipped caption or a stray thumb shows.
        guitest::saveScreenshot (editor->createComponentSnapshot (editortest::boundsInEditor (*editor, panel), true, 3.0f),
                                 name + "-enlarged");
    }
};
} // namespace

TEST_F (EffectPageScreenshots, EveryEditorAtTheDefaultAndTheMinimumSize)
{
    for (const auto* id : { "SATURATIONBYPASS", "CHORUSBYPASS", "FLUTTERBYPASS", "DELAYBYPASS", "REVERBBYPASS" })
        setRaw (processor->parameters, id, 1.0f);
    setRaw (processor->parameters, "DELAYSYNC", 1.0f);
    // (the switches show at the clock's next tick)
    ASSERT_TRUE (runMessagesUntil ([this] { return editor->leftSection.fxPanel.delayEditor.isSynced(); }));

    const char* names[] = { "saturation", "filter", "chorus", "flutter", "delay-synced", "reverb" };
    struct Size { int width, height; const char* suffix; };
    for (const auto& size : { Size { 1000, 593, "" }, Size { 600, 356, "-minimum" } })
        for (int i = 0; i < 6; ++i)
            shoot (size.width, size.height, i, juce::String ("editor-fx-") + names[i] + size.suffix);
}


// The waveform selector's menu: its eight entries, the tick on the current
// waveform, the size of the entries, and a pick that reaches the owner only
// while the button exists.
#include "OscPanelTestSupport.h"
#include "gui/panels/oscillators/WaveMenuItemComponent.h"
#include "gui/panels/oscillators/WaveSelectButton.h"
#include "gui/panels/oscillators/WaveformIcons.h"
#include "gui/toolkit/EmbeddedFont.h"
#include "gui/toolkit/FittedText.h"
#include "gui/toolkit/Palette.h"

#include <vector>

namespace
{
std::vector<std::pair<juce::PopupMenu::Item*, WaveMenuItemComponent*>> entriesOf (juce::PopupMenu& menu)
{
    std::vector<std::pair<juce::PopupMenu::Item*, WaveMenuItemComponent*>> entries;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        entries.emplace_back (&it.getItem(), dynamic_cast<WaveMenuItemComponent*> (it.getItem().customComponent.get()));
    return entries;
}

void release (WaveMenuItemComponent& entry, juce::ModifierKeys buttons = knobtest::leftButton)
{
    entry.mouseUp (knobtest::mouseEvent (entry, { 5.0f, 5.0f }, buttons.withoutMouseButtons(), { 5.0f, 5.0f }));
}
} // namespace

TEST (WaveSelectButton, MenuHoldsTheEightWaveformsTicksTheCurrentOneAndSizesEntriesFromTheButton)
{
    // So small an editor that every caption fits beside the icon.
    guitest::TestEditorFrame frame (200);
    WaveSelectButton button;
    button.setBounds (0, 0, 66, 38);
    frame.hold (button);
    guitest::snapshot (button); // a paint stores the bounds the entries take

    for (const int current : { 0, 3, 8 })
    {
        SCOPED_TRACE (current);
        button.waveform = current;
        auto menu = button.buildMenu();
        const auto entries = entriesOf (menu);
        ASSERT_EQ (entries.size(), 8u);

        for (int i = 0; i < 8; ++i)
        {
            auto [item, entry] = entries[(size_t) i];
            ASSERT_NE (entry, nullptr);
            EXPECT_EQ (item->itemID, i + 1);
            EXPECT_EQ (item->text, WaveformIcons::waveformName (i + 1));
            EXPECT_EQ (entry->isTicked, i + 1 == current);
            EXPECT_EQ (entry->captions[(size_t) i].getText(), WaveformIcons::waveformCaption (i + 1));

            int width = 0, height = 0;
            entry->getIdealSize (width, height);
            EXPECT_EQ (width, 115); // 66 × 1.75, truncated
            EXPECT_EQ (height, 38);
        }
    }
}

// Where three quarters of the icon's width would set a caption smaller than
// the editor's captions, the entries widen until every caption reads at that
// height on one line, narrowed at most slightly.
TEST (WaveSelectButton, EntriesWidenUntilEveryCaptionReadsAtTheCaptionHeight)
{
    guitest::ScopedEditorLook look;
    for (const auto editorWidth : { 600, guitest::defaultEditorWidth, 1600 })
    {
        SCOPED_TRACE (editorWidth);
        guitest::TestEditorFrame frame (editorWidth);
        WaveSelectButton button;
        button.setBounds (0, 0, (int) (11.0f * frame.editorScale.unit), (int) (7.0f * frame.editorScale.unit));
        frame.hold (button);
        guitest::snapshot (button);
        auto menu = button.buildMenu();
        for (auto [item, entry] : entriesOf (menu))
        {
            int width = 0, height = 0;
            entry->getIdealSize (width, height);
            EXPECT_GT (width, (int) (1.75 * button.getWidth())) << "the icon's three quarters are too narrow";
            auto& caption = entry->captions[(size_t) item->itemID - 1];
            const auto fontHeight = frame.editorScale.unitTimes2;
            const auto room = (float) (width - button.getWidth() - embeddedLabelBorder (caption, fontHeight).getLeftAndRight());
            const auto fitted = FittedText::fit (caption.getText(), getCustomFont (fontHeight, 0.1f), room, 1);
            EXPECT_FLOAT_EQ (fitted.font.getHeight(), fontHeight) << caption.getText();
            EXPECT_GE (fitted.font.getHorizontalScale(), FittedText::slightHorizontalScale - 1.0e-4f) << caption.getText();
        }
    }
}

TEST (WaveSelectButton, AMenuOpenedBeforeTheFirstPaintHasEntriesOfNoSize)
{
    WaveSelectButton button;
    button.setSize (66, 38);
    auto menu = button.buildMenu();
    int width = -1, height = -1;
    entriesOf (menu)[0].second->getIdealSize (width, height);
    EXPECT_EQ (width, 0);
    EXPECT_EQ (height, 0);
}

TEST (WaveSelectButton, APickSetsTheWaveformAndTellsTheOwnerOnlyWhileTheButtonExists)
{
    auto button = std::make_unique<WaveSelectButton>();
    std::vector<int> chosen;
    button->onWaveformChosen = [&] (int waveform) { chosen.push_back (waveform); };
    auto menu = button->buildMenu();
    auto entries = entriesOf (menu);

    // Any button releases on the entry; its caption passes clicks through.
    release (*entries[3].second, knobtest::rightButton);
    EXPECT_EQ (button->waveform, 4);
    bool captionTakesClicks = true, captionChildrenTakeClicks = true;
    entries[3].second->captions[3].getInterceptsMouseClicks (captionTakesClicks, captionChildrenTakeClicks);
    EXPECT_FALSE (captionTakesClicks);

    release (*entries[6].second);
    EXPECT_EQ (chosen, (std::vector<int> { 4, 7 }));

    // The editor closed with the menu open: a late pick calls nobody.
    button.reset();
    release (*entries[1].second);
    EXPECT_EQ (chosen.size(), 2u);
}

TEST (WaveSelectButton, TickedEntryIsFramedInCyanWithItsCaptionBesideTheIcon)
{
    WaveMenuItemComponent ticked (3, {}, true, { 0.0f, 0.0f, 60.0f, 40.0f }, 5.5f);
    WaveMenuItemComponent plain (3, {}, false, { 0.0f, 0.0f, 60.0f, 40.0f }, 5.5f);
    const auto framed = guitest::snapshot (ticked, 105, 40);
    const auto unframed = guitest::snapshot (plain, 105, 40);

    EXPECT_TRUE (guitest::pixelNear (framed, 50, 1, Palette::cyan, 30));
    EXPECT_TRUE (guitest::pixelNear (unframed, 100, 1, juce::Colours::black));
    EXPECT_EQ (ticked.captions[2].getBounds(), juce::Rectangle<int> (60, 0, 45, 40));
    EXPECT_TRUE (ticked.captions[0].getBounds().isEmpty());
}

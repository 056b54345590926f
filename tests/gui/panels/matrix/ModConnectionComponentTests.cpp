// One matrix row: its names, knob, "CLEAR", second-source drop, menus and
// the re-creation of its connection.
#include "MatrixTestSupport.h"

#include <map>

using namespace matrixtest;

namespace
{
class ConnectionRow : public MatrixPanelFixture
{
protected:
    // The count check only records a failure and carries on, so call this after `rebuildShowing
    // (1)` has succeeded: an empty page has no first row to dereference. The reference is good
    // only until the page rebuilds, because a rebuild replaces the row objects.
    ModConnectionComponent& onlyRow()
    {
        EXPECT_EQ (panel->rows.size(), 1);
        return *panel->rows.getFirst();
    }
};

struct MenuEntry
{
    juce::String path;   // submenu titles and the item's text, joined by " / "
    int itemId;
    bool isSubmenu;
};

// Goes depth first and pushes a submenu's own title before its children. For the item "X" in OSC 3
// it yields "OSCS", then "OSCS / OSC 3", then "OSCS / OSC 3 / X". Titles are therefore entries
// too, and a caller that counts choices has to skip those with `isSubmenu` set.
void walk (const juce::PopupMenu& menu, const juce::String& path, std::vector<MenuEntry>& entries)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        const auto itemPath = path.isEmpty() ? item.text : path + " / " + item.text;
        entries.push_back ({ itemPath, item.itemID, item.subMenu != nullptr });
        if (item.subMenu != nullptr)
            walk (*item.subMenu, itemPath, entries);
    }
}

std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;
    walk (menu, {}, entries);
    return entries;
}

// JUCE's iterator stays on one level unless told to recurse, so submenus contribute only their
// titles here, in menu order.
juce::StringArray topLevelOf (const juce::PopupMenu& menu)
{
    juce::StringArray titles;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        titles.add (it.getItem().text);
    return titles;
}
} // namespace

TEST_F (ConnectionRow, ShowsDisplayNamesAndNoneForUnknownIds)
{
    // The names are there before the processor ever prepared.
    struct Case
    {
        const char* id;
        const char* shown;
    };
    // "ADSR1" showing as "Amp ADSR" means the shown name can't be derived from the id by
    // formatting. The literal "NONE", an unknown id and an empty one all come out as "NONE".
    const Case cases[] = { { "LFO1", "LFO 1" }, { "ADSR1", "Amp ADSR" }, { "MODWHEEL", "Mod Wheel" },
                           { "FILTERFREQ", "Filter Freq" }, { "NONE", "NONE" }, { "NOSUCHID", "NONE" }, { "", "NONE" } };
    for (const auto& c : cases)
        EXPECT_EQ (ModConnectionComponent::displayNameOf (c.id), c.shown) << c.id;

    // The row is built straight from ids, without the panel, so the button texts come from the
    // constructor alone. "NOSUCHID" goes in as destination to show that the fallback reaches the
    // button as well.
    ModConnectionComponent row (processor.modMatrixInterface, "LFO1", "NOSUCHID", "NONE", DragAndDropManager (processor),
                                communication, processor.parameters);
    EXPECT_EQ (row.sourceButton.getButtonText(), "LFO 1");
    EXPECT_EQ (row.destinationButton.getButtonText(), "NONE");
    EXPECT_EQ (row.secondSourceButton.getButtonText(), "NONE");
    EXPECT_EQ (row.clearButton.getButtonText(), "CLEAR");
}

TEST_F (ConnectionRow, KnobIsLinearAndSetsEveryPerVoiceCopyAndClearRemovesThemAll)
{
    const auto id = addRow ("LFO1", "FILTERFREQ", 0.5f);
    ASSERT_TRUE (rebuildShowing (1));
    auto& row = onlyRow();

    EXPECT_EQ (row.amountSlider.getMinimum(), -1.0);
    EXPECT_EQ (row.amountSlider.getMaximum(), 1.0);
    EXPECT_DOUBLE_EQ (row.amountSlider.getInterval(), 0.001);
    // A quarter of the way along -1 … 1 is -1 + 0.25 × 2 = -0.5. A skewed range would give another
    // value here while minimum and maximum still matched.
    EXPECT_NEAR (row.amountSlider.proportionOfLengthToValue (0.25), -0.5, 1e-9) << "linear";
    EXPECT_TRUE (row.amountSlider.isBipolar);

    // The synchronous notification makes the slider's listeners run inside this call, so the
    // amounts can be read on the next line without running messages.
    row.amountSlider.setValue (-0.3, juce::sendNotificationSync);
    const auto amounts = amountsOfRow (processor, id);
    // With a single connection the loop below would pass without showing that the other per-voice
    // copies are set too.
    ASSERT_GT (amounts.size(), 1u);
    for (auto amount : amounts)
        EXPECT_FLOAT_EQ (amount, -0.3f);

    // `triggerClick` only posts the click, so nothing has changed until messages run. Once the
    // page is empty, `row` refers to a destroyed component and must not be touched. The last check
    // reads the processor, since an empty page alone would not prove that the connections are
    // gone.
    row.clearButton.triggerClick();
    ASSERT_TRUE (runMessagesUntil ([&] { return panel->rows.isEmpty(); }));
    EXPECT_TRUE (amountsOfRow (processor, id).empty());
}

TEST_F (ConnectionRow, ADroppedSourceBecomesTheSecondSourceWithoutANewRow)
{
    const auto id = addRow ("LFO1", "SATIN", 0.7f);
    ASSERT_TRUE (rebuildShowing (1));
    auto& row = onlyRow();

    juce::Label wheel;
    wheel.setTitle ("MODWHEEL");
    // Description and position stay empty: the title of the source component is what identifies
    // the dragged source.
    juce::DragAndDropTarget::SourceDetails details ({}, &wheel, {});
    row.amountSlider.itemDropped (details);

    // Checked before any message runs, so this is still the row that took the drop, not a rebuilt
    // one.
    EXPECT_EQ (row.secondSourceButton.getButtonText(), "Mod Wheel") << "shown at once";
    EXPECT_TRUE (row.amountSlider.isModulated.load());
    // The same id and the untouched amount of 0.7 show that the drop changed the existing
    // connection instead of adding one beside it.
    const auto rows = rowsOf (processor);
    ASSERT_EQ (rows.size(), 1u);
    EXPECT_EQ (rows[0].id, id);
    EXPECT_EQ (rows[0].secondSource, "MODWHEEL");
    EXPECT_FLOAT_EQ (rows[0].amount, 0.7f);
    EXPECT_TRUE (runMessagesUntil ([&] { return panel->rows.size() == 1 && panel->rows[0]->secondSourceId == "MODWHEEL"; }));
}

TEST_F (ConnectionRow, SourceMenusListEverySourceWithTheVoiceModsInASubmenu)
{
    ModConnectionComponent row (processor.modMatrixInterface, "NONE", "NONE", "NONE", DragAndDropManager (processor),
                                communication, processor.parameters);

    const juce::StringArray mainItems { "NONE", "LFO 1", "LFO 2", "LFO 3", "Amp ADSR", "Filter ADSR", "ADSR 3", "Velocity",
                                        "Key Tracking", "Aftertouch", "Mod Wheel", "Slop" };
    for (auto [menu, voiceTitle] : { std::pair { &row.sourceMenu, "Voice Modulation" },
                                     std::pair { &row.secondSourceMenu, "Voice Modulation Secondary Destinations" } })
    {
        SCOPED_TRACE (voiceTitle);
        // A fresh copy for each menu, because the voice submenu's title is appended and differs
        // between the two. The comparison also fixes the order of the items.
        auto expected = mainItems;
        expected.add (voiceTitle);
        EXPECT_EQ (topLevelOf (*menu), expected);

        juce::StringArray voices;
        for (const auto& entry : entriesOf (*menu))
            if (entry.path.startsWith (juce::String (voiceTitle) + " / "))
                voices.add (entry.path.fromLastOccurrenceOf (" / ", false, false));
        EXPECT_EQ (voices, juce::StringArray ({ "Voice 1 Mod", "Voice 2 Mod", "Voice 3 Mod", "Voice 4 Mod", "Voice 5 Mod",
                                                "Voice 6 Mod", "Voice 7 Mod", "Voice 8 Mod" }));
    }
}

TEST_F (ConnectionRow, DestinationMenuOffersEveryDestinationOnceInItsGroupAndNeverNone)
{
    ModConnectionComponent row (processor.modMatrixInterface, "NONE", "NONE", "NONE", DragAndDropManager (processor),
                                communication, processor.parameters);
    EXPECT_EQ (topLevelOf (row.destinationMenu),
               juce::StringArray ({ "OSCMACROS", "OSCS", "FILTERS", "VOICEPANS", "LFOS", "ADSRS", "FX", "MISC" }));

    std::map<juce::String, juce::String> pathOfId;
    int items = 0;
    for (const auto& entry : entriesOf (row.destinationMenu))
    {
        // A submenu title stands for no destination, so its item id must not be used as an index
        // into `modDestinationIds`.
        if (entry.isSubmenu)
            continue;
        ++items;
        // JUCE reports 0 for a menu closed without a choice, so item ids start at 1 and the index
        // is one lower: item 5 is `modDestinationIds[4]`.
        const auto id = modDestinationIds[entry.itemId - 1];
        // `count` has to come before the assignment below, since `operator[]` inserts the key.
        EXPECT_EQ (pathOfId.count (id), 0u) << id << " offered twice";
        pathOfId[id] = entry.path;
    }
    // Together with the duplicate check in the loop, this means 111 different destinations.
    EXPECT_EQ (items, 111);
    EXPECT_EQ (pathOfId.count ("NONE"), 0u);

    struct Case
    {
        const char* id;
        const char* path;
    };
    // The group can't be read off the id: "FILTERATTACK" belongs to ADSR 2, and "FILTERRES", which
    // has no number, to FILTER 1.
    const Case cases[] = { { "MACROOSCPITCH", "OSCMACROS / " },
                           { "OSC3FINE", "OSCS / OSC 3 / " },
                           { "FILTER2MIX", "FILTERS / FILTER 2 / " },
                           { "FILTERRES", "FILTERS / FILTER 1 / " },
                           { "FILTERATTACK", "ADSRS / ADSR 2 / " },
                           { "RELEASE3", "ADSRS / ADSR 3 / " },
                           { "V8PAN", "VOICEPANS / " },
                           { "LFO2FREQ", "LFOS / " },
                           { "FXFILTERMIX", "FX / FX FILTER / " },
                           { "SATDRYWET", "FX / SATURATION / " },
                           { "REVERBMODFREQ", "FX / REVERB / " },
                           { "SLOP", "MISC / Slop" },
                           { "GLIDEAMOUNT", "MISC / " } };
    // An id the menu lacks gets an empty path from `operator[]`. That doesn't start with the
    // expected group, so a missing destination fails here too.
    for (const auto& c : cases)
        EXPECT_TRUE (pathOfId[c.id].startsWith (c.path)) << c.id << " is under " << pathOfId[c.id];
}

TEST_F (ConnectionRow, AChoiceKeepsTheAmountAndMovesTheShownModulation)
{
    const auto id = addRow ("LFO1", "FILTERFREQ", -0.42f);
    ASSERT_TRUE (rebuildShowing (1));

    std::vector<bool> satInMarks;
    processor.modMatrixInterface.setKnobCallbacks ("SATIN", [&] (bool modulated) { satInMarks.push_back (modulated); }, [] {});
    std::shared_ptr<ConnectableValue> oldDestination;
    {
        // The connections are read under the matrix mutex. A connection doesn't own its
        // destination, so the `shared_ptr` taken here keeps the old value readable after the row
        // has moved elsewhere.
        const std::scoped_lock lock (processor.matrixMutex);
        oldDestination = processor.connections[0].destination.lock();
    }
    ASSERT_NE (oldDestination, nullptr);
    // Moves the shown value 0.25 off the base value. If the two were already equal, the check
    // after the choice would pass even if nothing had been cleared.
    oldDestination->setDisplayValue (oldDestination->baseValue.load() + 0.25f);

    // The choice acts at once: the old destination, the new knob's mark and the matrix are all
    // checked before any message runs.
    onlyRow().chooseDestination ("SATIN");
    EXPECT_FLOAT_EQ (oldDestination->displayValue.load(), oldDestination->baseValue.load()) << "old destination cleared";
    ASSERT_FALSE (satInMarks.empty());
    EXPECT_TRUE (satInMarks.back()) << "new destination's knob marked";
    auto rows = rowsOf (processor);
    ASSERT_EQ (rows.size(), 1u);
    EXPECT_EQ (rows[0].destination, "SATIN");
    EXPECT_FLOAT_EQ (rows[0].amount, -0.42f);

    // The item already chosen still re-creates the row, amount kept.
    ASSERT_TRUE (runMessagesUntil ([&] { return panel->rows.size() == 1 && panel->rows[0]->destinationId == "SATIN"; }));
    // Marks from the first choice are dropped, so a non-empty list can only come from choosing
    // "SATIN" again.
    satInMarks.clear();
    panel->rows[0]->chooseDestination ("SATIN");
    EXPECT_FALSE (satInMarks.empty());
    rows = rowsOf (processor);
    EXPECT_EQ (rows[0].id, id);
    EXPECT_FLOAT_EQ (rows[0].amount, -0.42f);

    // The callback holds a reference to the local `satInMarks`, while the processor outlives this
    // test body, so it has to be taken out before returning.
    processor.modMatrixInterface.removeKnobCallbacks ("SATIN");
}

TEST_F (ConnectionRow, AmountRefreshReachesTheLastBuiltRowAndNeverAGoneOne)
{
    const auto first = addRow ("LFO1", "SATIN", 0.1f);
    const auto second = addRow ("LFO2", "SATOUT", 0.2f);
    ASSERT_TRUE (rebuildShowing (2));

    // As the right-click popup edits an amount.
    processor.modMatrixInterface.setConnectionAmount (second, -0.8f);
    // No messages run between the edit and this check, so the refresh arrives within
    // `setConnectionAmount` itself.
    EXPECT_DOUBLE_EQ (panel->rows[1]->amountSlider.getValue(), -0.8);
    processor.modMatrixInterface.setConnectionAmount (first, 0.9f);
    // The matrix now holds 0.9 for this row, but its knob still shows the 0.1 it was built with.
    EXPECT_NEAR (panel->rows[0]->amountSlider.getValue(), 0.1, 1e-6) << "only the row built last listens";

    // Rows that went with the page are no longer called.
    panel.reset();
    // With the page gone the edit must still reach the matrix, which the stored 0.3 confirms.
    EXPECT_NO_THROW (processor.modMatrixInterface.setConnectionAmount (second, 0.3f));
    EXPECT_FLOAT_EQ (rowsOf (processor)[1].amount, 0.3f);
}

namespace
{
class ConnectionRowOnDesktop : public ConnectionRow
{
};
} // namespace

TEST_F (ConnectionRowOnDesktop, AMenuOpensFromItsButtonAndAChoiceAfterTheRowWentDoesNothing)
{
    GUITEST_REQUIRE_DISPLAY();
    addRow ("LFO1", "SATIN", 0.5f);
    ASSERT_TRUE (rebuildShowing (1));
    guitest::ScopedDesktopWindow window (frame);

    // The click is posted, so the menu window exists only after messages have run.
    onlyRow().destinationButton.triggerClick();
    ASSERT_TRUE (runMessagesUntil ([] { return guitest::openMenuWindow() != nullptr; }));

    // The matrix changes under the open menu: the row is rebuilt away, and
    // the menu's end reaches nothing of it.
    ASSERT_TRUE (rebuildShowing (1));
    // Closing the menu makes its completion callback run, and by now the row that opened it has
    // been destroyed. The callback must therefore not rely on that row being alive.
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (runMessagesUntil ([] { return guitest::openMenuWindow() == nullptr; }));
    EXPECT_EQ (rowsOf (processor)[0].destination, "SATIN");
    EXPECT_EQ (panel->rows.size(), 1);
}

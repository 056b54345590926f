/*
 * Builds and runs one editable row of the modulation matrix. The three menus carry table
 * positions; showMenu turns a result back into an ID, storeChoice keeps and displays it, and
 * recreateConnection replaces the matrix entry under the mutex. The amount has two separate paths:
 * turning the knob writes to the matrix, and a change in the matrix comes back through the
 * installed refresh into showAmount, which notifies nobody and so cannot loop. Both depend on
 * connectionId, which is read here but never assigned, so the owner has to set it.
 */
#include "gui/panels/matrix/ModConnectionComponent.h"

#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/PopupMenuHelper.h"
#include "parameters/ModMatrixInterface.h"
#include "parameters/VocabularyTables.h"

#include <algorithm>
#include <map>

namespace
{
// Menu item IDs are positions in the ID tables plus one: the menus report an
// ID, never run an action of their own, so a choice made after the row went
// away (the helper then reports 0) reaches nothing.
int itemIdFor (int tableIndex) { return tableIndex + 1; }

// A digit must follow the V, so "V1" counts as a voice source and "VEL" does not. The length test
// comes first to keep the second index valid.
bool isVoiceModSource (const juce::String& id)
{
    return id.length() > 1 && id[0] == 'V' && juce::CharacterFunctions::isDigit (id[1]);
}

// The submenu a destination is offered in; empty for "NONE", which is never offered.
juce::String destinationGroupOf (const juce::String& id)
{
    // Matched by prefix alone: whatever follows "OSC3" in an ID, it goes to "OSC 3".
    for (int n = 1; n <= 7; ++n)
        if (id.startsWith ("OSC" + juce::String (n)))
            return "OSC " + juce::String (n);

    const auto isOneOf = [&id] (std::initializer_list<const char*> names)
    {
        for (auto* name : names)
            if (id == name)
                return true;
        return false;
    };

    // Has to be tested before the plain "FILTER" prefix, which these IDs also match.
    if (id.startsWith ("FILTER2"))
        return "FILTER 2";
    // The four envelope stages share the prefix, so they are let through here to reach the "ADSR
    // 2" test further down.
    if (id.startsWith ("FILTER") && ! id.contains ("ATTACK") && ! id.contains ("DECAY") && ! id.contains ("SUSTAIN")
        && ! id.contains ("RELEASE"))
        return "FILTER 1";
    if (id.startsWith ("LFO"))
        return "LFOS";
    if (isOneOf ({ "ATTACK", "DECAY", "SUSTAIN", "RELEASE" }))
        return "ADSR 1";
    if (isOneOf ({ "FILTERATTACK", "FILTERDECAY", "FILTERSUSTAIN", "FILTERRELEASE" }))
        return "ADSR 2";
    if (isOneOf ({ "ATTACK3", "DECAY3", "SUSTAIN3", "RELEASE3" }))
        return "ADSR 3";
    if (id.startsWith ("MACRO"))
        return "OSCMACROS";
    if (id.startsWith ("V"))
        return "VOICEPANS";
    if (id.startsWith ("SAT"))
        return "SATURATION";
    if (id.startsWith ("FXFILTER"))
        return "FX FILTER";
    for (auto* prefix : { "CHORUS", "FLUTTER", "DELAY", "REVERB" })
        if (id.startsWith (prefix))
            return prefix;
    if (isOneOf ({ "SLOP", "GLIDEAMOUNT" }))
        return "MISC";
    // An ID that matched nothing gets an empty group, which populatePopupLists leaves out of the
    // menu.
    return {};
}

// One top-level entry of the destination menu. Titles must equal the strings destinationGroupOf
// returns, because groups are looked up by them: a misspelt title gives an empty submenu, and the
// destinations of the real group are not offered.
struct MenuNesting
{
    const char* title;
    std::vector<const char*> groups;   // empty: the group of this title itself
};

// How the destination groups nest, top-level entries in menu order.
const std::vector<MenuNesting> destinationMenuLayout {
    { "OSCMACROS", {} },
    { "OSCS", { "OSC 1", "OSC 2", "OSC 3", "OSC 4", "OSC 5", "OSC 6", "OSC 7" } },
    { "FILTERS", { "FILTER 1", "FILTER 2" } },
    { "VOICEPANS", {} },
    { "LFOS", {} },
    { "ADSRS", { "ADSR 1", "ADSR 2", "ADSR 3" } },
    { "FX", { "SATURATION", "FX FILTER", "CHORUS", "FLUTTER", "DELAY", "REVERB" } },
    { "MISC", {} },
};
} // namespace

ModConnectionComponent::ModConnectionComponent (ModMatrixInterface& matrixInterfaceToUse, juce::String sourceIdToUse,
                                                juce::String destinationIdToUse, juce::String secondSourceIdToUse,
                                                DragAndDropManager dragAndDropManager,
                                                SliderCommunicationInterface& communication,
                                                juce::AudioProcessorValueTreeState& parameters)
    : matrixInterface (matrixInterfaceToUse),
      amountSlider (dragAndDropManager, communication, "NONE1", true,
                    [this] (juce::String droppedSource) { chooseSecondSource (droppedSource); }),
      apvts (parameters)
{
    amountSlider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    amountSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 50, 20);
    amountSlider.setPopupDisplayEnabled (true, false, this, 100);
    addAndMakeVisible (amountSlider);

    // Has to come before initButtons, which replaces the skewed range set here by a linear one.
    // The member is declared after amountSlider and is therefore destroyed first, while the knob
    // it must leave as a listener still exists.
    amountAttachment = std::make_unique<IndependentTavrinSliderAttachment> (
        amountSlider, juce::NormalisableRange<double> (-1.0, 1.0, 0.001, 0.3, true));

    sourceId = std::move (sourceIdToUse);
    destinationId = std::move (destinationIdToUse);
    secondSourceId = std::move (secondSourceIdToUse);
    // The names have to be ready before initButtons puts them on the buttons.
    sourceName = displayNameOf (sourceId);
    secondSourceName = displayNameOf (secondSourceId);
    destinationName = displayNameOf (destinationId);

    populatePopupLists();
    initButtons();
}

ModConnectionComponent::~ModConnectionComponent()
{
    // The interface outlives every row: put back a refresh that does nothing,
    // so a later amount change never calls into this row. The page deletes
    // all old rows before it builds new ones, so no live row's refresh is lost.
    matrixInterface.installCallback (matrixInterface.onEditFinished, {});

    // buttonLookAndFeel is declared after three of these buttons and so is destroyed before them;
    // they must not keep pointing to it.
    for (auto* button : { &sourceButton, &destinationButton, &secondSourceButton, &clearButton })
        button->setLookAndFeel (nullptr);
    amountSlider.removeListener (this);
}

juce::String ModConnectionComponent::displayNameOf (const juce::String& id)
{
    const auto name = destinationNames.get (id.toStdString());
    return name.empty() ? juce::String ("NONE") : juce::String (name);
}

void ModConnectionComponent::populatePopupLists()
{
    const auto fillSourceMenu = [] (juce::PopupMenu& menu, const char* voiceSubmenuTitle)
    {
        juce::PopupMenu voiceMenu;
        for (int i = 0; i < modSourceIds.size(); ++i)
        {
            const auto name = destinationNames.get (modSourceIds[i].toStdString());
            // A skipped entry leaves a gap in the item IDs and does not shift them: if entry 2 has
            // no name, entry 3 still gets ID 4 and is found again at position 3.
            if (name.empty())
                continue;
            (isVoiceModSource (modSourceIds[i]) ? voiceMenu : menu).addItem (itemIdFor (i), name);
        }
        // The submenu is handed over as a copy, so it has to be complete by now.
        menu.addSubMenu (voiceSubmenuTitle, voiceMenu);
    };
    fillSourceMenu (sourceMenu, "Voice Modulation");
    fillSourceMenu (secondSourceMenu, "Voice Modulation Secondary Destinations");

    // Collected by group first, because the table's order need not match the menu's nesting.
    std::map<juce::String, juce::PopupMenu> groups;
    for (int i = 0; i < modDestinationIds.size(); ++i)
    {
        const auto& id = modDestinationIds[i];
        const auto name = destinationNames.get (id.toStdString());
        const auto group = destinationGroupOf (id);
        if (name.empty() || group.isEmpty())
            continue;
        groups[group].addItem (itemIdFor (i), name);
    }

    // Runs after all groups are filled, since nesting copies them. Looking up a group without
    // destinations creates an empty menu here, so it still appears under its title.
    for (const auto& entry : destinationMenuLayout)
    {
        if (entry.groups.empty())
        {
            destinationMenu.addSubMenu (entry.title, groups[entry.title]);
            continue;
        }
        juce::PopupMenu nested;
        for (auto* group : entry.groups)
            nested.addSubMenu (group, groups[group]);
        destinationMenu.addSubMenu (entry.title, nested);
    }
}

void ModConnectionComponent::initButtons()
{
    // The ID is read at the click, so one assigned after construction is the one used.
    clearButton.onClick = [this] { matrixInterface.removeConnection (connectionId); };
    addAndMakeVisible (clearButton);

    sourceButton.setButtonText (sourceName);
    // The table given here must be the one the menu was filled from, as results are positions in
    // it.
    sourceButton.onClick = [this] { showMenu (sourceMenu, sourceButton, &ModConnectionComponent::chooseSource, modSourceIds); };
    destinationButton.setButtonText (destinationName);
    destinationButton.onClick = [this]
    { showMenu (destinationMenu, destinationButton, &ModConnectionComponent::chooseDestination, modDestinationIds); };
    secondSourceButton.setButtonText (secondSourceName);
    secondSourceButton.onClick = [this]
    { showMenu (secondSourceMenu, secondSourceButton, &ModConnectionComponent::chooseSecondSource, modSourceIds); };
    for (auto* button : { &sourceButton, &destinationButton, &secondSourceButton })
        addAndMakeVisible (button);

    for (auto* button : { &sourceButton, &destinationButton, &secondSourceButton, &clearButton })
        button->setLookAndFeel (&buttonLookAndFeel);

    // The attachment's skewed range only served its mapping set-up: amounts
    // are turned linearly.
    amountSlider.setNormalisableRange (juce::NormalisableRange<double> (-1.0, 1.0, 0.001, 1.0));
    amountSlider.isBipolar = true;
    // From here on a turn of the knob also reaches the matrix. The attachment is a listener of its
    // own and looks after the drawn value.
    amountSlider.addListener (this);

    // The callback holds a bare pointer to this row, which is why the destructor has to replace
    // it.
    matrixInterface.installCallback (matrixInterface.onEditFinished, [this] { refreshAmountFromMatrix(); });
}

// Opens a menu and, once an item is picked, calls the given member function with the ID behind it.
// The table is captured by reference and read only when the menu closes, so it must outlive the
// call, as the two static ID tables do; a local array would not.
void ModConnectionComponent::showMenu (juce::PopupMenu& menu, juce::TextButton& button,
                                       void (ModConnectionComponent::*choose) (const juce::String&),
                                       const juce::StringArray& ids)
{
    showPopupMenu (menu, button, [row = juce::Component::SafePointer<ModConnectionComponent> (this), choose, &ids] (int result)
    {
        // Item 1 stands for ids[0]. A dismissed menu reports 0 and changes nothing, as does a row
        // deleted in the meantime.
        if (row != nullptr && result > 0 && result <= ids.size())
            (row.getComponent()->*choose) (ids[result - 1]);
    });
}

void ModConnectionComponent::showAmount (float amount)
{
    // A notification would run sliderValueChanged and write the snapped value back over the exact
    // one: 0.12345 would become 0.123 in the matrix.
    amountSlider.setValue ((double) amount, juce::dontSendNotification);
    // Without a notification the attachment does not hear of the change, so the drawn value is set
    // by hand with the same mapping, here from the unrounded amount.
    amountSlider.setBaseValue (amount, (1.0f + amount) * 0.5f);
    amountSlider.repaint();
}

void ModConnectionComponent::refreshAmountFromMatrix()
{
    // Called under the matrix mutex by whoever changed an amount.
    for (const auto& connection : matrixInterface.getConnections())
    {
        // Voice copies share the parent ID, so the first match is taken to speak for the whole
        // row.
        if (connection.parentId != connectionId)
            continue;

        // Copied while the caller still holds the mutex; the posted call runs later, when the list
        // may have changed.
        const auto amount = connection.amount;
        if (juce::MessageManager::getInstance()->isThisTheMessageThread())
            showAmount (amount);
        else
            juce::MessageManager::callAsync ([row = juce::Component::SafePointer<ModConnectionComponent> (this), amount]
            {
                // The page may have deleted the row before the posted call runs.
                if (row != nullptr)
                    row->showAmount (amount);
            });
        return;
    }
}

void ModConnectionComponent::sliderValueChanged (juce::Slider*)
{
    // Receives notified changes only; showAmount does not lead here.
    matrixInterface.setConnectionAmount (connectionId, (float) amountSlider.getValue());
}

// The shared part of the three choose methods, which differ only in the fields and the button they
// pass. The ID has to be stored before recreateConnection, which reads the row's fields and takes
// no arguments.
void ModConnectionComponent::storeChoice (const juce::String& id, juce::String& storedId, juce::String& storedName,
                                          juce::TextButton& button)
{
    storedId = id;
    storedName = displayNameOf (id);
    if (button.getButtonText() != storedName)
        button.setButtonText (storedName);
    recreateConnection();
}

void ModConnectionComponent::chooseSource (const juce::String& id)
{
    storeChoice (id, sourceId, sourceName, sourceButton);
}

void ModConnectionComponent::chooseSecondSource (const juce::String& id)
{
    storeChoice (id, secondSourceId, secondSourceName, secondSourceButton);
}

void ModConnectionComponent::chooseDestination (const juce::String& id)
{
    storeChoice (id, destinationId, destinationName, destinationButton);
}

void ModConnectionComponent::recreateConnection()
{
    const auto row = connectionId;
    const auto source = sourceId, destination = destinationId, secondSource = secondSourceId;

    // Held to the end of the method, so the entry found below stays valid against other threads
    // that take this mutex, and the refresh runs under it as it expects.
    const std::scoped_lock lock (matrixInterface.matrixMutex);

    const auto& connections = matrixInterface.getConnections();
    const auto* current = std::find_if (connections.begin(), connections.end(),
                                        [row] (const MatrixConnection& c) { return c.parentId == row; });
    if (current == connections.end())
        return;

    // Read before onRowEdited replaces the entry that current points to.
    const auto amount = current->amount;
    // The destination is held weakly, so it may be gone. Showing its base value again removes the
    // modulation from the display, and this has to happen while the old entry can still be
    // reached.
    if (auto oldDestination = current->destination.lock())
        oldDestination->setDisplayValue (oldDestination->baseValue);

    matrixInterface.onRowEdited (row, source, destination, secondSource);
    // The new connection takes over the old amount: a row at 0.25 stays at 0.25 when its
    // destination changes. This precedes onEditFinished so that the refresh finds the restored
    // amount.
    matrixInterface.setConnectionAmount (row, amount);
    matrixInterface.onEditFinished();
    matrixInterface.onMatrixChanged();
    matrixInterface.callModulationStateCallback (destination, true);
}

void ModConnectionComponent::resized()
{
    const auto width = getWidth();
    // Capped at the width, so a very narrow row is laid out over 0 pixels and not over a negative
    // width.
    const auto rightMargin = std::min (width, (int) (3.0f * EditorContext::scaleOf (*this).unit));

    juce::Grid grid;
    using Track = juce::Grid::TrackInfo;
    grid.templateRows = { Track (juce::Grid::Fr (1)) };
    for (int i = 0; i < 5; ++i)
        grid.templateColumns.add (Track (juce::Grid::Fr (1)));
    grid.columnGap = juce::Grid::Px ((int) (width * 0.04));
    grid.rowGap = juce::Grid::Px (0);

    // At a width of 500 and a unit of 10 the margin is 30 and an item 94 wide. The columns are
    // (470 - 4 * 20) / 5 = 78 wide and start 98 apart, so neighbours do not overlap although items
    // exceed their columns.
    const auto itemWidth = (float) (int) ((width - rightMargin) * 0.2);
    const auto itemHeight = (float) (int) (getHeight() * 0.9);
    const auto item = [&] (juce::Component& c, juce::GridItem::AlignSelf align)
    {
        return juce::GridItem (c).withWidth (itemWidth).withHeight (itemHeight).withAlignSelf (align);
    };
    // The order here is the order of the columns from left to right.
    grid.items = { item (sourceButton, juce::GridItem::AlignSelf::start),
                   item (destinationButton, juce::GridItem::AlignSelf::center),
                   item (amountSlider, juce::GridItem::AlignSelf::center),
                   item (clearButton, juce::GridItem::AlignSelf::center),
                   item (secondSourceButton, juce::GridItem::AlignSelf::center) };
    grid.performLayout ({ 0, 0, width - rightMargin, getHeight() });
}

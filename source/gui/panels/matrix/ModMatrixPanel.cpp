/*
 * Turns the live matrix connections into a scrolling stack of row components under a strip of
 * column titles. A matrix change calls refreshUI, which just posts an update; handleAsyncUpdate
 * then runs rebuildRows, which copies what it needs under the matrix lock, makes new rows and
 * calls resized to place them. The constructor builds no rows itself, so the page fills with the
 * first refresh. The installed callback holds this panel's address, so the destructor replaces it
 * before tearing the rows down.
 */
#include "gui/panels/matrix/ModMatrixPanel.h"

#include "gui/toolkit/EditorContext.h"
#include "parameters/ModMatrixInterface.h"

#include <algorithm>

ModMatrixPanel::ModMatrixPanel (juce::AudioProcessorValueTreeState& parameters, DragAndDropManager manager,
                                SliderCommunicationInterface& communication, ModMatrixInterface& matrixInterfaceToUse)
    : EditorAsyncUpdater (static_cast<juce::Component&> (*this)),
      matrixInterface (matrixInterfaceToUse),
      sliderCommunicationInterface (communication),
      dragAndDropManager (std::move (manager)),
      apvts (parameters)
{
    matrixInterface.installCallback (matrixInterface.onMatrixChanged, [this] { refreshUI(); });

    addButton.onClick = [this]
    {
        matrixInterface.onAddRow ({}, {});
        matrixInterface.onMatrixChanged();
    };
    addAndMakeVisible (addButton);
    addButton.setLookAndFeel (&buttonLookAndFeel);

    for (auto* header : { &sourceHeader, &destinationHeader, &amountHeader, &secondSourceHeader, &clearHeader })
        addAndMakeVisible (header);

    viewport.setViewedComponent (&rowContainer, false);
    viewport.setScrollBarsShown (true, false, true, false);
    addAndMakeVisible (viewport);
}

ModMatrixPanel::~ModMatrixPanel()
{
    // Later matrix changes (on any thread) reach a function that does nothing;
    // a rebuild already asked for is dropped with the updater.
    matrixInterface.installCallback (matrixInterface.onMatrixChanged, {});
    cancelPendingUpdate();
    // buttonLookAndFeel is declared after addButton and so is destroyed first; the button has to
    // let go of it here.
    addButton.setLookAndFeel (nullptr);
    rowContainer.removeAllChildren();
    rows.clear();
}

void ModMatrixPanel::refreshUI()
{
    triggerAsyncUpdate();
}

void ModMatrixPanel::handleAsyncUpdate()
{
    rebuildRows();
}

void ModMatrixPanel::rebuildRows()
{
    ++rebuildCount;
    // This also takes addButton out of the container, which is why it is added again at the end.
    rowContainer.removeAllChildren();
    rows.clear();

    struct Shown
    {
        juce::String source, destination, secondSource;
        float amount;
        int id;
    };
    // Plain copies let the lock go before the components are built, so making rows does not hold
    // up other users of the matrix.
    std::vector<Shown> shown;
    {
        const std::scoped_lock lock (matrixInterface.matrixMutex);
        const auto idOf = [] (const std::weak_ptr<ConnectableValue>& value)
        {
            // A value that went away shows as "NONE" until the row is rebuilt.
            const auto strong = value.lock();
            return strong != nullptr ? strong->id : juce::String ("NONE");
        };
        for (const auto& connection : matrixInterface.getConnections())
            if (! connection.isChild)
                shown.push_back ({ idOf (connection.source), idOf (connection.destination),
                                   idOf (connection.secondarySource), connection.amount, connection.parentId });
    }
    // Rows with equal ids keep the order the matrix gave them: ids 3, 1, 3 become 1 and then the
    // two 3s as they came.
    std::stable_sort (shown.begin(), shown.end(), [] (const Shown& a, const Shown& b) { return a.id < b.id; });

    for (const auto& connection : shown)
    {
        auto* row = rows.add (std::make_unique<ModConnectionComponent> (matrixInterface, connection.source,
                                                                       connection.destination, connection.secondSource,
                                                                       dragAndDropManager, sliderCommunicationInterface, apvts));
        row->connectionId = connection.id;
        // Shown, not written back: opening the page must not round the amounts.
        row->showAmount (connection.amount);
        rowContainer.addAndMakeVisible (row);
    }

    // Called by hand because the panel's own size has not changed, yet the new rows need bounds
    // and the container a new height.
    resized();
    rowContainer.addAndMakeVisible (addButton);
}

// The min calls keep margins and strips from outgrowing a small panel, so the space left over does
// not go below zero. With a unit of 10, a width of 600 and enough height, left and right are 30, c
// is 570, the titles take 20 pixels from y = 40, and the viewport begins at 80.
void ModMatrixPanel::resized()
{
    const auto scale = EditorContext::scaleOf (*this);
    const auto s = scale.unit;
    const auto w = getWidth(), h = getHeight();

    const auto left = std::min (w, (int) (3.0f * s));
    const auto c = w - left;
    const auto right = std::min (c, (int) (3.0f * s));
    const auto top = std::min (h, (int) (4.0f * s));
    const auto rest = h - top;
    const auto headerHeight = std::min (rest, (int) (2.0f * s));

    // Header fonts follow the unit, so the titles fit their strip at any size.
    for (auto* header : { &sourceHeader, &destinationHeader, &amountHeader, &secondSourceHeader, &clearHeader })
    {
        header->setFont (header->getFont().withHeight (juce::jmax (1.0f, scale.unitTimes2)));
        header->setBorderSize ({ 0, 0, 0, 0 });
    }

    juce::Grid header;
    using Track = juce::Grid::TrackInfo;
    header.templateRows = { Track (juce::Grid::Fr (1)) };
    for (int i = 0; i < 5; ++i)
        header.templateColumns.add (Track (juce::Grid::Fr (1)));
    const auto headerItemHeight = (float) (int) (2.0f * s);
    const auto headerItem = [&] (juce::Component& label, float widthInUnits, juce::GridItem::JustifySelf justify)
    {
        return juce::GridItem (label).withWidth (widthInUnits * s).withHeight (headerItemHeight).withJustifySelf (justify);
    };
    // The grid fills its columns in this order, so CLEAR stands before 2ND SOURCE; inOrder below
    // has to match it.
    header.items = { headerItem (sourceHeader, 14.0f, juce::GridItem::JustifySelf::center),
                     headerItem (destinationHeader, 12.0f, juce::GridItem::JustifySelf::start),
                     headerItem (amountHeader, 8.0f, juce::GridItem::JustifySelf::center),
                     headerItem (clearHeader, 9.0f, juce::GridItem::JustifySelf::center),
                     headerItem (secondSourceHeader, 10.0f, juce::GridItem::JustifySelf::center) };
    const auto headerArea = juce::Rectangle<int> (left, top, c - std::min (c, (int) s), headerHeight);
    header.performLayout (headerArea);

    // Each title begins where its column's controls do and may run on to where
    // the next one begins (the last to the strip's end): "DESTINATION" and
    // "2ND SOURCE" are longer than their columns' controls are wide, and are
    // set at the other titles' height rather than smaller.
    juce::Label* const inOrder[] = { &sourceHeader, &destinationHeader, &amountHeader, &clearHeader, &secondSourceHeader };
    for (size_t i = 0; i < std::size (inOrder); ++i)
    {
        const auto end = i + 1 < std::size (inOrder) ? inOrder[i + 1]->getX() : headerArea.getRight();
        // With unit 10 and width 600, DESTINATION starts at 142 and AMP at 270, so DESTINATION
        // grows from 120 to 128 wide. The x positions stay as the grid set them, which the next
        // turns of the loop rely on.
        inOrder[i]->setSize (std::max (inOrder[i]->getWidth(), end - inOrder[i]->getX()), inOrder[i]->getHeight());
    }

    const auto rowWidth = (int) ((float) (5 * (int) ((c - right) * 0.2)) + 6.0f * s);
    const auto rowHeight = (int) (7.0f * s);
    int y = 0;
    for (auto* row : rows)
    {
        row->setBounds (0, y, rowWidth, rowHeight);
        y = (int) ((float) y + ((float) row->getHeight() + s));
    }
    // The button takes the slot after the last row, or the top when there are no rows. With unit
    // 10, rows are 70 high and 80 apart, so three rows put it at 240 and make the container 320
    // high.
    addButton.setBounds (0, y, rowWidth, rowHeight);

    const auto gap = std::min (rest - headerHeight, (int) (2.0f * s));
    viewport.setBounds (0, top + headerHeight + gap, w, rest - headerHeight - gap);
    rowContainer.setSize (rowWidth, (int) ((float) y + (s + (float) addButton.getHeight())));
}

/*
 * Holds the effect names in list order, rearranges them when a row is dropped and paints them
 * fitted to their rows. Both drop methods work out a final index, pass it to move and then call
 * onOrderChanged, which must be installed by then. Row states are kept apart from the names, so a
 * move leaves them as they were until updateRowStates runs.
 */
#include "gui/panels/effects/FxListBoxItemData.h"

#include "gui/toolkit/FittedText.h"

FxListBoxItemData::FxListBoxItemData (EffectChain* chain) : effectChain (chain) {}

FxListBoxItemData::~FxListBoxItemData() = default;

int FxListBoxItemData::getNumItems()
{
    return effectNames.size();
}

juce::String FxListBoxItemData::nameAt (int row) const
{
    return juce::isPositiveAndBelow (row, effectNames.size()) ? effectNames[row] : juce::String();
}

void FxListBoxItemData::paintContents (int row, juce::Graphics& g, juce::Rectangle<int> area, juce::Colour colour)
{
    g.setColour (colour);
    const auto inner = juce::Rectangle<int> (area.getX() + 5, area.getY() + 5, juce::jmax (0, area.getWidth() - 10),
                                             juce::jmax (0, area.getHeight() - 10));
    FittedText::fit (nameAt (row), g.getCurrentFont().withHeight (textHeight), (float) inner.getWidth(), 1)
        .draw (g, inner.toFloat(), juce::Justification::centred);
}

void FxListBoxItemData::move (int from, int target)
{
    // A target outside the list means the last place, while a from outside it changes nothing.
    const auto n = effectNames.size();
    if (juce::isPositiveAndBelow (from, n) && target != from)
        effectNames.move (from, juce::isPositiveAndBelow (target, n) ? target : n - 1);
}

void FxListBoxItemData::moveBefore (int from, int to)
{
    // Taking a row out shifts those below it up by one, so a downward move aims one lower: 1
    // before 4 ends at 3, while 4 before 1 ends at 1.
    const auto target = from > to ? to : to - 1;
    if (! (from < to && target == from))
        move (from, target);

    onOrderChanged();
}

void FxListBoxItemData::moveAfter (int from, int to)
{
    // Here the upward move needs the correction: 1 after 4 ends at 4, 4 after 1 ends at 2.
    move (from, from <= to ? to : to + 1);
    onOrderChanged();
}

void FxListBoxItemData::deleteItem (int index)
{
    if (juce::isPositiveAndBelow (index, effectNames.size()))
        effectNames.remove (index);
}

void FxListBoxItemData::updateRowStates()
{
    for (int i = 0; i < numSlots && i < (int) rowStates.size(); ++i)
    {
        // Selection overrides the active flag. It is matched by name, so it follows the effect
        // when the order changes.
        rowStates[(size_t) i] = activeFlags[(size_t) i] ? 1 : 0;
        if (nameAt (i) == selectedName)
            rowStates[(size_t) i] = 2;
    }
}

#pragma once

#include "gui/panels/effects/DraggableListBoxItemData.h"

#include <array>
#include <functional>

class EffectChain;

// The effect list's data: the effects' names in chain order, which one is
// selected and how each row is drawn. The effects panel fills the names,
// keeps the active flags and installs the two callbacks; the rows read and
// write the selection. Message thread.
class FxListBoxItemData : public DraggableListBoxItemData
{
public:
    explicit FxListBoxItemData (EffectChain* chain);
    ~FxListBoxItemData() override;

    int getNumItems() override;
    void paintContents (int row, juce::Graphics&, juce::Rectangle<int> area, juce::Colour) override;
    void moveBefore (int from, int to) override;
    void moveAfter (int from, int to) override;
    void deleteItem (int index) override;

    // Each row's state from its active flag, 2 for the row holding selectedName.
    void updateRowStates();

    // The name at a row, empty past the end.
    juce::String nameAt (int row) const;

    juce::StringArray effectNames;
    int numSlots = 6;
    int selectedIndex = 0;
    juce::String selectedName { "SATURATION" };
    std::function<void()> onEffectSelected;
    std::function<void()> onOrderChanged;
    EffectChain* effectChain;
    std::array<bool, 6> activeFlags { true, true, true, true, true, true };
    std::array<int, 6> rowStates {};

    // The names' font height (two size units), set by the panel's layout.
    float textHeight = 0.0f;

private:
    void move (int from, int target);

    JUCE_DECLARE_NON_COPYABLE (FxListBoxItemData)
};

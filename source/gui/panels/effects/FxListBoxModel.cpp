/*
 * Builds or reuses the component for each list row by asking the chain which effect stands at that
 * position. The names in the item data only limit how many rows get one; the effect itself comes
 * from the chain's positions. A double click is stored and passed on through a callback.
 */
#include "gui/panels/effects/FxListBoxModel.h"

#include "effects/EffectChain.h"
#include "gui/panels/effects/FxListComponent.h"

#include <algorithm>
#include <memory>

FxListBoxModel::FxListBoxModel (DraggableListBox& listBox, FxListBoxItemData& data,
                                juce::AudioProcessorValueTreeState& state)
    : DraggableListBoxModel (listBox, data), parameters (state), fxData (data)
{
}

FxListBoxModel::~FxListBoxModel() = default;

juce::Component* FxListBoxModel::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    // The list box hands over ownership of the old component, so every path must either release it
    // back or let it be deleted here.
    std::unique_ptr<juce::Component> previous (existing);
    const auto position = juce::jlimit (0, EffectChain::numSlots - 1, row);

    if (position >= itemData.getNumItems() || fxData.effectChain == nullptr)
        return dynamic_cast<FxListComponent*> (existing) != nullptr ? previous.release() : nullptr;

    // While a preset's positions collide no effect may stand at a position:
    // that row stays empty rather than show a made-up effect.
    const auto positions = fxData.effectChain->getPositions();
    // The positions are indexed by effect, so the row is searched for by value: with positions 2,
    // 0, 1, row 0 finds index 1 and takes parameterIds[1].
    const auto entry = std::find (positions.begin(), positions.end(), position);
    if (entry == positions.end())
        return nullptr;

    const auto& ids = EffectChain::parameterIds[(size_t) (entry - positions.begin())];

    // The row number alone is not enough, since after a reorder the same row may belong to another
    // effect and its switch would drive the wrong parameter.
    if (auto* kept = dynamic_cast<FxListComponent*> (existing);
        kept != nullptr && kept->rowIndex == position && kept->onOffParameterId == ids.onSwitchId)
    {
        kept->lineAbove = kept->lineBelow = false;
        kept->repaint();
        return previous.release();
    }

    return new FxListComponent (ownerListBox, fxData, position, parameters, ids.onSwitchId, effectName (ids.type));
}

void FxListBoxModel::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    // Stored before the call, because the callback gets no argument and can read the row only
    // here.
    doubleClickedRow = row;
    if (onRowDoubleClicked)
        onRowDoubleClicked();
}

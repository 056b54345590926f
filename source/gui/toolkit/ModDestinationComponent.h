#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

// The drop-target half of every knob: a modulation source dropped on it is
// handed to onItemDropped with the ID the target stands for. Sources are known
// by the dragged component's title (every source widget sets its title to its
// source ID); the drag description is never read. Every source is welcome and
// hovering changes nothing: only the drop acts. Message thread.
class ModDestinationComponent : public juce::DragAndDropTarget
{
public:
    ~ModDestinationComponent() override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;

    // Calls onItemDropped (source ID, destinationId). A drop whose source
    // component is gone, or on a target without a callback, does nothing.
    void itemDropped (const SourceDetails&) override;

    std::function<void (juce::String sourceId, juce::String destinationId)> onItemDropped;
    juce::String destinationId;
};

#pragma once

#include "gui/toolkit/TavrinResizableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

// What QuorComponent, QuorPanel and QuorSection share: a component that lets
// every modulation source be dragged over it and ignores the drop, so that a
// drag crossing a panel towards a knob is never refused on the way. A panel
// that takes drops itself replaces these.
class QuorDropTarget : public juce::Component,
                       public juce::DragAndDropTarget,
                       public TavrinResizableComponent
{
public:
    ~QuorDropTarget() override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;
};

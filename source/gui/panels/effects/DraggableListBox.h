#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A list box whose rows can be dragged onto each other: it is the drag
// container its rows start their drags in.
class DraggableListBox : public juce::ListBox, public juce::DragAndDropContainer
{
public:
    explicit DraggableListBox (const juce::String& name = {});
    ~DraggableListBox() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DraggableListBox)
};

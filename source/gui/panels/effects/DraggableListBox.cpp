/*
 * Hands the name to the list box and adds nothing else.
 */
#include "gui/panels/effects/DraggableListBox.h"

DraggableListBox::DraggableListBox (const juce::String& name) : juce::ListBox (name) {}

DraggableListBox::~DraggableListBox() = default;

#pragma once

#include "gui/toolkit/ModSourceComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

// A caption that can be dragged onto a knob to modulate it with its source
// (the mod wheel, key tracking, velocity, aftertouch, an envelope). Its title
// carries the source ID; an owner that builds it empty sets the title itself.
// The drag runs in the editor's drag container. Message thread.
class ModSourceLabel : public juce::Label,
                       public ModSourceComponent
{
public:
    ModSourceLabel (const juce::String& name, const juce::String& labelText, const juce::String& sourceIdToUse);
    ~ModSourceLabel() override;

    // Starts a drag on the first event of a gesture (the container ignores the
    // later ones), then reports every drag event to onMouseDragged with (0, 0).
    void mouseDrag (const juce::MouseEvent&) override;

    std::function<void (juce::Point<int>)> onMouseDragged;
};

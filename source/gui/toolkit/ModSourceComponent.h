#pragma once

#include <juce_core/juce_core.h>

// What every modulation source widget (source labels, source buttons) shares:
// the source ID it stands for, which it also sets as its component title so
// that drop targets can read it from the dragged component.
class ModSourceComponent
{
public:
    juce::String sourceId;
};

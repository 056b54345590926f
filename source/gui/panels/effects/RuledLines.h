#pragma once

#include <juce_graphics/juce_graphics.h>

// The faint horizontal rules behind the effects' curve drawings: one every
// unit below the area's top edge (none on the edge itself), a quarter unit
// thick. Draws nothing for a unit that is not a positive number.
void paintRuledLines (juce::Graphics& g, juce::Rectangle<int> area, float unit);

#pragma once

#include <juce_graphics/juce_graphics.h>

// The output view's striped fill, shared by its level bars and its gain
// slider's thumb: inside the path (extended straight down to the bottom edge)
// horizontal stripes one unit apart fade from the colour's full strength at the
// top to 1/n of it at the bottom (n stripes cover the height), then the path is
// filled and outlined once more in the faintest stripe colour. The colour's own
// alpha is not used. Draws nothing while the unit is 0 or less (before the
// editor's first layout).
void fillUnderPath (juce::Graphics&, const juce::Path& path, juce::Colour colour,
                    juce::Rectangle<float> size, float unit);

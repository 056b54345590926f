#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Paints into g, in component's own coordinates, what the window shows
// beneath component: each ancestor's own paint and, on the way up, the
// siblings drawn before the branch that holds component, with their children.
// An opaque view can keep this picture and draw it first instead of having
// everything beneath it painted again under each of its repaints.
// Ancestors' transforms, alpha and effects are not applied. Message thread.
void paintWhatLiesBeneath (juce::Component& component, juce::Graphics& g);

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <vector>

// A soft glow around a line drawing (the oscilloscope's trace, the oscillator
// macro animation): the path's double outline is reduced to a short polyline,
// filled into a one-channel mask, blurred and painted in the halo colour. The
// path itself is not drawn; the caller strokes it. Message thread, in paint.

// Draws the halo of path, shifted by offset: an outer outline spread +
// thickness wide and an inner one thickness wide, scaled by
// (thickness − spread) / thickness about the path's centre, blurred by radius.
// Draws nothing for a thickness ≤ 0, a radius < 1, a spread < 0, an empty path,
// a path less than 10 units wide or high, or an area outside the clip region.
// Leaves the context's colour set to colour. A coverage image (single
// channel, in the context's coordinates) scales the halo pixel by pixel, as a
// clip region of that shape would, without the cost of clipping every draw;
// outside the image the halo is dropped.
void drawPathHalo (juce::Graphics&, const juce::Path& path, juce::Colour colour, int radius,
                   juce::Point<int> offset, int spread, float thickness, const juce::Image* coverage = nullptr);

// Appends to destination one open polyline through the flattened points of
// source (all its sub-paths in one run), reduced by simplifyPolyline.
void simplifyPath (const juce::Path& source, juce::Path& destination, float tolerance);

// Reduces points[start … end] (end included): a stretch whose points all lie
// within tolerance of the line between its ends contributes its first point
// and the point before its end; other stretches are split at their farthest
// point. The last point is never kept.
void simplifyPolyline (const std::vector<juce::Point<float>>& points, size_t start, size_t end,
                       std::vector<juce::Point<float>>& kept, float tolerance);

// Blurs every channel of an ARGB, RGB or single-channel image in place with
// the StackBlur algorithm; the radius is kept within 2 … 254.
void stackBlurImage (juce::Image& image, unsigned int radius);

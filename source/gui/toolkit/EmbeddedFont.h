#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The one typeface the interface draws in travels inside the plug-in. Labels
// drawn by the toolkit's looks ask getCustomFont for it directly; the editor
// also installs createEmbeddedTypeface() as its default sans-serif typeface so
// that buttons, menus and combo boxes show it too.

// A font of the embedded typeface at this height (the framework keeps heights
// within 0.1 … 10000) with this extra letter spacing, as a share of the height.
// The typeface is parsed once and released when the framework shuts down.
juce::Font getCustomFont (float height, float extraKerning);

// A new typeface object made from the embedded font.
juce::Typeface::Ptr createEmbeddedTypeface();

// Draws a label's text in the embedded typeface at fontHeight, with the
// label's colours, border and justification, then a one-unit frame in its
// outline colour, as the framework draws labels. A disabled label (or one
// inside a disabled component) draws at half alpha; a label being edited
// draws only its frame, and a disabled one being edited draws nothing.
// A text too long for the label is set smaller and narrowed a little
// (FittedText), never cut, and the side margins are at most 0.4 of the font
// height. The label's minimum horizontal scale is set to the narrowing's
// bound. A font height of 0 (before the editor's first layout) draws one
// line.
void drawLabelInEmbeddedFont (juce::Graphics&, juce::Label&, float fontHeight);

// Marks a caption as one of a row of captions side by side that keep one
// height, the captions' (the modulation sources under the envelopes, the
// delay's switches): drawLabelInEmbeddedFont narrows its text to FittedText's
// narrowest before it sets it smaller. Message thread.
void keepCaptionHeight (juce::Label&);
bool keepsCaptionHeight (const juce::Label&);

// The border drawLabelInEmbeddedFont leaves around a label's text at that
// font height: the label's own, its sides at most captionSideMargin.
juce::BorderSize<int> embeddedLabelBorder (juce::Label&, float fontHeight);

// The widest margin a caption keeps at each side of its text, in whole
// pixels: 0.4 of the font height. Fixed pixels would take a large share of a
// caption in a small editor.
int captionSideMargin (float fontHeight);

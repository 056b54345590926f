#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The small waveform drawings of the waveform selector and its menu. Every
// painter strokes its curve in the colour at alpha 0x66 inside area and fills
// the space between curve and middle line with graded bands bandHeight high
// (the editor's unit), so the button and the menu draw alike. Message thread.
namespace WaveformIcons
{
void drawSineIcon (juce::Graphics&, juce::Rectangle<float> area, juce::Colour, float thickness, float bandHeight);
void drawSawIcon (juce::Graphics&, juce::Rectangle<float> area, juce::Colour, float thickness, float bandHeight);
void drawVariableSineIcon (juce::Graphics&, juce::Rectangle<float> area, juce::Colour, float thickness, float shape,
                           float bandHeight);
void drawTriangleIcon (juce::Graphics&, juce::Rectangle<float> area, juce::Colour, float thickness, float shape,
                       float bandHeight);
void drawSquareIcon (juce::Graphics&, juce::Rectangle<float> area, juce::Colour, float thickness, float bandHeight);
void drawPulseIcon (juce::Graphics&, juce::Rectangle<float> area, juce::Colour, float thickness, float shape,
                    float bandHeight);
void drawSawSquareIcon (juce::Graphics&, juce::Rectangle<float> area, juce::Colour, float thickness, float shape,
                        float bandHeight);
void drawNoiseIcon (juce::Graphics&, juce::Rectangle<float> area, juce::Colour, float thickness, float shape,
                    float bandHeight);

// The curves themselves, without stroke or fill (what the painters draw).
juce::Path sinePath (juce::Rectangle<float> area);
juce::Path sawPath (juce::Rectangle<float> area);
juce::Path variableSinePath (juce::Rectangle<float> area, float shape);
juce::Path trianglePath (juce::Rectangle<float> area, float shape);
juce::Path squarePath (juce::Rectangle<float> area);
juce::Path pulsePath (juce::Rectangle<float> area, float shape);
juce::Path sawSquarePath (juce::Rectangle<float> area, float shape);
juce::Path noisePath (juce::Rectangle<float> area, float shape);

// Fills the area between path and its middle line with bands bandHeight high
// from the top of area: opaque at the outside, faintest at the middle. A path
// no taller than three bands gets none.
void fillWaveformBands (juce::Graphics&, const juce::Path& path, juce::Rectangle<float> area, juce::Colour,
                        float bandHeight);

// Draws the icon of waveform 1 to 8; any other number draws the pulse.
void drawWaveform (juce::Graphics&, int waveform, juce::Rectangle<float> area, juce::Colour, float thickness,
                   float shape, float bandHeight);

// "Sine Wave" … "Random Noise Wave" for 1 to 8, "Unknown Wave" otherwise.
juce::String waveformName (int waveform);

// What the menu shows under each icon for 1 to 8, empty otherwise.
juce::String waveformCaption (int waveform);

// The component name of that caption (it differs from the text for 7).
juce::String waveformCaptionName (int waveform);

// The shape the menu draws waveform 1 to 8 with.
float menuShape (int waveform);

// How visible a shape control is for a waveform: the shape does nothing for
// sine, saw and square, so they show it faint (dimmed), the others at 1.
float shapeControlAlpha (int waveform, float dimmed);
} // namespace WaveformIcons

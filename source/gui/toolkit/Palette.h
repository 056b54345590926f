#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's colours. Every panel, look-and-feel and drawing routine takes
// its colours from here, so a colour changes in one place. The last three are
// role names for colours above: they are copies, so they always match.
namespace Palette
{
inline const juce::Colour white     { 0xffffffff };
inline const juce::Colour darkBrown { 0xff190e08 };
inline const juce::Colour cyan      { 0xff4aadc2 };
inline const juce::Colour red       { 0xffe71209 };
inline const juce::Colour sand      { 0xffe3ba68 };
inline const juce::Colour nearBlack { 0xff131110 };
inline const juce::Colour grey      { 0xff555256 };

inline const juce::Colour accentRed   = red;
inline const juce::Colour outlineGrey = grey;
inline const juce::Colour gridGrey    = grey;
}

/*
 * Parses the embedded knob SVG when the singleton is created and clears its instance pointer on
 * destruction.
 */
#include "gui/toolkit/KnobDrawables.h"

#include "BinaryData.h"

JUCE_IMPLEMENT_SINGLETON (KnobDrawables)

KnobDrawables::KnobDrawables()
    : knobFace (juce::Drawable::createFromImageData (BinaryData::KnobFace_svg, (size_t) BinaryData::KnobFace_svgSize))
{
}

KnobDrawables::~KnobDrawables()
{
    clearSingletonInstance();
}

/*
 * Hands each reported parameter change to the stored callback, if one is set.
 */
#include "gui/toolkit/TavrinParamListener.h"

TavrinParamListener::~TavrinParamListener() = default;

void TavrinParamListener::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (callback)
        callback (parameterID, newValue);
}

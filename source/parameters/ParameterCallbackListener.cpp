/*
 * Passes each parameter change straight to the owner's callback.
 */
#include "parameters/ParameterCallbackListener.h"

ParameterCallbackListener::~ParameterCallbackListener() = default;

void ParameterCallbackListener::parameterChanged (const juce::String& parameterID, float newValue)
{
    // Calling an empty std::function would throw.
    if (callback)
        callback (parameterID, newValue);
}

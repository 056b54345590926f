/*
 * Edits the given tree in place, checking only its direct children.
 */
#include "parameters/ParameterStateSanitiser.h"
#include <cmath>

void replaceNonFiniteParameterValues (juce::ValueTree& stateToLoad, const juce::AudioProcessorValueTreeState& current)
{
    static const juce::Identifier idProperty ("id"), valueProperty ("value");

    // Runs backwards because removeChild shifts later entries down: removing index 2 leaves 1 and
    // 0 in place.
    for (int i = stateToLoad.getNumChildren(); --i >= 0;)
    {
        auto entry = stateToLoad.getChild (i);
        // Entries without a value are kept untouched.
        if (! entry.hasProperty (valueProperty) || std::isfinite ((double) entry.getProperty (valueProperty)))
            continue;

        if (auto* currentValue = current.getRawParameterValue (entry.getProperty (idProperty).toString()))
            entry.setProperty (valueProperty, currentValue->load(), nullptr);
        else
            stateToLoad.removeChild (i, nullptr);
    }
}

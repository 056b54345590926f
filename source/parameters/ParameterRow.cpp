/*
 * Turns table rows into parameter objects, appended in table order to a list that owns them.
 * appendParameters settles which member numbers a row covers, numberedId writes them into ID and
 * name, and makeParameter constructs the class the row asks for.
 */
#include "parameters/ParameterRow.h"
#include "parameters/AudioParameterConnectableValue.h"
#include "parameters/MetaAudioParameterChoice.h"
#include "parameters/MetaAudioParameterFloat.h"

juce::String numberedId (const char* pattern, int groupNumber, int memberNumber)
{
    juce::String text (pattern);
    // With group 2 and member 3, "a#_$" becomes "a2_3"; every occurrence of a mark is replaced.
    if (groupNumber > 0)
        text = text.replace ("#", juce::String (groupNumber));
    if (memberNumber > 0)
        text = text.replace ("$", juce::String (memberNumber));
    return text;
}

namespace
{
std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParameterRow& row, const juce::String& id, const juce::String& name)
{
    const juce::ParameterID parameterId { id, 1 };
    const juce::NormalisableRange<float> range { row.range.start, row.range.end, row.range.interval,
                                                 row.range.skew, row.range.symmetricSkew };
    // Used only by the choice and int kinds; the cast drops any fraction.
    const auto defaultIndex = (int) row.defaultValue;

    switch (row.kind)
    {
        case ParameterClass::connectable:
            return std::make_unique<AudioParameterConnectableValue> (parameterId, name, range, row.defaultValue, 1.0f, false);
        case ParameterClass::plainFloat:
            return std::make_unique<juce::AudioParameterFloat> (parameterId, name, range, row.defaultValue);
        case ParameterClass::metaFloat:
            return std::make_unique<MetaAudioParameterFloat> (parameterId, name, range, row.defaultValue);
        case ParameterClass::plainChoice:
            // Choice rows must point to a list, since it is dereferenced here.
            return std::make_unique<juce::AudioParameterChoice> (parameterId, name, *row.choices, defaultIndex);
        case ParameterClass::metaChoice:
            return std::make_unique<MetaAudioParameterChoice> (parameterId, name, *row.choices, defaultIndex);
        case ParameterClass::plainInt:
            return std::make_unique<juce::AudioParameterInt> (parameterId, name, (int) row.range.start, (int) row.range.end, defaultIndex);
    }

    // Each enumerator returns above, so a new ParameterClass needs its own case, or a null pointer
    // joins the list.
    jassertfalse;
    return nullptr;
}
}

void appendParameters (ParameterList& parameters, std::span<const ParameterRow> rows, int groupNumber)
{
    for (const auto& row : rows)
    {
        // A plain row becomes the range 0..0: one pass with member 0, which leaves '$' alone. A
        // family 1..4 makes four passes.
        const bool isFamily = row.last > 0;
        const int first = isFamily ? row.first : 0;
        const int last = isFamily ? row.last : 0;

        for (int member = first; member <= last; ++member)
            parameters.push_back (makeParameter (row,
                                                 numberedId (row.id, groupNumber, member),
                                                 numberedId (row.name, groupNumber, member)));
    }
}

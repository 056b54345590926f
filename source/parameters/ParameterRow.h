#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <memory>
#include <span>
#include <vector>

// One row of a parameter layout, as data: the layouts are tables of these that
// appendParameters walks, in order, when the processor builds its two
// parameter states (once, on the thread that constructs the processor).

// The six parameter classes a layout can hold.
enum class ParameterClass
{
    connectable,   // AudioParameterConnectableValue
    plainFloat,    // juce::AudioParameterFloat
    metaFloat,     // MetaAudioParameterFloat
    plainChoice,   // juce::AudioParameterChoice
    metaChoice,    // MetaAudioParameterChoice
    plainInt       // juce::AudioParameterInt
};

struct RowRange
{
    float start = 0.0f, end = 1.0f, interval = 0.0f, skew = 1.0f;
    bool symmetricSkew = false;
};

// Every table of parameter IDs numbers its patterns the same way: '#' stands
// for the number of a group (a whole run of rows taken once per voice or
// oscillator), '$' for the member number of a numbered family. A number of 0
// leaves its mark in place.
juce::String numberedId (const char* pattern, int groupNumber, int memberNumber);

struct ParameterRow
{
    // '#' and '$' as above; a family runs first..last, ascending, through ID and name alike.
    const char* id;
    const char* name;
    ParameterClass kind;
    RowRange range;                               // int parameters: start and end are minimum and maximum
    float defaultValue;                           // in the parameter's own units; choices: the item index
    const juce::StringArray* choices = nullptr;   // choice parameters only
    int first = 0, last = 0;                      // a numbered family when last > 0
};

using ParameterList = std::vector<std::unique_ptr<juce::RangedAudioParameter>>;

// Adds one parameter per row (per member for a family) with version hint 1 and
// default attributes, replacing '#' in IDs and names by groupNumber.
void appendParameters (ParameterList& parameters, std::span<const ParameterRow> rows, int groupNumber = 0);

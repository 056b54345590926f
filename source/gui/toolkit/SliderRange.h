#pragma once

#include <juce_core/juce_core.h>

// The range a knob gets from its attachment: the given range's mapping (skew,
// interval, symmetric skew) applied between whatever start and end the knob
// has at the time of each call, all in single precision, as the framework's
// own slider attachment builds it. A knob whose range an owner changes later
// keeps mapping with the new bounds.
template <typename ValueType>
juce::NormalisableRange<double> makeSliderRange (juce::NormalisableRange<ValueType> source)
{
    const auto withBounds = [] (juce::NormalisableRange<ValueType> range, double start, double end)
    {
        range.start = (ValueType) (float) start;
        range.end = (ValueType) (float) end;
        return range;
    };

    juce::NormalisableRange<double> result {
        (double) source.start,
        (double) source.end,
        [source, withBounds] (double start, double end, double proportion)
        { return (double) withBounds (source, start, end).convertFrom0to1 ((ValueType) (float) proportion); },
        [source, withBounds] (double start, double end, double value)
        { return (double) withBounds (source, start, end).convertTo0to1 ((ValueType) (float) value); },
        [source, withBounds] (double start, double end, double value)
        { return (double) withBounds (source, start, end).snapToLegalValue ((ValueType) (float) value); }
    };

    result.interval = (double) source.interval;
    result.skew = (double) source.skew;
    result.symmetricSkew = source.symmetricSkew;
    return result;
}

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <functional>

class QuorvaneAudioProcessor;

// Turns a modulation source dropped on a knob into a new matrix row. The
// editor builds one before any section; every knob keeps a copy, so a copy
// taken from a temporary manager works as well. Message thread.
class DragAndDropManager
{
public:
    explicit DragAndDropManager (QuorvaneAudioProcessor& processor);

    // (source ID, destination ID): adds the row source → destination with no
    // second source and amount 0.5 as a new row, tells the matrix interface
    // once that the matrix changed and then which destination took the drop,
    // neither under the matrix mutex. A name the matrix does not know makes no
    // row; the notices go out all the same.
    std::function<void (juce::String source, juce::String destination)> onDrop;

    // Whether a matrix row (not a per-voice copy) now reaches this destination:
    // what a knob shows after a drop, since a drop on a name the matrix does
    // not know makes no row.
    bool isDestinationModulated (const juce::String& destinationId) const;

    QuorvaneAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& parameters;
};

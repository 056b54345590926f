#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The parameter changes the plug-in's own editor makes, told apart from the
// host's on the thread that makes them. A host that is not playing hands its
// changes over on the message thread too, so the thread alone cannot tell
// them apart. The editor's controls write through setFromEditor; an engine
// listener that answers only the editor (the oscillator count given back into
// MACROOSCNUM when a switch changes) asks inProgress. The engine includes this
// and no editor code.
namespace EditorChange
{
// Whether the calling thread is inside setFromEditor right now. The editor
// calls setFromEditor on the message thread only.
bool inProgress() noexcept;

// The editor's change: the parameter set through its host-notifying setter,
// so the host hears of it and every listener runs, each one able to ask
// inProgress.
void setFromEditor (juce::AudioProcessorParameter& parameter, float normalisedValue);
} // namespace EditorChange

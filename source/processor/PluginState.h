#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <memory>

class QuorvaneAudioProcessor;

// The plug-in state the host keeps in its project: the "Master" tree with the
// main parameters ("Parameters"), the matrix ("ModMatrix", one "Connection"
// per connection), the voice-variance parameters ("VoiceVarParams"), a fixed
// "ParameterGroups" and the preset names ("PersistentPresetData"), in the
// framework's XML memory-block format ("VC2!", a 32-bit length, the text, a
// zero byte).
//
// The processor's getStateInformation and setStateInformation call write and
// restore on the host's thread. A restore checks the whole block before it
// touches anything: a block that is not such a memory block, whose length
// field runs past the data or above maximumSize, whose text fails
// PresetFormat::checkXmlText (which also refuses nesting deeper than any state
// has, before the recursive parser sees it) or is not well-formed XML, whose root is not
// "Master" (in any letter case), or that stores a parameter value or a matrix
// amount that is not a finite number ("abc", "nan", "inf") changes nothing.
namespace PluginState
{
inline constexpr size_t maximumSize = 16 * 1024 * 1024;

void write (QuorvaneAudioProcessor& processor, juce::MemoryBlock& destination);

// The "Master" element of a state block, or nullptr when the block fails a check.
std::unique_ptr<juce::XmlElement> parse (const void* data, size_t sizeInBytes);

// Restores a parsed "Master" child by child: voice variance, preset names,
// matrix (rows sorted by their stored id, each added as a new row), then the
// main parameters when they are the first child. The engine then rereads
// every setting.
void restore (QuorvaneAudioProcessor& processor, const juce::XmlElement& master);
} // namespace PluginState

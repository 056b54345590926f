#pragma once

#include "gui/panels/voicevariance/VoiceVarBar.h"
#include "gui/panels/voicevariance/VoiceVarEntryLAF.h"
#include "gui/toolkit/PolledSliderAttachment.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <memory>

// One voice's row of the voice-variance window: "VOICE n" and the voice's
// eighteen offsets as bars bound to the voice-variance state, tinted by
// group, inside a thin outline. The row fixes the window's columns: after
// every layout it publishes where its label and entries lie (entryBounds),
// and the window lines its column controls up with the first row's.
//
// Offsets are kept in record order (the engine's): master detune, oscillator
// 1 to 7 detune, cutoff, resonance, amplitude then filter envelope attack to
// release; the row shows them in display order (detune, cutoff, resonance,
// oscillators, envelopes). Message thread.
class VoiceVarComponent : public juce::Component
{
public:
    static constexpr int numEntries = 18;
    // The gap between two columns of the row, in the editor's units.
    static constexpr float entryGapUnits = 0.5f;

    VoiceVarComponent (juce::AudioProcessorValueTreeState& voiceVarParameters, juce::String voiceNumber,
                       const std::array<juce::String, numEntries>& parameterIds);
    ~VoiceVarComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Stores the oscillator switches the window shows and tints the
    // oscillator entries from them (exactly 1 is on).
    void setOscillatorOn (const std::array<float, 7>& switches);

    // The entry of record index 1 to 18.
    VoiceVarBar& entry (int recordIndex) { return entries[(size_t) recordIndex - 1]; }

    // The suffixes of a voice's parameter IDs, in record order ("V3" + suffix).
    static const std::array<const char*, numEntries> idSuffixes;
    static std::array<juce::String, numEntries> parameterIdsOfVoice (int voice);

    std::array<float, 7> oscillatorOn { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
    // Row-local bounds of the voice label (0) and the entries (1 to 18).
    std::array<juce::Rectangle<int>, numEntries + 1> entryBounds {};
    juce::String voiceNumber;
    VoiceVarEntryLAF entryLook;
    std::array<VoiceVarBar, numEntries> entries;
    juce::Label voiceLabel;

private:
    void applyEntryColours();

    juce::Label gapPlaceholder;
    std::array<std::unique_ptr<PolledSliderAttachment>, numEntries> attachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoiceVarComponent)
};

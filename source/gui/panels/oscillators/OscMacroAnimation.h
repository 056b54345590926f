#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <memory>
#include <vector>

class ConnectableValue;
class ModulatedSpread;

// The live picture under the oscillator macros: one haloed bar per switched-on
// oscillator, placed by its pan, raised by its pitch, as tall and bright as its
// gain. It reads the oscillators' final values (what the macros and the matrix
// made of them, and what a modulated macro has the voices play in their place)
// without touching the flags the engine consumes; its owner polls
// it from the editor's clock and it repaints only when something changed.
// Message thread.
class OscMacroAnimation : public juce::Component
{
public:
    struct OscState
    {
        float gain = 0.0f;
        bool isOn = false;
        float pan = 0.0f, fine = 0.0f, coarse = 0.0f;

        bool operator== (const OscState&) const = default;
    };

    // spread, when given, is what modulated macros have the voices play.
    explicit OscMacroAnimation (juce::AudioProcessorValueTreeState& parameters, const ModulatedSpread* spread = nullptr);
    ~OscMacroAnimation() override;

    void paint (juce::Graphics&) override;

    // Reads the seven oscillators; repaints and returns true when any of the
    // 35 values differs from what is shown.
    bool updateFromParameters();

    // The rectangle a bar is stroked around, in a w × h animation with unit g.
    static juce::Rectangle<float> barRectangle (const OscState&, int width, int height, float unit);
    // The bar's colour for a gain.
    static juce::Colour barColour (float gain);

    std::vector<OscState> readStates, shownStates;
    juce::Rectangle<int> drawArea;
    juce::AudioProcessorValueTreeState& parameters;

private:
    struct Sources
    {
        std::shared_ptr<ConnectableValue> gain, pan, fine, coarse;
        std::atomic<float>* on = nullptr;
    };
    std::array<Sources, 7> sources;
    const ModulatedSpread* modulatedSpread = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OscMacroAnimation)
};

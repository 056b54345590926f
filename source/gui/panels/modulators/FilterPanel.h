#pragma once

#include "gui/toolkit/EditorAsyncUpdater.h"
#include "gui/panels/modulators/FilterComponent.h"
#include "gui/toolkit/ButtonWithLineLAF.h"
#include "gui/toolkit/QuorPanel.h"
#include "gui/toolkit/QuorToggleButton.h"
#include "gui/toolkit/TavrinLabel.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>

class DragAndDropManager;
class ModMatrixInterface;
class QuorvaneAudioProcessor;
class SliderCommunicationInterface;
struct GlobalSizer;

// The two voice filters below the left section's pages: tabs "FILTER 1" and
// "FILTER 2" with their on/off switches in a narrow column, and the chosen
// filter's editor in a titled frame. A switched-off filter's editor is drawn
// faded and stays usable. Switches may change from any thread; the fading is
// applied on the message thread.
class FilterPanel : public QuorPanel,
                    private EditorAsyncUpdater
{
public:
    FilterPanel (juce::AudioProcessorValueTreeState& parameters, GlobalSizer& sizer, DragAndDropManager& dragAndDropManager,
                 ModMatrixInterface& matrixInterface, SliderCommunicationInterface& communication,
                 QuorvaneAudioProcessor& processor);
    ~FilterPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Shows the editor of filter 1 or 2, as its tab does.
    void showFilter (int filter);

    // The alpha an editor is drawn with while its filter is on or off.
    static float alphaFor (bool on) noexcept { return on ? 1.0f : 0.2f; }

    juce::AudioProcessorValueTreeState& apvts;
    FilterComponent filter1, filter2;
    juce::TextButton filter1Button { "FILTER 1" }, filter2Button { "FILTER 2" };
    QuorToggleButton filter1Toggle, filter2Toggle;
    TavrinLabel titleLabel { "FILTERS" };

private:
    void handleAsyncUpdate() override;
    // A switched-off filter's editor is faded and shows no live cutoff.
    static void showSwitch (FilterComponent& editor, bool on);
    void storeButtonColours();

    juce::Line<float> filter1ButtonLine, filter2ButtonLine;
    juce::Colour filter1ButtonColour, filter2ButtonColour;
    ButtonWithLineLAF buttonLAF;
    juce::Rectangle<int> filterArea;
    std::atomic<bool> filter1On { true }, filter2On { true };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterPanel)
};

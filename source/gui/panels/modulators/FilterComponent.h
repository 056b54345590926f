#pragma once

#include "gui/toolkit/EditorAsyncUpdater.h"
#include "gui/panels/modulators/FilterSelectButton.h"
#include "gui/panels/modulators/SliderValueChecker.h"
#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/QuorComponent.h"
#include "gui/toolkit/TavrinParamListener.h"
#include "gui/toolkit/TavrinSliderAttachment.h"
#include "gui/toolkit/TavrinSliderWithMatrix.h"
#include "parameters/RelaxedAtomic.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <memory>

class DragAndDropManager;
class ModMatrixInterface;
class QuorvaneAudioProcessor;
class SliderCommunicationInterface;
struct GlobalSizer;

// The editor of one voice filter: the response picture, which is also the
// type selector, over faint ruled lines, and the cutoff, resonance, envelope
// amount, overdrive and mix knobs. The picture follows the live cutoff the
// processor reports for this filter while a voice sounds and the filter runs
// (the envelope and modulation move it), the cutoff knob's own value
// otherwise, the knobs' modulated resonance, mix and overdrive, and the type
// parameter.
// Parameter changes from any thread only store and post; the curve is worked
// out on the message thread.
class FilterComponent : public QuorComponent,
                        private EditorAsyncUpdater
{
public:
    FilterComponent (juce::AudioProcessorValueTreeState& parameters, juce::String typeID, juce::String freqID,
                     juce::String resID, juce::String amountID, juce::String overdriveID, juce::String mixID,
                     GlobalSizer& sizer, DragAndDropManager& dragAndDropManager, ModMatrixInterface& matrixInterface,
                     SliderCommunicationInterface& communication, QuorvaneAudioProcessor& processor);
    ~FilterComponent() override;

    // Posts one update of the picture's values to the message thread.
    void updateFilterDrawing();

    // Whether the voices run this filter. A filter that does not run has no
    // live cutoff to show: its picture stays at the knob's cutoff. On at
    // construction; message thread.
    void setFilterOn (bool on);

    void paint (juce::Graphics&) override;
    void resized() override;

    FilterSelectButton filterSelectButton;

    // The values the picture is drawn from, in the parameters' units.
    float cutoff = 0.0f, resonance = 0.0f, mix = 0.0f, overdrive = 0.0f;
    int filterType = 0;

    // The live cutoff last read from the processor; 0 while no voice sounds.
    float liveCutoff = 0.0f;

private:
    struct State
    {
        float cutoff = 0.0f, resonance = 0.0f, mix = 0.0f, overdrive = 0.0f;
        int filterType = 0;
    };

    void handleAsyncUpdate() override;
    void updateLastState();
    void poll();
    void applyTypeParameter();
    float raw (const juce::String& id) const;
    float shownLiveCutoff() const;

    State lastState;
    bool curveDirty = false;
    bool filterOn = true;
    float lastLiveCutoff = 0.0f;
    juce::Rectangle<int> linesArea;
    QuorvaneAudioProcessor& processor;
    // Where the processor reports this filter's live cutoff (none for a
    // filter it reports nothing for), found once rather than by name each tick.
    const RelaxedAtomic<float>* liveCutoffSource = nullptr;
    juce::AudioProcessorValueTreeState& apvts;
    juce::String typeID, freqID, amountID, mixID, overdriveID, resID;

    TavrinSliderWithMatrix freqSlider, resSlider, amountSlider, mixSlider, overdriveSlider;
    std::unique_ptr<TavrinSliderAttachment> freqAttachment, resAttachment, amountAttachment, mixAttachment,
        overdriveAttachment;
    juce::Label freqLabel { "FILTER FREQ", "FILTER FREQ" }, resLabel { "FILTER RES", "FILTER RES" },
        amountLabel { "ADSR2 AMOUNT", "ADSR2 AMOUNT" }, mixLabel { "FILTER MIX", "FILTER MIX" },
        overdriveLabel { "OVERDRIVE", "OVERDRIVE" };

    std::unique_ptr<SliderValueChecker> freqChecker, resChecker, mixChecker, overdriveChecker;

    std::atomic<int> typeParameter { 0 };
    bool applyingTypeParameter = false;
    TavrinParamListener typeListener;
    EditorTick tick { *this, [this] { poll(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterComponent)
};

#pragma once

#include "gui/toolkit/EditorAsyncUpdater.h"
#include "gui/panels/modulators/FilterSelectButton.h"
#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/QuorComponent.h"
#include "gui/toolkit/TavrinParamListener.h"
#include "gui/toolkit/TavrinSliderAttachment.h"
#include "gui/toolkit/TavrinSliderWithMatrix.h"
#include "parameters/RelaxedAtomic.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <memory>
#include <optional>

class DragAndDropManager;
class ModMatrixInterface;
class QuorvaneAudioProcessor;
class SliderCommunicationInterface;
struct GlobalSizer;

// The editor of one voice filter: the response picture, which is also the
// type selector, over faint ruled lines, and the cutoff, resonance, envelope
// amount, overdrive and mix knobs.
//
// The picture draws what the filter plays. While a voice sounds through it
// (the processor reports a live cutoff for this filter and the filter runs),
// that live cutoff and the live values of the resonance, overdrive and mix
// knobs (a row's modulated value, or the knob's own without a row). In
// silence, or while the filter is off, each knob's own value, whatever rows
// hold it: a row's live value is then only what the last voice left, 0 in
// silence. Each tick of the editor's clock reads these values and redraws
// only when one of them moved, so however a value changed (a gesture, the
// host, a preset, a state) it shows within a tick; a gesture shows at once.
// Type parameter changes from any thread only store and post; everything
// else runs on the message thread.
class FilterComponent : public QuorComponent,
                        private EditorAsyncUpdater
{
public:
    FilterComponent (juce::AudioProcessorValueTreeState& parameters, juce::String typeID, juce::String freqID,
                     juce::String resID, juce::String amountID, juce::String overdriveID, juce::String mixID,
                     GlobalSizer& sizer, DragAndDropManager& dragAndDropManager, ModMatrixInterface& matrixInterface,
                     SliderCommunicationInterface& communication, QuorvaneAudioProcessor& processor);
    ~FilterComponent() override;

    // Posts one update of the picture to the message thread.
    void updateFilterDrawing();

    // Whether the voices run this filter. A filter that does not run has no
    // live values to show: its picture stays at the knobs' values. On at
    // construction; message thread.
    void setFilterOn (bool on);

    void paint (juce::Graphics&) override;
    void resized() override;

    FilterSelectButton filterSelectButton;

    // The type the picture and the type menu show.
    int filterType = 0;

    // The live cutoff last read from the processor; 0 while no voice sounds.
    float liveCutoff = 0.0f;

private:
    // What the picture is drawn from, in the parameters' units.
    struct CurveValues
    {
        float cutoff = 0.0f, resonance = 0.0f, mix = 0.0f, overdrive = 0.0f;
        int filterType = 0;
        bool operator== (const CurveValues&) const = default;
    };

    void handleAsyncUpdate() override;
    void poll();
    void applyTypeParameter();
    float raw (const juce::String& id) const;
    bool showsLiveValues() const;
    CurveValues currentValues() const;
    // Hands the current values to the picture and repaints it, unless it
    // shows them already.
    void showCurrentValues();

    std::optional<CurveValues> drawn;
    bool filterOn = true;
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

    std::atomic<int> typeParameter { 0 };
    bool applyingTypeParameter = false;
    TavrinParamListener typeListener;
    EditorTick tick { *this, [this] { poll(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterComponent)
};

#pragma once

#include "gui/toolkit/EditorAsyncUpdater.h"
#include "gui/panels/modulators/LfoSelectButton.h"
#include "gui/panels/modulators/SyncMultSlider.h"
#include "gui/toolkit/DragAndDropManager.h"
#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/QuorComponent.h"
#include "gui/toolkit/QuorToggleButton.h"
#include "gui/toolkit/TavrinParamListener.h"
#include "gui/toolkit/TavrinSliderAttachment.h"
#include "gui/toolkit/TavrinSliderWithMatrix.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <functional>
#include <memory>

class ModMatrixInterface;
class QuorvaneAudioProcessor;
class SliderCommunicationInterface;

// One LFO's page of the modulator area: its shape drawn at its phase (a click
// asks the owner for the shape menu), a phase bar, the rate as a free knob or,
// while synced, a multiplier knob in the same cell, and the retrigger, global
// and sync switches. Parameter changes may come from any thread: the
// listener only stores them, and the editor's clock (phase) and an async
// update (shape, rate mode) bring them to the components.
class LfoComponent : public QuorComponent,
                     private EditorAsyncUpdater
{
public:
    LfoComponent (QuorvaneAudioProcessor& processor, juce::AudioProcessorValueTreeState& parameters, juce::String lfoName,
                  juce::String retriggerId, juce::String waveTypeId, juce::String freqId, juce::String syncMultId,
                  juce::String ampId, juce::String phaseId, juce::String syncId, juce::String globalId,
                  DragAndDropManager dragAndDropManager, ModMatrixInterface& matrixInterface,
                  SliderCommunicationInterface& communication);
    ~LfoComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Whether the rate cell shows the multiplier knob (the LFO is synced).
    bool showsSyncedRate() const noexcept { return syncValue.load() != 0.0f; }

    std::function<void()> onShapeMenuRequested;
    LfoSelectButton shapeButton;

private:
    void parameterChanged (const juce::String& parameterID, float newValue);
    void handleAsyncUpdate() override;
    void poll();

    juce::AudioProcessorValueTreeState& parameters;
    juce::String waveTypeID, syncID, globalID, retriggerID, phaseID;
    DragAndDropManager dragAndDropManager;
    std::atomic<bool> needsRepaint { false };
    juce::String lfoName;
    juce::Rectangle<int> drawArea;

    TavrinSliderWithMatrix rateKnob;
    SyncMultSlider syncMultSlider;
    TavrinSlider phaseSlider;
    QuorToggleButton syncToggle;
    std::unique_ptr<TavrinSliderAttachment> rateAttachment, syncMultAttachment, phaseAttachment;

    std::atomic<double> phase { 0.0 };
    std::atomic<float> lastPhase { 0.0f };
    std::atomic<float> syncValue { 0.0f };
    std::atomic<int> waveType { 0 };
    bool rateShowsSynced = false;

    juce::Label rateLabel { "RATE", "RATE" }, syncMultLabel { "RATE", "RATE" }, phaseLabel { "PHASE", "PHASE" },
        retriggerLabel { "RT", "RT" }, globalLabel { "GLOBAL", "GLOBAL" }, syncLabel { "SYNC", "SYNC" };
    QuorToggleButton retriggerToggle;
    QuorToggleButton globalToggle;

    TavrinParamListener listener;
    EditorTick tick { *this, [this] { poll(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LfoComponent)
};

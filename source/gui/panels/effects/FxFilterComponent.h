#pragma once

#include "gui/panels/effects/MessageThreadCall.h"
#include "gui/panels/modulators/FilterSelectButton.h"
#include "gui/panels/modulators/SliderValueChecker.h"
#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/EffectComponent.h"
#include "gui/toolkit/TavrinLabel.h"
#include "gui/toolkit/TavrinParamListener.h"
#include "gui/toolkit/TavrinSliderAttachment.h"
#include "gui/toolkit/TavrinSliderWithMatrix.h"

#include <array>
#include <atomic>
#include <memory>

// The effect filter's editor: its response curve, which is also the type
// selector, above the cutoff, resonance, mix and overdrive knobs. The curve
// follows the parameters (their listeners run on whichever thread changed
// them and only store values) and the knobs' live values, so a modulated
// cutoff moves it while the knob stays put. Everything drawn, the type's
// text included, is brought up to date on the message thread.
class FxFilterComponent : public EffectComponent
{
public:
    // The layout measures in the unit of the editor it sits in.
    FxFilterComponent (juce::AudioProcessorValueTreeState& parameters, juce::String typeId, juce::String freqId,
                       juce::String resId, juce::String overdriveId, juce::String mixId, DragAndDropManager& manager, ModMatrixInterface& matrix,
                       SliderCommunicationInterface& communication);
    ~FxFilterComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Schedules one curve update on the message thread; any thread.
    void updateFilterDrawing();

    // The curve's values, from the parameters or the knobs' live values.
    std::atomic<float> cutoff { 2000.0f }, resonance { 0.0f }, mix { 0.0f }, overdrive { 0.0f };
    std::atomic<int> filterType { 1 };

    TavrinSliderWithMatrix freqSlider, resSlider, mixSlider, overdriveSlider;
    TavrinLabel freqLabel { "FREQ" }, resLabel { "RES" }, mixLabel { "MIX" }, overdriveLabel { "OVERDRIVE" };
    FilterSelectButton filterSelectButton;
    juce::Rectangle<int> linesArea;

private:
    void store (int field, float value);
    void updateLastState();
    void applyCurve();

    const juce::String typeID;
    const std::array<juce::String, 4> valueIds;   // cutoff, resonance, mix, overdrive
    // The values last seen, and whether any changed since the last repaint.
    std::array<std::atomic<float>, 4> lastValues {};
    std::atomic<int> lastType { 0 };
    std::atomic<bool> curveDirty { false };
    MessageThreadCall curveUpdate { *this, [this] { applyCurve(); } };
    TavrinParamListener typeListener;
    std::array<TavrinParamListener, 4> valueListeners;
    std::array<std::unique_ptr<TavrinSliderAttachment>, 4> attachments;
    std::array<std::unique_ptr<SliderValueChecker>, 4> checkers;
    EditorTick tick;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FxFilterComponent)
};

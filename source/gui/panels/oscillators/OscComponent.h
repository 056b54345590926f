#pragma once

#include "gui/panels/oscillators/CoarseSlider.h"
#include "gui/panels/oscillators/ShapeWatch.h"
#include "gui/panels/oscillators/WaveSelectButton.h"
#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/QuorComponent.h"
#include "gui/toolkit/QuorToggleButton.h"
#include "gui/toolkit/TavrinLabel.h"
#include "gui/toolkit/TavrinParamListener.h"
#include "gui/toolkit/TavrinSliderAttachment.h"
#include "gui/toolkit/TavrinSliderWithMatrix.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <atomic>
#include <memory>

// One oscillator row of the "OSCILLATORS" page: number, on/off switch,
// waveform selector, shape bar and the pitch, tune, pan and amp knobs.
//
// The waveform and shape listeners run on whichever thread changed the
// parameter (the host's for automation): they only store atomics and raise
// flags; the editor's clock applies them to the selector and the shape bar.
// The switch's state change posts a re-layout that finds the row only while
// it exists. Everything else runs on the message thread.
class OscComponent : public QuorComponent
{
public:
    OscComponent (juce::AudioProcessorValueTreeState& parameters, juce::String numberText, juce::String waveformId,
                  juce::String coarseId, juce::String fineId, juce::String gainId, juce::String onId,
                  juce::String shapeId, juce::String panId, DragAndDropManager& dragAndDropManager,
                  ModMatrixInterface& matrixInterface, SliderCommunicationInterface& communication);
    ~OscComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The alpha of the shape bar for a waveform after a change of the
    // parameter, and right after a pick in the menu.
    static float listenerShapeAlpha (int waveform);
    static float menuShapeAlpha (int waveform);

    // The coarse, fine, pan and gain knobs' bounds after the last layout.
    std::array<juce::Rectangle<int>, 4> knobRectangles;

    juce::AudioProcessorValueTreeState& parameters;
    const juce::String waveformId, onId, shapeId;

    CoarseSlider coarseKnob;
    TavrinSliderWithMatrix fineKnob, gainKnob, shapeKnob, panKnob;
    QuorToggleButton onToggle;
    std::unique_ptr<TavrinSliderAttachment> coarseAttachment, fineAttachment, gainAttachment, shapeAttachment,
        panAttachment;
    // Styled by the knob set-up and never placed: the panel's header shows them.
    TavrinLabel pitchCaption { "PITCH" }, tuneCaption { "TUNE" }, ampCaption { "AMP" }, shapeCaption { "SHAPE" },
        panCaption { "PAN" };
    const juce::String numberText;
    TavrinLabel numberLabel;
    WaveSelectButton waveSelector;

private:
    void chooseWaveform (int waveform);
    void applyDimming();
    void setShapeBarAlpha (float waveformAlpha);
    void poll();

    TavrinParamListener waveformListener;
    // Shared with the switch's state hook, which may run on a host thread.
    const std::shared_ptr<std::atomic<bool>> isOn = std::make_shared<std::atomic<bool>> (true);
    std::atomic<int> currentWaveform { 0 };
    std::atomic<bool> waveformChanged { false };
    ShapeWatch shape { parameters, shapeId };

    EditorTick tick { *this, [this] { poll(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OscComponent)
};

#pragma once

#include "gui/toolkit/PolledComboBoxAttachment.h"
#include "gui/panels/effects/EffectBandSlider.h"
#include "gui/toolkit/EffectComponent.h"
#include "gui/toolkit/TavrinLabel.h"
#include "gui/toolkit/TavrinSliderAttachment.h"
#include "gui/toolkit/TavrinSliderWithMatrix.h"

#include <array>
#include <memory>

// What the chorus and the flutter editors share, both being delays swept by
// two modulation oscillators: a header with a level knob (the chorus's mix,
// the flutter's total depth), the filter band and the feedback knob, and
// below it one column per oscillator with its shape menu and its depth,
// frequency and stereo bars. Every control is bound to its parameter; the
// editor keeps no value of its own. Message thread.
class ModulatedDelayComponent : public EffectComponent
{
public:
    struct OscillatorIds
    {
        juce::String shape, frequency, depth, phase;
    };

    struct Ids
    {
        juce::String level, levelCaption, lowPass, highPass, feedback;
        std::array<OscillatorIds, 2> oscillators;
    };

    // One modulation oscillator's column.
    class Oscillator
    {
    public:
        Oscillator (int number, const OscillatorIds& ids, juce::AudioProcessorValueTreeState& parameters,
                    DragAndDropManager& manager, ModMatrixInterface& matrix,
                    SliderCommunicationInterface& communication, juce::Component& parent);
        ~Oscillator();

        juce::ComboBox shapeMenu;
        TavrinSliderWithMatrix depthKnob, frequencyKnob, stereoKnob;
        TavrinLabel depthCaption, frequencyCaption, stereoCaption;

    private:
        std::unique_ptr<PolledComboBoxAttachment> shapeAttachment;
        std::unique_ptr<TavrinSliderAttachment> depthAttachment, frequencyAttachment, stereoAttachment;

        JUCE_DECLARE_NON_COPYABLE (Oscillator)
    };

    ModulatedDelayComponent (juce::AudioProcessorValueTreeState& parameters, const Ids& ids, const juce::String& title,
                             DragAndDropManager& manager, ModMatrixInterface& matrix,
                             SliderCommunicationInterface& communication);
    ~ModulatedDelayComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    TavrinSliderWithMatrix levelKnob, feedbackKnob;
    TavrinLabel levelCaption, feedbackCaption { "FDBK" };
    EffectBandSlider filterBand;
    std::array<std::unique_ptr<Oscillator>, 2> oscillators;

    // Where the last layout put the two grids.
    juce::Rectangle<int> headerGridArea, oscillatorGridArea;

private:
    std::unique_ptr<TavrinSliderAttachment> levelAttachment, feedbackAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulatedDelayComponent)
};

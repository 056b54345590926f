/*
 * Groups the glide controls with the attachment that ties the knob to its parameter, for a parent
 * to place as one block.
 */
#pragma once

#include "gui/toolkit/QuorToggleButton.h"
#include "gui/toolkit/TavrinSliderAttachment.h"
#include "gui/toolkit/TavrinSliderWithMatrix.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <memory>

// The glide half of the voice settings: glide amount, scaled glide and
// always-glide, one above the other. Message thread.
class GlideComponent : public juce::Component
{
public:
    GlideComponent (juce::AudioProcessorValueTreeState& parameters, DragAndDropManager& dragAndDropManager,
                    ModMatrixInterface& matrixInterface, SliderCommunicationInterface& communication);
    ~GlideComponent() override;

    // Paints nothing of its own, so the parent's background shows behind the controls.
    void paint (juce::Graphics&) override {}
    void resized() override;

    // A reference, so the parameter state must outlive this component.
    juce::AudioProcessorValueTreeState& parameters;
    QuorToggleButton alwaysGlideToggle, scaledGlideToggle;
    TavrinSliderWithMatrix glideKnob;
    juce::Label glideAmountLabel { "GLIDE AMOUNT", "GLIDE AMOUNT" }, alwaysGlideLabel { "ALWAYS GLIDE", "ALWAYS GLIDE" },
        scaledGlideLabel { "SCALED GLIDE", "SCALED GLIDE" };
    // Declared after glideKnob because members are destroyed in reverse order: the attachment goes
    // while its knob still exists.
    std::unique_ptr<TavrinSliderAttachment> glideAttachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlideComponent)
};

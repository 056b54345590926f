#pragma once

#include "gui/toolkit/TavrinSliderAttachment.h"
#include "gui/toolkit/TavrinSliderWithMatrix.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <memory>

// "VOICE PANNING": the stereo place of each of the eight voices. A double
// click on the title alternates between all centred and a fixed spread (odd
// voices left, even right). Message thread.
class VoicePanPanel : public juce::Component
{
public:
    VoicePanPanel (juce::AudioProcessorValueTreeState& parameters, DragAndDropManager dragAndDropManager,
                   ModMatrixInterface& matrixInterface, SliderCommunicationInterface& communication);
    ~VoicePanPanel() override;

    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override {}
    void resized() override;

    // The pan of the odd voices in the spread; the even ones take its mirror.
    static constexpr float spreadPan = -0.63f;

    std::array<std::unique_ptr<TavrinSliderWithMatrix>, 8> knobs;
    std::array<std::unique_ptr<TavrinSliderAttachment>, 8> attachments;
    juce::Label titleLabel { "VOICE PANNING", "VOICE PANNING" };
    std::array<juce::Label, 8> numberLabels;
    int spreadState = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoicePanPanel)
};

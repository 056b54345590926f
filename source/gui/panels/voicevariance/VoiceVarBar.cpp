#include "gui/panels/voicevariance/VoiceVarBar.h"

#include <cmath>
#include <cstdlib>

bool setupVoiceVarBar (juce::Slider& slider, juce::LookAndFeel& look, juce::Component& parent,
                       juce::AudioProcessorValueTreeState& state, const juce::String& parameterId,
                       std::unique_ptr<PolledSliderAttachment>& attachment,
                       int textBoxWidth, int textBoxHeight)
{
    if (state.getParameter (parameterId) == nullptr)
        return false;

    slider.setSliderStyle (juce::Slider::LinearBar);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, true, textBoxWidth, textBoxHeight);
    slider.setTextBoxIsEditable (true);
    slider.setLookAndFeel (&look);
    parent.addAndMakeVisible (slider);

    attachment.reset();
    attachment = std::make_unique<PolledSliderAttachment> (state, parameterId, slider);

    // Typed "nan" or "inf" keeps the value: the parameter's own parsing would
    // pass nan on to the voices or clamp infinity to an end of the range.
    auto parse = slider.valueFromTextFunction;
    slider.valueFromTextFunction = [parse = std::move (parse), &slider] (const juce::String& text)
    {
        if (! std::isfinite (std::strtod (text.trim().toRawUTF8(), nullptr)))
            return slider.getValue();
        const auto value = parse ? parse (text) : text.getDoubleValue();
        return std::isfinite (value) ? value : slider.getValue();
    };
    return true;
}

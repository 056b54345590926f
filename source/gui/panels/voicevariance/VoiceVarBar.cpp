#include "gui/panels/voicevariance/VoiceVarBar.h"

#include "gui/panels/voicevariance/VoiceVarEntryLAF.h"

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

    // The bar's grid and the parameter's float steps leave a zero a hair
    // below 0, which the parameter's text shows as "-0.00". The box is shown
    // anew, since its text was made before the parameter's text was known.
    auto show = slider.textFromValueFunction;
    slider.textFromValueFunction = [show = std::move (show)] (double value)
    {
        return VoiceVarEntryLAF::withoutSignOnZero (show ? show (value) : juce::String (value));
    };
    slider.updateText();
    return true;
}

#include "gui/panels/voicevariance/VoiceVarBar.h"

#include "gui/panels/voicevariance/VoiceVarValueBox.h"

#include <cmath>
#include <cstdlib>

VoiceVarBar::VoiceVarBar() = default;
VoiceVarBar::~VoiceVarBar() = default;

bool VoiceVarBar::setUp (juce::LookAndFeel& look, juce::Component& parent, juce::AudioProcessorValueTreeState& state,
                         const juce::String& parameterId, std::unique_ptr<PolledSliderAttachment>& attachment,
                         int textBoxWidth, int textBoxHeight)
{
    if (state.getParameter (parameterId) == nullptr)
        return false;

    setSliderStyle (juce::Slider::LinearBar);
    setTextBoxStyle (juce::Slider::TextBoxBelow, true, textBoxWidth, textBoxHeight);
    setTextBoxIsEditable (true);
    setLookAndFeel (&look);
    parent.addAndMakeVisible (*this);

    attachment.reset();
    attachment = std::make_unique<PolledSliderAttachment> (state, parameterId, *this);

    // Typed "nan" or "inf" keeps the value: the parameter's own parsing would
    // pass nan on to the voices or clamp infinity to an end of the range.
    auto parse = valueFromTextFunction;
    valueFromTextFunction = [parse = std::move (parse), this] (const juce::String& text)
    {
        if (! std::isfinite (std::strtod (text.trim().toRawUTF8(), nullptr)))
            return getValue();
        const auto value = parse ? parse (text) : text.getDoubleValue();
        return std::isfinite (value) ? value : getValue();
    };

    // The bar's grid and the parameter's float steps leave a zero a hair
    // below 0, which the parameter's text shows as "-0.00". The box is shown
    // anew, since its text was made before the parameter's text was known.
    auto show = textFromValueFunction;
    textFromValueFunction = [show = std::move (show)] (double value)
    {
        return VoiceVarEntryLAF::withoutSignOnZero (show ? show (value) : juce::String (value));
    };
    updateText();
    return true;
}

VoiceVarValueBox* VoiceVarBar::valueBox() const
{
    for (auto* child : getChildren())
        if (auto* box = dynamic_cast<VoiceVarValueBox*> (child))
            return box;
    return nullptr;
}

#pragma once

#include "gui/panels/voicevariance/VoiceVarEntryLAF.h"
#include "gui/toolkit/PolledSliderAttachment.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <functional>
#include <memory>
#include <optional>

class VoiceVarValueBox;

// One of the voice-variance window's value bars: a flat bar with its value
// text over it (a click types a value, a drag moves it), bound to one
// parameter of the voice-variance state. It carries the format its column of
// numbers shows values in, and tells that column when its text changes.
// Message thread.
class VoiceVarBar : public juce::Slider
{
public:
    VoiceVarBar();
    ~VoiceVarBar() override;

    // Makes this bar show parameterId of state in look, shown in parent,
    // replacing the attachment held before. Typed text that reads as no finite
    // number (nan, inf) leaves the value where it was: the bars feed the
    // voices' pitch and envelope offsets. A zero is shown without a sign.
    // Returns false, leaving the bar alone, when the state has no such
    // parameter.
    bool setUp (juce::LookAndFeel& look, juce::Component& parent, juce::AudioProcessorValueTreeState& state,
                const juce::String& parameterId, std::unique_ptr<PolledSliderAttachment>& attachment,
                int textBoxWidth, int textBoxHeight);

    // The value box over the bar (the framework makes it anew whenever the
    // bar's look or colours change), or nullptr before there is one.
    VoiceVarValueBox* valueBox() const;

    // How the value box shows the value, decided for the bar's whole column
    // (VoiceVarValueColumns); unset, the box fits its value alone.
    std::optional<VoiceVarEntryLAF::TextFormat> columnFormat;

    // Called whenever the value box's text changes.
    std::function<void()> onValueTextChanged;

    JUCE_DECLARE_NON_COPYABLE (VoiceVarBar)
};

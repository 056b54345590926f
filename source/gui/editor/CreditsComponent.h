#pragma once

#include "gui/presets/SaveButtonLAF.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <array>

// The credits overlay: an opaque panel with a thank-you note, six role
// headings (cyan) each over one line of names, and a CLOSE strip along the
// bottom. The editor owns it, keeps it hidden, gives it the preset browser's
// bounds in every layout and shows it when the settings page asks; CLOSE hides
// it again. Message thread.
class CreditsComponent : public juce::Component
{
public:
    static constexpr int numLabels = 14;

    CreditsComponent();
    ~CreditsComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::TextButton closeButton;
    std::array<juce::Label, numLabels> creditLabels;

private:
    SaveButtonLAF closeButtonLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CreditsComponent)
};

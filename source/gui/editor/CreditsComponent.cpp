#include "gui/editor/CreditsComponent.h"

#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/Palette.h"

#include <cmath>

namespace
{
enum class Row
{
    note,
    heading,
    names
};

struct Line
{
    const char* text;
    Row row;
};

constexpr const char* names = "TAVRINAUDIO";

constexpr Line lines[CreditsComponent::numLabels] = {
    { "THANK YOU SO MUCH FOR CHECKING OUT QUORVANE", Row::note },
    { "THIS PLUGIN WAS MADE WITH A LOT OF LOVE AND HARD WORK", Row::note },
    { "DEVELOPED BY", Row::heading },            { names, Row::names },
    { "DESIGNED BY", Row::heading },             { names, Row::names },
    { "CREATIVE CONSULTATION", Row::heading },   { names, Row::names },
    { "MARKETING LEAD", Row::heading },          { names, Row::names },
    { "SPECIAL THANKS", Row::heading },          { names, Row::names },
    { "BETA TESTERS", Row::heading },            { names, Row::names },
};

// How far below the previous label's top a label starts, in units of g and
// 2g: the second note line follows the first closely, the first heading
// stands apart from the note, a names line sits under its heading and the
// next heading leaves a gap.
float stepBefore (int index, const EditorScale& scale)
{
    const auto g = scale.unit, twoG = scale.unitTimes2;
    if (index == 1)
        return g + twoG;
    if (index == 2)
        return 4.0f * twoG + g;
    return lines[index].row == Row::names ? 2.0f * twoG + g : 3.0f * twoG + g;
}
} // namespace

CreditsComponent::CreditsComponent()
{
    for (size_t i = 0; i < creditLabels.size(); ++i)
    {
        auto& label = creditLabels[i];
        label.setName (lines[i].text);
        // Each label is as wide as its text in the label's own font; the
        // editor draws it in its own, which at a small size is narrower.
        label.setJustificationType (juce::Justification::centred);
        addAndMakeVisible (label);
    }

    for (size_t i = 0; i < creditLabels.size(); ++i)
    {
        creditLabels[i].setText (lines[i].text, juce::dontSendNotification);
        if (lines[i].row == Row::heading)
            creditLabels[i].setColour (juce::Label::textColourId, Palette::cyan);
    }

    addAndMakeVisible (closeButton);
    closeButton.setButtonText ("CLOSE");
    closeButton.onClick = [this] { setVisible (false); };
    closeButton.setLookAndFeel (&closeButtonLookAndFeel);
}

CreditsComponent::~CreditsComponent()
{
    closeButton.setLookAndFeel (nullptr);
}

void CreditsComponent::paint (juce::Graphics& g)
{
    g.fillAll (Palette::nearBlack);
}

void CreditsComponent::resized()
{
    // Placed from the top whatever the height: in a low overlay the last lines
    // may lie under the CLOSE strip.
    const auto scale = EditorContext::scaleOf (*this);
    int y = (int) (6.0f * scale.unit);
    for (int i = 0; i < numLabels; ++i)
    {
        auto& label = creditLabels[(size_t) i];
        if (i > 0)
            y = (int) ((float) y + stepBefore (i, scale));

        const auto width = (int) std::ceil (label.getFont().getStringWidthFloat (label.getText()));
        const auto height = (int) (lines[i].row == Row::heading ? 4.0f * scale.unit : 2.0f * scale.unit);
        label.setBounds ((getWidth() - width) / 2, y, width, height);
    }

    closeButton.setBounds (0, getHeight() - 30, getWidth(), 30);
}

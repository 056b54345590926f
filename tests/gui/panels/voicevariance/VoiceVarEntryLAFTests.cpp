// The value bars' look: the text shrinks a character and half a pixel at a
// time until it fits, and a disabled bar fades its text and outline.
#include "gui/GuiTestSupport.h"
#include "gui/panels/voicevariance/VoiceVarEntryLAF.h"
#include "gui/toolkit/EmbeddedFont.h"

TEST (VoiceVarEntryLAF, ShortensTheTextUntilItFits)
{
    const juce::Font font (createEmbeddedTypeface());
    const auto widthOf = [&] (const juce::String& text) { return (int) std::ceil (font.getStringWidthFloat (text)); };

    struct Case
    {
        const char* text;
        int labelWidth;
        const char* fitted;
        float height;
    };
    const Case cases[] = {
        { "12.345", widthOf ("12.345"), "12.345", 11.0f },        // fits as it is
        { "12.345", widthOf ("12.") , "12.", 9.5f },                // three characters dropped
        { "7", widthOf ("7") - 1, "", 10.5f },                      // a single character that never fits
        { "-100.000", widthOf ("-100.000") - 1, "-100.00", 10.5f },
    };
    for (const auto& c : cases)
    {
        const auto result = VoiceVarEntryLAF::fitText (c.text, font, 11.0f, c.labelWidth);
        EXPECT_EQ (result.text, c.fitted) << c.text;
        EXPECT_FLOAT_EQ (result.height, c.height) << c.text;
    }

    // When the height runs out first, the rest is handed on unchanged.
    const auto result = VoiceVarEntryLAF::fitText ("123456789", font, 1.0f, 1);
    EXPECT_EQ (result.text, "1234567");
    EXPECT_FLOAT_EQ (result.height, 0.0f);
}

TEST (VoiceVarEntryLAF, DisabledBarsDrawTextAndOutlineAtHalfAlpha)
{
    guitest::ScopedEditorLook look;
    guitest::TestEditorFrame frame (1000);
    VoiceVarEntryLAF entryLook;
    juce::Slider bar (juce::Slider::LinearBar, juce::Slider::TextBoxBelow);
    bar.setLookAndFeel (&entryLook);
    bar.setRange (0.0, 1.0);
    bar.setValue (0.0);
    bar.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::white);
    bar.setColour (juce::Slider::backgroundColourId, juce::Colours::black);
    bar.setBounds (0, 0, 80, 20);
    frame.hold (bar);

    // The outline along the top edge, and the value text's strongest pixel.
    const auto outlineAlpha = [] (const juce::Image& image) { return (int) image.getPixelAt (40, 0).getAlpha(); };
    const auto textAlpha = [] (const juce::Image& image)
    {
        int strongest = 0;
        for (int y = 3; y < image.getHeight() - 3; ++y)
            for (int x = 3; x < image.getWidth() - 3; ++x)
                strongest = std::max (strongest, (int) image.getPixelAt (x, y).getAlpha());
        return strongest;
    };

    const auto enabled = guitest::snapshot (bar);
    bar.setEnabled (false);
    const auto disabled = guitest::snapshot (bar);
    bar.setLookAndFeel (nullptr);

    EXPECT_GT (outlineAlpha (enabled), 240);
    EXPECT_NEAR (outlineAlpha (disabled), 128, 12);
    EXPECT_GT (textAlpha (enabled), 200);
    EXPECT_NEAR (textAlpha (disabled), textAlpha (enabled) / 2, 20);
}

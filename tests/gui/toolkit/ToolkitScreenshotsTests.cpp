// Pictures of the toolkit's looks and drawings for a reviewer, written to
// <build folder>/screenshots/: each also checks a few pixels of what it shows.

#include "gui/GuiTestSupport.h"
#include "gui/toolkit/ButtonWithLineLAF.h"
#include "gui/toolkit/Palette.h"
#include "gui/toolkit/PathHalo.h"
#include "gui/toolkit/QuorComponent.h"
#include "gui/toolkit/QuorLogoLAF.h"

#include <gtest/gtest.h>
#include <cmath>

// Draws pieces of the toolkit into images off screen, saves each as a screenshot, and then checks
// a few pixels at positions worked out from the same layout. The scoped scale and look are set up
// before anything is drawn, because sizes and drawing depend on them, and they end with the test.
// Small components declared inside the tests stand in for the owners that would normally lay out
// the tabs, title and knobs. Colour tolerances and pixel counts leave room for the blended edges
// of text and curves, while flat fills are compared exactly.
TEST (ToolkitScreenshots, Palette)
{
    guitest::ScopedGuiScale scale (guitest::narrowEditorWidth);
    guitest::ScopedEditorLook look;

    // The image height and both loops below use a literal ten, so they have to change together
    // with this list.
    const std::pair<const char*, juce::Colour> swatches[] {
        { "white", Palette::white }, { "darkBrown", Palette::darkBrown }, { "cyan", Palette::cyan },
        { "red", Palette::red }, { "sand", Palette::sand }, { "nearBlack", Palette::nearBlack },
        { "grey", Palette::grey }, { "accentRed", Palette::accentRed }, { "outlineGrey", Palette::outlineGrey },
        { "gridGrey", Palette::gridGrey },
    };

    constexpr int rowHeight = 36;
    const auto image = guitest::render (360, rowHeight * 10, Palette::nearBlack, [&] (juce::Graphics& g)
    {
        g.setFont (getCustomFont (globalSizeTimes2 * 1.3f, 0.1f));
        for (int i = 0; i < 10; ++i)
        {
            // Row 3 starts at y 108, and its swatch covers y 112 to 140 and x 6 to 126. The name
            // starts at x 138, which leaves a gap of 12.
            const auto row = juce::Rectangle<int> (0, i * rowHeight, 360, rowHeight).reduced (6, 4);
            g.setColour (swatches[i].second);
            g.fillRect (row.withWidth (120));
            // The grey frame keeps the nearBlack swatch visible against a background of the same
            // colour.
            g.setColour (Palette::grey);
            g.drawRect (row.withWidth (120));
            g.setColour (Palette::white);
            g.drawText (swatches[i].first, row.withTrimmedLeft (132), juce::Justification::centredLeft);
        }
    });
    guitest::saveScreenshot (image, "palette");

    // Samples the centre line of each row, inside the fill and clear of the frame: y 126 for row
    // 3. Nothing is blended there, hence the tolerance of 0.
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE (guitest::pixelNear (image, 60, i * rowHeight + rowHeight / 2, swatches[i].second, 0)) << swatches[i].first;
}

TEST (ToolkitScreenshots, BareQuorComponent)
{
    guitest::ScopedGuiScale scale (guitest::narrowEditorWidth);
    guitest::ScopedEditorLook look;
    QuorComponent component;
    const auto image = guitest::snapshot (component, 320, 160);
    guitest::saveScreenshot (image, "quorcomponent");

    // The left edge, halfway down the height of 160.
    EXPECT_TRUE (guitest::pixelNear (image, 0, 80, juce::Colour (0xff808080), 2));
}

TEST (ToolkitScreenshots, PageTabs)
{
    guitest::ScopedGuiScale scale (guitest::narrowEditorWidth);
    guitest::ScopedEditorLook look;

    // The left section's row of page tabs as its owner sets it up.
    struct Row : juce::Component
    {
        Row()
        {
            for (auto* name : { "OSC MACRO", "OSCILLATORS", "V. CONTROL", "MOD MATRIX", "SETTINGS" })
            {
                // The array owns the button, and add() hands back the pointer to set it up with.
                auto& tab = *tabs.add (new juce::TextButton (name));
                tab.setLookAndFeel (&tabLook);
                // The button is already in the array here, so the size is 1 for the first tab
                // alone. That one gets cyan, as the selected page does.
                tab.setColour (juce::ComboBox::outlineColourId, tabs.size() == 1 ? Palette::cyan : Palette::grey);
                addAndMakeVisible (tab);
            }
        }

        ~Row() override
        {
            // Detaches every tab before the members go: JUCE asserts in debug builds when a look
            // is destroyed while components still use it.
            for (auto* tab : tabs)
                tab->setLookAndFeel (nullptr);
        }

        void paint (juce::Graphics& g) override { g.fillAll (Palette::nearBlack); }

        void resized() override
        {
            auto area = getLocalBounds().reduced (0, 8);
            // Whole-number division: 800 / 5 gives 160, the tab width the pixel checks below rely
            // on. A width not divisible by five would leave a strip free on the right.
            const auto width = area.getWidth() / tabs.size();
            for (auto* tab : tabs)
                tab->setBounds (area.removeFromLeft (width));
        }

        ButtonWithLineLAF tabLook;
        juce::OwnedArray<juce::TextButton> tabs;
    };

    Row row;
    const auto image = guitest::snapshot (row, 800, 46);
    guitest::saveScreenshot (image, "page-tabs");

    const auto colourIn = [&image] (int tab, juce::Colour colour)
    {
        // Leaves out 30 pixels at each side of a tab, so a neighbour's colour cannot be counted.
        // Tab 2 spans x 320 to 480 and is searched from 350 to 450.
        return guitest::countPixels (image, { tab * 160 + 30, 10, 100, 26 }, [colour] (juce::Colour c)
        {
            return guitest::coloursNear (c, colour, 30);
        });
    };

    EXPECT_GT (colourIn (0, Palette::cyan), 20) << "OSC MACRO is the selected page";
    for (int tab = 1; tab < 5; ++tab)
    {
        EXPECT_GT (colourIn (tab, Palette::grey), 20) << tab;
        EXPECT_EQ (colourIn (tab, Palette::cyan), 0) << tab;
    }
}

TEST (ToolkitScreenshots, Title)
{
    guitest::ScopedGuiScale scale (guitest::narrowEditorWidth);
    guitest::ScopedEditorLook look;
    QuorLogoLAF logoLook;

    juce::Component background;
    juce::Label title ({}, "QUORVANE");
    title.setLookAndFeel (&logoLook);
    title.setColour (juce::Label::textColourId, Palette::cyan);
    background.addAndMakeVisible (title);
    background.setSize (240, 60);
    title.setBounds (20, 15, 200, 30);

    // An opaque ground behind the title: the plain component holding the label paints nothing
    // itself.
    struct Backdrop : juce::Component { void paint (juce::Graphics& g) override { g.fillAll (Palette::nearBlack); } } backdrop;
    backdrop.setSize (240, 60);
    backdrop.addAndMakeVisible (background);

    const auto image = guitest::snapshot (backdrop);
    guitest::saveScreenshot (image, "title");
    // Detached as soon as the picture is taken, so the label no longer refers to the look when the
    // locals are destroyed.
    title.setLookAndFeel (nullptr);

    EXPECT_GT (guitest::countPixels (image, [] (juce::Colour c) { return guitest::coloursNear (c, Palette::cyan, 30); }), 30);
}

TEST (ToolkitScreenshots, SineWithItsTwoHalos)
{
    guitest::ScopedGuiScale scale (guitest::narrowEditorWidth);

    // As the oscilloscope draws a trace: its halos in units of a quarter of the size unit.
    const auto u = 0.25f * globalSize;
    juce::Path sine;
    // Two full periods from x 20 to x 420. The sine is subtracted because y grows downwards, so i
    // = 25 gives the first crest at (70, 30).
    for (int i = 0; i <= 200; ++i)
    {
        const auto x = 20.0f + 2.0f * (float) i;
        const auto y = 80.0f - 50.0f * std::sin (juce::MathConstants<float>::twoPi * (float) i / 100.0f);
        if (i == 0)
            sine.startNewSubPath (x, y);
        else
            sine.lineTo (x, y);
    }

    const auto image = guitest::render (440, 160, juce::Colours::black, [&] (juce::Graphics& g)
    {
        // Both halos are drawn before the line, so that the solid trace lies on top of them.
        drawPathHalo (g, sine, Palette::cyan.withAlpha ((juce::uint8) 0xcc).withLightness (0.5f),
                      (int) (4.0f * u), {}, (int) (2.0f * u), u);
        drawPathHalo (g, sine, juce::Colours::white.withAlpha ((juce::uint8) 0x1a),
                      (int) (5.0f * u), {}, (int) (5.0f * u), u);
        g.setColour (Palette::cyan);
        g.strokePath (sine, juce::PathStrokeType (u));
    });
    guitest::saveScreenshot (image, "sine-halo");

    // Just off the trace the halo lights the black background.
    const auto nearTrace = image.getPixelAt (20 + 50, (int) (80.0f - 50.0f) - 5);
    // The pixel is (70, 25), five above the first crest. Both halo colours contain blue and the
    // background has none, so any blue here comes from a halo.
    EXPECT_GT (nearTrace.getBlue(), 20);
    // Ten pixels beyond the end of the trace, and 70 above the height at which it ends.
    EXPECT_EQ (image.getPixelAt (430, 10), juce::Colours::black) << "the halo fades out";
}

TEST (ToolkitScreenshots, KnobFace)
{
    guitest::ScopedEditorLook look;
    struct Knobs : juce::Component
    {
        Knobs()
        {
            // The start, middle and end of the range. The sliders get no look of their own, so the
            // default look in force draws them.
            for (const auto value : { 0.0, 0.5, 1.0 })
            {
                auto& knob = *sliders.add (new juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox));
                knob.setRange (0.0, 1.0);
                knob.setValue (value);
                addAndMakeVisible (knob);
            }
        }

        void paint (juce::Graphics& g) override { g.fillAll (Palette::nearBlack); }

        void resized() override
        {
            auto area = getLocalBounds();
            // Each knob gets a square as wide as the component is high, less a margin of 10. At
            // 300 by 100 the middle one covers x 110 to 190.
            for (auto* knob : sliders)
                knob->setBounds (area.removeFromLeft (getHeight()).reduced (10));
        }

        juce::OwnedArray<juce::Slider> sliders;
    };

    Knobs knobs;
    const auto image = guitest::snapshot (knobs, 300, 100);
    guitest::saveScreenshot (image, "knob-face");

    // The top centre of the middle knob's bounds, where the tip of a pointer turned straight up
    // ends. The wide tolerance allows for its blended edge.
    EXPECT_TRUE (guitest::pixelNear (image, 150, 10, juce::Colour (97, 216, 239), 40)) << "the middle knob points up at 0.5";
}

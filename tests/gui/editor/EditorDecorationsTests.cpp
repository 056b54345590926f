// What the editor draws around its sections: the background picture, the
// shadow behind overlays and the "Resizing" notice.
#include "gui/GuiTestSupport.h"
#include "gui/editor/BackgroundDrawableComponent.h"
#include "gui/editor/ResizingAnimation.h"
#include "gui/editor/ShadowBackgroundComponent.h"
#include "gui/toolkit/Palette.h"

TEST (BackgroundDrawableComponent, RendersThePictureStretchedOncePerSize)
{
    // A picture with the editor's view box: red left half, blue right half.
    auto picture = juce::Drawable::createFromSVG (*juce::parseXML (
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1450 860">
             <rect width="725" height="860" fill="#ff0000"/><rect x="725" width="725" height="860" fill="#0000ff"/></svg>)"));
    ASSERT_NE (picture, nullptr);
    // The background gets a raw pointer, so the picture is declared first and outlives it.
    BackgroundDrawableComponent background (picture.get());
    EXPECT_FALSE (background.image.isValid());

    // Not quite the picture's proportions: 1173 / 1450 is 0.809 but 700 / 860 is 0.814. Scaling
    // that kept the proportions would leave about two rows bare at the top and bottom, which the
    // check on row 699 would catch.
    background.setSize (1173, 700);
    ASSERT_EQ (background.image.getBounds(), juce::Rectangle<int> (0, 0, 1173, 700));
    // The colours meet at 1173 / 2 = 586.5, so the two probes stand about six pixels to either
    // side, clear of the blended edge.
    EXPECT_TRUE (guitest::pixelNear (background.image, 580, 350, juce::Colours::red, 2));
    EXPECT_TRUE (guitest::pixelNear (background.image, 592, 699, juce::Colours::blue, 2)) << "stretched to the whole height";

    // Painting copies the picture; only a new size renders it again.
    const auto* pixels = juce::Image::BitmapData (background.image, juce::Image::BitmapData::readOnly).data;
    const auto shown = guitest::snapshot (background);
    EXPECT_TRUE (guitest::pixelNear (shown, 1, 1, juce::Colours::red, 2));
    // The same address means that painting did not replace the pixel buffer.
    EXPECT_EQ (juce::Image::BitmapData (background.image, juce::Image::BitmapData::readOnly).data, pixels);

    background.setSize (1686, 1000);
    EXPECT_EQ (background.image.getBounds(), juce::Rectangle<int> (0, 0, 1686, 1000));
    EXPECT_TRUE (guitest::pixelNear (background.image, 1685, 999, juce::Colours::blue, 2));
}

TEST (ShadowBackgroundComponent, CoversItsAreaInOpaqueNearBlack)
{
    ShadowBackgroundComponent shadow;
    // Tolerance 0 at both far corners: the fill must be exact and reach the last pixel of the 40
    // by 30 area.
    const auto image = guitest::snapshot (shadow, 40, 30);
    EXPECT_TRUE (guitest::pixelNear (image, 0, 0, Palette::nearBlack, 0));
    EXPECT_TRUE (guitest::pixelNear (image, 39, 29, Palette::nearBlack, 0));
}

TEST (ResizingAnimation, ItsDotsAdvanceEveryTickAndComeRound)
{
    ResizingAnimation notice;
    // The timer already runs after construction; nobody has to start it.
    EXPECT_TRUE (notice.isTimerRunning());
    EXPECT_EQ (notice.getTimerInterval(), 333);
    EXPECT_TRUE (notice.label.getText().isEmpty());
    notice.setBounds (25, 25, 300, 100);
    EXPECT_EQ (notice.label.getBounds(), juce::Rectangle<int> (0, 0, 300, 100));
    EXPECT_EQ (notice.label.getJustificationType(), juce::Justification::centred);

    // The dots after a tick number (tick - 1) % 4: none on the first, three on the fourth, none
    // again on the fifth. Nine ticks cover two full rounds and the start of a third.
    const char* const after[] = { "Resizing", "Resizing.", "Resizing..", "Resizing...", "Resizing",
                                  "Resizing.", "Resizing..", "Resizing...", "Resizing" };
    for (int tick = 1; tick <= 9; ++tick)
    {
        // Called by hand instead of waiting 333 ms a tick. The message loop does not run here, so
        // the real timer adds no ticks in between.
        notice.timerCallback();
        EXPECT_EQ (notice.label.getText(), after[tick - 1]) << tick << " ticks";
    }
}

TEST (BackgroundDrawableComponent, OnScreenLeavesOutTheAreaOfAnOpaqueViewGivenToIt)
{
    auto picture = juce::Drawable::createFromSVG (*juce::parseXML (
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100"><rect width="100" height="100" fill="#ff0000"/></svg>)"));
    ASSERT_NE (picture, nullptr);

    // The view lies in a section beside the background, as the scope does.
    struct Window : juce::Component
    {
        explicit Window (juce::Drawable* d) : background (d)
        {
            // Added first, so it lies behind the section, and whatever the section and view leave
            // unpainted shows the background.
            addAndMakeVisible (background);
            addAndMakeVisible (section);
            section.addAndMakeVisible (view);
            background.bufferOnScreen();
            // Registered before anything has a size, and the test changes the view's opacity and
            // visibility later, so these have to be looked up when painting, not here.
            background.leaveOut (view);
        }
        void resized() override
        {
            background.setBounds (getLocalBounds());
            section.setBounds (20, 10, 60, 60);
            view.setBounds (10, 10, 30, 30);
        }
        BackgroundDrawableComponent background;
        juce::Component section, view;   // the view paints nothing
    } window (picture.get());
    // Triggers resized(), which places all three components; until then they are empty.
    window.setSize (100, 80);

    // Nearly pure and fully opaque red only, so a half-covered pixel at the edge of the gap would
    // upset the exact counts below.
    const auto isRed = [] (juce::Colour c) { return c.getRed() > 250 && c.getGreen() < 5 && c.getAlpha() == 255; };
    // Scale 2 stands for a high-density screen, where the area left out must be converted to
    // physical pixels.
    for (const auto scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        // The view in window coordinates: the section's origin (20, 10) plus the view's (10, 10)
        // inside it.
        const juce::Rectangle<int> viewArea (30, 20, 30, 30);

        // Transparent, the view shows the picture; opaque, it is left to draw
        // its area itself, and only there.
        const auto redInView = [&] (const juce::Image& image) { return guitest::countPixels (image, viewArea * scale, isRed); };
        // 30 × 30 = 900 pixels at scale 1 and 3600 at scale 2.
        const auto viewPixels = (int) ((float) (viewArea.getWidth() * viewArea.getHeight()) * scale * scale);
        window.view.setOpaque (false);
        const auto transparent = window.createComponentSnapshot (window.getLocalBounds(), true, scale);
        EXPECT_EQ (redInView (transparent), viewPixels);

        window.view.setOpaque (true);
        auto image = window.createComponentSnapshot (window.getLocalBounds(), true, scale);
        // The view claims to be opaque but paints nothing, so the gap stays visible in the
        // snapshot instead of being covered.
        EXPECT_EQ (redInView (image), 0);
        // The red lost must equal the view's area exactly; a gap that was too large or misplaced
        // would change the total.
        EXPECT_EQ (guitest::countPixels (image, isRed), guitest::countPixels (transparent, isRed) - viewPixels);

        // Still opaque while hidden, so this checks visibility on its own.
        window.view.setVisible (false);
        image = window.createComponentSnapshot (window.getLocalBounds(), true, scale);
        EXPECT_EQ (guitest::countDifferentPixels (image, transparent), 0) << "a hidden view leaves nothing out";
        // Shown again for the next scale, since the loop's start resets only the opacity.
        window.view.setVisible (true);
    }
}

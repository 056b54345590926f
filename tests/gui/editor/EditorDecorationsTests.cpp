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
    BackgroundDrawableComponent background (picture.get());
    EXPECT_FALSE (background.image.isValid());

    background.setSize (1173, 700);
    ASSERT_EQ (background.image.getBounds(), juce::Rectangle<int> (0, 0, 1173, 700));
    EXPECT_TRUE (guitest::pixelNear (background.image, 580, 350, juce::Colours::red, 2));
    EXPECT_TRUE (guitest::pixelNear (background.image, 592, 699, juce::Colours::blue, 2)) << "stretched to the whole height";

    // Painting copies the picture; only a new size renders it again.
    const auto* pixels = juce::Image::BitmapData (background.image, juce::Image::BitmapData::readOnly).data;
    const auto shown = guitest::snapshot (background);
    EXPECT_TRUE (guitest::pixelNear (shown, 1, 1, juce::Colours::red, 2));
    EXPECT_EQ (juce::Image::BitmapData (background.image, juce::Image::BitmapData::readOnly).data, pixels);

    background.setSize (1686, 1000);
    EXPECT_EQ (background.image.getBounds(), juce::Rectangle<int> (0, 0, 1686, 1000));
    EXPECT_TRUE (guitest::pixelNear (background.image, 1685, 999, juce::Colours::blue, 2));
}

TEST (ShadowBackgroundComponent, CoversItsAreaInOpaqueNearBlack)
{
    ShadowBackgroundComponent shadow;
    const auto image = guitest::snapshot (shadow, 40, 30);
    EXPECT_TRUE (guitest::pixelNear (image, 0, 0, Palette::nearBlack, 0));
    EXPECT_TRUE (guitest::pixelNear (image, 39, 29, Palette::nearBlack, 0));
}

TEST (ResizingAnimation, ItsDotsAdvanceEveryTickAndComeRound)
{
    ResizingAnimation notice;
    EXPECT_TRUE (notice.isTimerRunning());
    EXPECT_EQ (notice.getTimerInterval(), 333);
    EXPECT_TRUE (notice.label.getText().isEmpty());
    notice.setBounds (25, 25, 300, 100);
    EXPECT_EQ (notice.label.getBounds(), juce::Rectangle<int> (0, 0, 300, 100));
    EXPECT_EQ (notice.label.getJustificationType(), juce::Justification::centred);

    const char* const after[] = { "Resizing", "Resizing.", "Resizing..", "Resizing...", "Resizing",
                                  "Resizing.", "Resizing..", "Resizing...", "Resizing" };
    for (int tick = 1; tick <= 9; ++tick)
    {
        notice.timerCallback();
        EXPECT_EQ (notice.label.getText(), after[tick - 1]) << tick << " ticks";
    }
}

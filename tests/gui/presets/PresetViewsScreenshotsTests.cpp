// Pictures of the preset views for a reviewer, written to
// <build folder>/screenshots/: the three bars, the browser with five presets,
// the overlay with each message. Each also checks a few pixels.

#include "PresetViewTestSupport.h"
#include "gui/toolkit/Palette.h"
#include "gui/presets/AlertWindowComponent.h"
#include "gui/presets/PresetComponent.h"
#include "gui/presets/PresetsWindow.h"

#include <gtest/gtest.h>

namespace
{

// Renders preset views into images without opening a window, saves each image under a fixed name
// and then samples it. The fixture supplies a processor with an empty preset folder, so a test
// first saves the presets it wants to see, then builds the view, gives it a size and takes the
// snapshot. The checks are coarse: they count bright or cyan pixels in a region or compare single
// points with palette colours, so they depend on the sizes set here. The GUI scale and the editor
// look are shared by the three tests.
bool isCyanishOnScreen (juce::Colour c)
{
    // The limit on red keeps white text out of the count, since white passes the other two tests;
    // near-black fails on blue.
    return c.getBlue() > 0x90 && c.getGreen() > 0x70 && c.getRed() < 0x90;
}

// The editor's dark ground under a component that draws none of its own.
struct Backdrop : juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (Palette::nearBlack); }
};

class PresetViewsScreenshots : public presetviewtest::PresetViewFixture
{
protected:
    // As fixture members these are in place before SetUp makes the processor and stay until
    // TearDown has released it.
    guitest::ScopedGuiScale scale { guitest::narrowEditorWidth };
    guitest::ScopedEditorLook look;
};
} // namespace

TEST_F (PresetViewsScreenshots, TheThreeBars)
{
    for (const auto* name : { "Analog Brass", "Deep Sub", "Glass Keys" })
        saveMain (name, 0.5f);
    for (const auto* name : { "Loose", "Tight" })
        saveVariation (name, 0.5f);

    struct Variant { const char* file; bool variation, buttons; PresetManager* manager; };
    const Variant variants[] {
        { "preset-bar-main", false, true, &mainManager() },
        { "preset-bar-variation", true, true, &varManager() },
        { "preset-bar-list-only", true, false, &varManager() },
    };

    for (const auto& v : variants)
    {
        SCOPED_TRACE (v.file);
        Backdrop backdrop;
        PresetComponent bar (*v.manager);
        bar.isVariation = v.variation;
        bar.showButtons = v.buttons;
        backdrop.addAndMakeVisible (bar);
        backdrop.setSize (340, 64);
        // The list takes the upper 22 pixels and the buttons the 22 below, so a bar without
        // buttons is half as high.
        bar.setBounds (10, 10, 320, v.buttons ? 44 : 22);

        const auto image = guitest::snapshot (backdrop);
        guitest::saveScreenshot (image, v.file);

        EXPECT_GT (guitest::countPixels (image, bar.getBounds(), [] (juce::Colour c) { return c.getBrightness() > 0.9f; }), 20)
            << "white text and arrow";
        // The bar's bounds are in backdrop coordinates, as the image is: (10, 10, 320, 44) without
        // its top 22 leaves (10, 32, 320, 22), the button row.
        if (v.buttons)
            EXPECT_GT (guitest::countPixels (image, bar.getBounds().withTrimmedTop (22), isCyanishOnScreen), 20) << "the buttons' cyan text";
        else
            EXPECT_EQ (guitest::countPixels (image, isCyanishOnScreen), 0) << "no button at all";
    }
}

TEST_F (PresetViewsScreenshots, TheBrowserWithFivePresets)
{
    // The names are in alphabetical order, so "Glass Keys" lands in the third row; its rating of 3
    // is what the star check below expects.
    saveMain ("Analog Brass", 0.1f, "Mira", "Brass", 4, "bright stabs");
    saveMain ("Deep Sub", 0.2f, "Jon", "Bass", 5, "mono, long glide");
    saveMain ("Glass Keys", 0.3f, "Mira", "Keys", 3, "bell-like");
    saveMain ("Night Pad", 0.4f, "Ada", "Pad", 2, "slow swell");
    saveMain ("Pluck 2", 0.5f, "Jon", "Pluck", 0, "short");

    PresetsWindow browser (*processor);
    browser.setSize (1000, 600);
    browser.setVisible (true);   // as the editor opens it: the details' text boxes exist only then
    browser.selectPresetByName ("Glass Keys");
    runMessages (30);

    const auto image = guitest::snapshot (browser);
    guitest::saveScreenshot (image, "preset-browser");

    EXPECT_TRUE (guitest::pixelNear (image, 520, 300, Palette::nearBlack, 0));
    // The third row has index 2, so two rows of 22 lie above it; adding 11 below samples its
    // middle.
    const auto highlightedRow = browser.presetTable.getHeaderHeight() + 22 * 2;   // under the header, the third row
    EXPECT_TRUE (guitest::pixelNear (image, 490, highlightedRow + 11, Palette::cyan, 0));
    // The rating of three: the three stars on the left lit, the others dim.
    const auto stars = browser.ratingSlider.getBounds();
    // Points at the centre of each fifth of the slider. With a width of 342 from x = 658, the step
    // is 68 and the first centre 658 + 34 = 692, then 760, 828, 896 and 964.
    const auto step = stars.getWidth() / 5, left = stars.getX() + stars.getWidth() / 10, middle = stars.getCentreY();
    for (int k = 0; k < 5; ++k)
        EXPECT_TRUE (guitest::pixelNear (image, left + k * step, middle,
                                         Palette::nearBlack.overlaidWith (Palette::red.withAlpha ((juce::uint8) (k < 3 ? 0xcc : 0x33))), 4))
            << "star " << k;
    // The details' text in their boxes.
    for (auto* field : { &browser.typeField, &browser.authorField, &browser.notesField })
    {
        // The field gives null while the browser is hidden, so this must stop the test before the
        // editor is used.
        ASSERT_NE (field->getEditor(), nullptr);
        EXPECT_GT (guitest::countPixels (image, field->getEditor()->getBounds(),
                                         [] (juce::Colour c) { return c.getBrightness() > 0.6f; }), 20);
    }
}

TEST_F (PresetViewsScreenshots, TheOverlayWithEachMessage)
{
    const auto folder = PresetFolder::defaultRoot();
    struct Message { const char* file; std::function<void (AlertWindowComponent&)> show; };
    const Message messages[] {
        { "alert-overwrite", [] (AlertWindowComponent& o) { o.showOverwriteQuestion (0); } },
        { "alert-directory", [&] (AlertWindowComponent& o) { o.showDirectoryReport (folder); } },
    };

    for (const auto& m : messages)
    {
        SCOPED_TRACE (m.file);
        // Each message gets a new overlay, so nothing shown for the previous one can add to the
        // pixels counted.
        AlertWindowComponent overlay;
        overlay.setSize (333, 200);
        m.show (overlay);
        const auto image = guitest::snapshot (overlay);
        guitest::saveScreenshot (image, m.file);

        EXPECT_TRUE (guitest::pixelNear (image, 2, 2, Palette::nearBlack, 0));
        EXPECT_GT (guitest::countPixels (image, { 0, 40, 333, 80 }, [] (juce::Colour c) { return c.getBrightness() > 0.9f; }), 50)
            << "two white lines";
        EXPECT_GT (guitest::countPixels (image, { 0, 156, 333, 44 }, isCyanishOnScreen), 20) << "CANCEL and OK";
    }
}

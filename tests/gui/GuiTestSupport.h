#pragma once

// The bench for testing the editor's components headless. A component is
// rendered with createComponentSnapshot and chosen pixels are checked (never
// whole images: text rendering differs between machines). Timers, async
// updates and posted calls run while the message loop is pumped
// (MessageLoop.h). Tests that need a real window (hover, keyboard focus,
// menus) show the component on the test display: scripts/test.sh runs every
// test under Xvfb with a 1600 × 1000 × 24 screen. The display's keyboard
// focus and pointer are shared by every test program ctest runs at once, so a
// test that needs either (an open menu, hover, focus) goes in a suite whose
// name ends in "OnDesktop": ctest runs each of those alone.
//
// Screenshots for a reviewer: a test in a suite whose name ends in
// "Screenshots" carries the ctest label "screenshots" and writes its PNGs with
// saveScreenshot into <build folder>/screenshots/.

#include "MessageLoop.h"
#include "gui/toolkit/BasicLAF.h"
#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/EmbeddedFont.h"
#include "gui/toolkit/GuiScale.h"

#include <gtest/gtest.h>
#include <functional>
#include <vector>

#ifndef QUORVANE_SCREENSHOT_DIR
 #error "The test build names the screenshot folder"
#endif

namespace guitest
{
// The editor's width when it opens, and the narrower one most panel tests lay
// out at (a unit of 5.5, font height 11).
constexpr int defaultEditorWidth = 1173;
constexpr int narrowEditorWidth = 1000;

// Clicks a button as a user does and lets the click arrive.
inline void click (juce::Button& button)
{
    button.triggerClick();
    runMessages();
}

// Sets the four scale globals as the editor's layout would for an editor this
// wide shown at this dpi, and puts the previous values back at the end of the
// scope. Without one, the globals read 0, as before the editor's first layout.
class ScopedGuiScale
{
public:
    explicit ScopedGuiScale (int editorWidth, int dpi = 72)
    {
        setGlobalSizeForEditorWidth (editorWidth);
        displayDpi = dpi;
    }

    ~ScopedGuiScale()
    {
        globalSize = saved[0];
        globalSizeTimes7 = saved[1];
        globalSizeTimes2 = saved[2];
        displayDpi = savedDpi;
    }

private:
    const float saved[3] { globalSize, globalSizeTimes7, globalSizeTimes2 };
    const int savedDpi = displayDpi;

    JUCE_DECLARE_NON_COPYABLE (ScopedGuiScale)
};

// A stand-in for the editor around a component under test: its own scale (as
// an editor this wide lays out) and its own clock, which a test ticks by hand
// (frame.editorClock.tick()) or lets run while pumping the message loop.
class TestEditorFrame : public EditorContext, public juce::Component
{
public:
    explicit TestEditorFrame (int editorWidth = 1000, int dpi = 72)
    {
        editorScale = EditorScale::forWidth (editorWidth, dpi);
    }

    // Puts the component in the frame at its bounds' size.
    void hold (juce::Component& child)
    {
        setSize (juce::jmax (1, child.getRight()), juce::jmax (1, child.getBottom()));
        addAndMakeVisible (child);
    }
};

// Installs a BasicLAF with the embedded typeface as the default look, as the
// editor does, so components render as they do in the editor; takes it down at
// the end of the scope.
class ScopedEditorLook
{
public:
    ScopedEditorLook()
    {
        look.setDefaultSansSerifTypeface (createEmbeddedTypeface());
        juce::LookAndFeel::setDefaultLookAndFeel (&look);
    }

    ~ScopedEditorLook() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    BasicLAF look;

    JUCE_DECLARE_NON_COPYABLE (ScopedEditorLook)
};

// The component rendered with its children at its current size.
inline juce::Image snapshot (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

// The component rendered after setting its size.
inline juce::Image snapshot (juce::Component& component, int width, int height)
{
    component.setSize (width, height);
    return snapshot (component);
}

// What draw paints into a transparent ARGB image of this size (for
// look-and-feel routines and free drawing functions).
inline juce::Image render (int width, int height, const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    draw (g);
    return image;
}

// The same, drawn over an opaque background.
inline juce::Image render (int width, int height, juce::Colour background, const std::function<void (juce::Graphics&)>& draw)
{
    return render (width, height, [&] (juce::Graphics& g)
    {
        g.fillAll (background);
        draw (g);
    });
}

inline juce::String describe (juce::Colour colour)
{
    return "0x" + colour.toDisplayString (true).toLowerCase();
}

// Whether every channel (alpha included) differs by at most tolerance.
inline bool coloursNear (juce::Colour a, juce::Colour b, int tolerance = 8)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

// EXPECT_TRUE (pixelNear (image, x, y, colour)) names the colour found.
inline testing::AssertionResult pixelNear (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance = 8)
{
    const auto found = image.getPixelAt (x, y);

    if (coloursNear (found, expected, tolerance))
        return testing::AssertionSuccess();

    return testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << describe (found)
                                       << ", expected " << describe (expected) << " within " << tolerance;
}

// How many pixels of area match.
inline int countPixels (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& matches)
{
    int count = 0;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += matches (image.getPixelAt (x, y)) ? 1 : 0;

    return count;
}

inline int countPixels (const juce::Image& image, const std::function<bool (juce::Colour)>& matches)
{
    return countPixels (image, image.getBounds(), matches);
}

// How many pixels differ between two images of one size (two renders of one
// component in one process may be compared whole).
inline int countDifferentPixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return a.getWidth() * a.getHeight() + b.getWidth() * b.getHeight();

    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;

    return count;
}

// Writes image as <build folder>/screenshots/<name>.png.
inline void saveScreenshot (const juce::Image& image, const juce::String& name)
{
    const juce::File folder (QUORVANE_SCREENSHOT_DIR);
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile (name + ".png");
    file.deleteFile();

    juce::FileOutputStream stream (file);
    ASSERT_TRUE (stream.openedOk()) << file.getFullPathName();
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, stream)) << file.getFullPathName();
}

// Whether the tests have a display (Xvfb under scripts/test.sh).
inline bool hasDisplay()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

#define GUITEST_REQUIRE_DISPLAY() \
    ASSERT_TRUE (guitest::hasDisplay()) << "this test needs a display: run it under xvfb-run, as scripts/test.sh does"

// Shows a component in a window of its own on the test display for the
// scope, at topLeft, with its current size.
class ScopedDesktopWindow
{
public:
    explicit ScopedDesktopWindow (juce::Component& c, juce::Point<int> topLeft = { 100, 100 }) : component (c)
    {
        component.setTopLeftPosition (topLeft);
        component.addToDesktop (0);
        TestHeldButtons::readTheTestsButtons();
        component.setVisible (true);
        runMessagesUntil ([this] { return component.isShowing(); });
    }

    ~ScopedDesktopWindow() { component.removeFromDesktop(); }

private:
    juce::Component& component;

    JUCE_DECLARE_NON_COPYABLE (ScopedDesktopWindow)
};

// Hands the framework every event the display made for what the test sent it
// so far (the pointer's motion to where a warp put it), before the test's own
// events: the framework sees them in the order a user's display gives them.
void catchUpWithTheDisplay();

// Moves the display's own pointer to a point of the screen: the framework
// reads it back to tell what a mouse is over. Every program on the display
// shares that one pointer, so a test that moves it must run alone: ctest runs
// the tests of suites named ...OnDesktop so, and only those may move it.
inline void movePointerTo (juce::Point<float> screenPoint)
{
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    ASSERT_TRUE (test != nullptr && juce::String (test->test_suite_name()).endsWith ("OnDesktop"))
        << "a test that moves the display's pointer moves it under every test running beside it: "
           "put it in a suite named ...OnDesktop, which runs alone";
    TestHeldButtons::readTheTestsButtons();
    juce::Desktop::getInstance().getMainMouseSource().setScreenPosition (screenPoint);
    catchUpWithTheDisplay();
    // What those events set going runs before the test's own next event, as it
    // would before a user's: a component shown, moved or brought to the front
    // has the framework repeat the pointer's last position once the loop runs,
    // which after a press would be a drag that never moved.
    runMessages (5);
}

// Moves the mouse pointer over a point of a component shown on the display
// and lets the framework see the move, so isMouseOver() and the hover
// handlers react as they do for a user's mouse.
inline void moveMouseTo (juce::Component& component, juce::Point<int> localPoint)
{
    const auto screenPoint = component.localPointToGlobal (localPoint).toFloat();
    movePointerTo (screenPoint);

    if (auto* peer = component.getPeer())
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, peer->globalToLocal (screenPoint),
                                juce::ModifierKeys::currentModifiers, juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    runMessages (10);
}

// The window of the popup menu that is open on the test display, if any.
inline juce::Component* openMenuWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->getName() == "menu")
            return c;
    return nullptr;
}
// A menu's custom entries as the open menu stacks them: each at its ideal
// size, one under the other in column from (x, top); the entries stay owned
// by the menu (take them out of column before it goes). Returns the entries
// in order (empty if one is not an Entry) and the column's content size.
template <typename Entry>
std::vector<Entry*> stackMenuEntries (juce::PopupMenu& menu, juce::Component& column, int x, int top,
                                      juce::Rectangle<int>& content)
{
    std::vector<Entry*> entries;
    int y = top, width = 0;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        auto* entry = dynamic_cast<Entry*> (it.getItem().customComponent.get());
        if (entry == nullptr)
            return {};
        int w = 0, h = 0;
        entry->getIdealSize (w, h);
        entry->setBounds (x, y, w, h);
        column.addAndMakeVisible (entry);
        entries.push_back (entry);
        y += h;
        width = w;
    }
    content = { x, top, width, y - top };
    return entries;
}

} // namespace guitest

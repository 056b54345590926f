#pragma once

// A click (or a turn of the mouse wheel) where a musician clicks in the
// plug-in's editor, sent through the display as the window system sends it,
// and a pixel read back from the display (the editor lives in the bundle's
// own copy of the framework, behind its own window).

#include "HostTestSupport.h"

#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace hosttest
{
// A press and a release of a button at a point of the host's view given as
// shares of its width and height, sent to the innermost window there inside
// the host's own window (the plug-in's editor), so a window of another
// program stacked above it on the same display never takes it. Buttons 4
// and 5 are the mouse wheel's turns up and down.
inline void pressAt (const juce::Component& view, float x, float y, unsigned int which, int settleMs)
{
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    const auto root = DefaultRootWindow (display);
    const auto at = view.getScreenPosition() + juce::Point<int> ((int) (x * (float) view.getWidth()),
                                                                 (int) (y * (float) view.getHeight()));

    auto target = (Window) view.getTopLevelComponent()->getWindowHandle();
    int localX = 0, localY = 0;
    for (Window child = target; child != None;)
    {
        target = child;
        XTranslateCoordinates (display, root, target, at.x, at.y, &localX, &localY, &child);
    }

    const unsigned int heldMask = which == Button1 ? Button1Mask : which == Button4 ? Button4Mask : Button5Mask;
    for (const bool press : { true, false })
    {
        XEvent event {};
        auto& button = event.xbutton;
        button.type = press ? ButtonPress : ButtonRelease;
        button.display = display;
        button.window = target;
        button.root = root;
        button.time = CurrentTime;
        button.x = localX;
        button.y = localY;
        button.x_root = at.x;
        button.y_root = at.y;
        button.state = press ? 0 : heldMask;
        button.button = which;
        button.same_screen = True;
        XSendEvent (display, target, True, press ? ButtonPressMask : ButtonReleaseMask, &event);
        XFlush (display);
        dispatchFor (settleMs);
    }
    XCloseDisplay (display);
    dispatchFor (settleMs);
}

inline void clickAt (const juce::Component& view, float x, float y)
{
    pressAt (view, x, y, Button1, 30);
}

// One turn of the mouse wheel over the point, up or down.
inline void turnWheelAt (const juce::Component& view, float x, float y, bool up)
{
    pressAt (view, x, y, up ? Button4 : Button5, 1);
}

// The pixels the display shows in an area of the view (in the view's own
// pixels), row by row; empty when the display cannot be read.
inline std::vector<unsigned long> pixelsIn (const juce::Component& view, juce::Rectangle<int> area)
{
    std::vector<unsigned long> pixels;
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return pixels;
    const auto at = view.getScreenPosition() + area.getPosition();
    if (auto* image = XGetImage (display, DefaultRootWindow (display), at.x, at.y, (unsigned int) area.getWidth(),
                                 (unsigned int) area.getHeight(), AllPlanes, ZPixmap))
    {
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
                pixels.push_back (XGetPixel (image, x, y));
        XDestroyImage (image);
    }
    XCloseDisplay (display);
    return pixels;
}

// On a 1600 x 1000 display the editor opens at 1173 x 696; "PATCHES" (the
// main preset bar's) opens the browser over the editor's left side. Returns
// once the display shows the browser's first rows where the editor was: a
// loaded machine may hold the editor's message thread long enough that a
// click sent sooner would reach the list before its rows are laid out.
inline void openBrowser (const juce::Component& view)
{
    ASSERT_TRUE (dispatchUntil ([&] { return view.getWidth() == 1173 && view.getHeight() == 696; }));
    dispatchFor (200);
    const juce::Rectangle<int> firstRows (40, 60, 300, 60);
    const auto before = pixelsIn (view, firstRows);
    ASSERT_FALSE (before.empty()) << "the display cannot be read";
    clickAt (view, 1108.0f / 1173.0f, 398.0f / 696.0f);
    ASSERT_TRUE (dispatchUntil ([&] { return pixelsIn (view, firstRows) != before; })) << "the browser never showed";
    dispatchFor (200);
}

// Whether the view's pixel at shares of its width and height is mostly the
// palette's cyan (the frame of a selected tab).
inline bool looksCyanAt (const juce::Component& view, float x, float y)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    const auto at = view.getScreenPosition() + juce::Point<int> ((int) (x * (float) view.getWidth()),
                                                                 (int) (y * (float) view.getHeight()));
    auto* image = XGetImage (display, DefaultRootWindow (display), at.x, at.y, 1, 1, AllPlanes, ZPixmap);
    const auto pixel = image != nullptr ? XGetPixel (image, 0, 0) : 0ul;
    if (image != nullptr)
        XDestroyImage (image);
    XCloseDisplay (display);
    const auto red = (pixel >> 16) & 0xff, green = (pixel >> 8) & 0xff, blue = pixel & 0xff;
    return green > red + 25 && blue > red + 25;
}
} // namespace hosttest

#include "gui/GuiTestSupport.h"
#include "gui/toolkit/PopupMenuHelper.h"

#include <gtest/gtest.h>
#include <optional>

namespace
{
juce::PopupMenu waveMenu()
{
    juce::PopupMenu menu;
    menu.addItem (1, "Sine");
    menu.addItem (2, "Saw");
    return menu;
}

// The open menu's window, as the framework puts it on the desktop.
juce::Component* openMenuWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->getName() == "menu")
            return c;
    return nullptr;
}

// Picks the menu's nth item with the keyboard, as a user can.
void chooseItem (int n)
{
    auto* window = openMenuWindow();
    ASSERT_NE (window, nullptr);
    for (int i = 0; i < n; ++i)
        window->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    window->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
}
} // namespace

TEST (PopupMenuHelperOnDesktop, ShowsTheMenuWithoutWaitingAndReportsTheChoiceLater)
{
    GUITEST_REQUIRE_DISPLAY();
    juce::TextButton button ("WAVE");
    button.setSize (80, 24);
    guitest::ScopedDesktopWindow window (button);

    std::optional<int> result;
    showPopupMenu (waveMenu(), button, [&result] (int id) { result = id; });

    EXPECT_FALSE (result.has_value()) << "the call returns before a choice";
    EXPECT_TRUE (button.hasKeyboardFocus (false)) << "the framework keeps a menu open only while we have the focus";
    ASSERT_TRUE (runMessagesUntil ([] { return openMenuWindow() != nullptr; })) << "the menu opens";
    runMessages (100);
    ASSERT_NE (openMenuWindow(), nullptr) << "still open";

    chooseItem (2);
    ASSERT_TRUE (runMessagesUntil ([&result] { return result.has_value(); }));
    EXPECT_EQ (*result, 2);
}

TEST (PopupMenuHelperOnDesktop, AChoiceMadeAfterTheTargetWasDeletedReportsNothing)
{
    GUITEST_REQUIRE_DISPLAY();
    auto button = std::make_unique<juce::TextButton> ("WAVE");
    button->setSize (80, 24);
    std::optional<int> result;
    {
        guitest::ScopedDesktopWindow window (*button);
        showPopupMenu (waveMenu(), *button, [&result] (int id) { result = id; });
        ASSERT_TRUE (runMessagesUntil ([] { return openMenuWindow() != nullptr; })) << "the menu opens";
    }
    button.reset();

    // The framework may already have closed the menu on its own; a choice in a
    // menu still open must report nothing either way.
    if (openMenuWindow() != nullptr)
        chooseItem (2);
    ASSERT_TRUE (runMessagesUntil ([&result] { return result.has_value(); }));
    EXPECT_EQ (*result, 0);
}

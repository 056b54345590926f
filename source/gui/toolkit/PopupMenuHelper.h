#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

// Shows every menu of the editor. Menus never run a modal loop: inside a
// plug-in a loop of our own within the host's event handling stalls or
// deadlocks hosts. The menu opens by target, which is made focusable and takes
// the keyboard focus first (the framework dismisses a click on a menu while no
// component of ours has it). onResult gets the chosen item's ID, or 0 when the
// menu was dismissed or target was deleted before the choice, on the message
// thread.
void showPopupMenu (juce::PopupMenu menu, juce::Component& target, std::function<void (int)> onResult);

/*
 * Gives the target keyboard focus, then opens the menu without blocking; the choice arrives later
 * through onResult.
 */
#include "gui/toolkit/PopupMenuHelper.h"

void showPopupMenu (juce::PopupMenu menu, juce::Component& target, std::function<void (int)> onResult)
{
    if (! target.getWantsKeyboardFocus())
        target.setWantsKeyboardFocus (true);

    target.grabKeyboardFocus();
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (target).withDeletionCheck (target),
                        std::move (onResult));
}

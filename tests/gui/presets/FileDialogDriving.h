#pragma once

// Driving the framework's file dialog on the test display as a user does:
// the click that opens it, its list once read, a click on a row or a button
// of it or of a box it opened, through the window.

#include "../editor/EditorTestSupport.h"

#include <gtest/gtest.h>
#include <functional>

namespace dialogtest
{
// The first component of that type inside parent (depth first) for which
// matches holds (any, when empty).
template <typename Type>
Type* find (juce::Component& parent, const std::function<bool (Type&)>& matches = {})
{
    for (auto* child : parent.getChildren())
    {
        if (auto* c = dynamic_cast<Type*> (child); c != nullptr && (matches == nullptr || matches (*c)))
            return c;
        if (auto* inner = find<Type> (*child, matches))
            return inner;
    }
    return nullptr;
}

// The dialog a click opened: the framework's, the modal window on top.
inline juce::FileChooserDialogBox* openedBy (juce::Button& button)
{
    guitest::click (button);
    juce::FileChooserDialogBox* box = nullptr;
    runMessagesUntil ([&]
    {
        box = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent());
        return box != nullptr && box->isShowing();
    });
    return box;
}

// How many rows the list box itself holds: it learns of the files its
// folder's reading found from a message that comes after them.
inline int rowsShown (juce::FileListComponent& list)
{
    int rows = 0;
    while (list.getRowContainingPosition (1, list.getRowPosition (rows, true).getCentreY()) == rows)
        ++rows;
    return rows;
}

// The names the dialog lists once it has read its folder and its rows show
// them, so a click means the row of that name. The framework's thread says
// it is done before it tells the list, and a busy machine may hold it between
// the two for long; a change of folder told before that and not yet handed
// to the list would still clear a selection made meanwhile.
inline juce::StringArray listed (juce::FileListComponent& list)
{
    auto& contents = list.directoryContentsList;
    runMessagesUntil ([&]
    {
        contents.dispatchPendingMessages();
        return ! contents.isStillLoading() && rowsShown (list) == contents.getNumFiles();
    });
    juce::StringArray names;
    for (int i = 0; i < contents.getNumFiles(); ++i)
        names.add (contents.getFile (i).getFileName());
    return names;
}

// The middle of the row of that name.
inline juce::Point<int> rowCentre (juce::FileListComponent& list, const juce::String& fileName)
{
    auto& contents = list.directoryContentsList;
    for (int i = 0; i < contents.getNumFiles(); ++i)
        if (contents.getFile (i).getFileName() == fileName)
            return list.getRowPosition (i, true).getCentre();
    ADD_FAILURE() << fileName << " is not listed";
    return {};
}

// A user's click on the row of that name (at a time of the test's choosing
// where it must not make a double-click with the one before).
inline void clickRow (juce::FileListComponent& list, const juce::String& fileName,
                      juce::int64 time = juce::Time::currentTimeMillis())
{
    const auto at = rowCentre (list, fileName);
    editortest::sendMouse (list, at, juce::ModifierKeys::leftButtonModifier, time);
    editortest::sendMouse (list, at, {}, time + 30);
}

// A user's double-click on the row of that name.
inline void doubleClick (juce::FileListComponent& list, const juce::String& fileName)
{
    const auto time = juce::Time::currentTimeMillis();
    clickRow (list, fileName, time);
    clickRow (list, fileName, time + 100);
}

// A user's click on a button of the dialog or of one of its boxes.
inline void press (juce::Component& parent, const juce::String& text)
{
    auto* button = find<juce::TextButton> (parent, [&] (juce::TextButton& b) { return b.getButtonText() == text; });
    ASSERT_NE (button, nullptr) << text;
    // A typed text reaches the dialog asynchronously.
    ASSERT_TRUE (runMessagesUntil ([button] { return button->isShowing() && button->isEnabled(); })) << text;
    editortest::sendMouse (*button, { 5, 5 }, juce::ModifierKeys::leftButtonModifier);
    editortest::sendMouse (*button, { 5, 5 }, {});
}

// A user's click on the row of that name, then on the dialog's action button.
inline void choose (juce::FileChooserDialogBox& box, juce::FileListComponent& list, const juce::String& fileName,
                    const juce::String& action)
{
    clickRow (list, fileName);
    press (box, action);
}

// The framework's box shown on the display (New Folder, its error), if any.
inline juce::AlertWindow* shownAlert()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)); alert != nullptr && alert->isShowing())
            return alert;
    return nullptr;
}
} // namespace dialogtest

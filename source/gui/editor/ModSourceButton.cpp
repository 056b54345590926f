/*
 * Tells a click from a modulation drag with two flags: a press arms the button, the first drag
 * event while armed starts one drag-and-drop operation, and the release runs the click callback
 * and clears both.
 */
#include "gui/editor/ModSourceButton.h"

ModSourceButton::ModSourceButton (const juce::String& name, const juce::String& buttonText, const juce::String& sourceIdToUse)
    : juce::TextButton (name, buttonText)
{
    sourceId = sourceIdToUse;
    setButtonText (buttonText);
    setTitle (sourceIdToUse);
}

ModSourceButton::~ModSourceButton() = default;

void ModSourceButton::mouseDown (const juce::MouseEvent&)
{
    // The framework button's press handling is left out on purpose: the
    // release (or the drop back on this button) is the click.
    isPressed = true;
    isDragging = false;
}

void ModSourceButton::mouseDrag (const juce::MouseEvent& e)
{
    if (! isPressed || isDragging)
        return;

    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
    // Without a container isDragging stays false, so the next movement of the same press tries
    // again.
    if (container == nullptr)
        return;

    const auto image = createComponentSnapshot (getLocalBounds(), true, 1.0f).convertedToFormat (juce::Image::ARGB);
    container->startDragging (juce::var (sourceId), this, juce::ScaledImage (image, 1.0), false);

    isDragging = true;
    dragStartPosition = getTopLevelComponent()->getLocalPoint (this, e.getPosition());
    repaint();

    if (dragStartCallback)
        dragStartCallback (dragStartPosition);
}

void ModSourceButton::mouseUp (const juce::MouseEvent& e)
{
    // isDragging is not tested, so a drag let go over the button also counts as a click; a release
    // outside its bounds does not.
    if (isPressed && getLocalBounds().contains (e.getPosition()) && clickCallback)
        clickCallback();

    isDragging = false;
    repaint();
    isPressed = false;
}

void ModSourceButton::resized()
{
    repaint();
}

void ModSourceButton::triggerClick()
{
    if (clickCallback)
        clickCallback();
}

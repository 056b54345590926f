/*
 * Lets a label act as a drag source: the first drag event takes a snapshot of the label and starts
 * a drag that carries sourceId as its description.
 */
#include "gui/panels/matrix/ModSourceLabel.h"

ModSourceLabel::ModSourceLabel (const juce::String& name, const juce::String& labelText,
                                const juce::String& sourceIdToUse)
    : juce::Label (name, labelText)
{
    sourceId = sourceIdToUse;
    setTitle (sourceIdToUse);
}

ModSourceLabel::~ModSourceLabel() = default;

void ModSourceLabel::mouseDrag (const juce::MouseEvent&)
{
    // Outside a drag container nothing happens, and onMouseDragged is not called either.
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
    if (container == nullptr)
        return;

    if (! container->isDragAndDropActive())
    {
        const auto image = createComponentSnapshot (getLocalBounds(), true, 1.0f).convertedToFormat (juce::Image::ARGB);
        container->startDragging (juce::var (sourceId), this, juce::ScaledImage (image, 1.0), false);
    }

    if (onMouseDragged)
        onMouseDragged ({ 0, 0 });
}

/*
 * Accepts every drag and acts only on the drop, passing the source's title and this target's ID to
 * the callback.
 */
#include "gui/toolkit/ModDestinationComponent.h"

ModDestinationComponent::~ModDestinationComponent() = default;

bool ModDestinationComponent::isInterestedInDragSource (const SourceDetails&) { return true; }
void ModDestinationComponent::itemDragEnter (const SourceDetails&) {}
void ModDestinationComponent::itemDragMove (const SourceDetails&) {}
void ModDestinationComponent::itemDragExit (const SourceDetails&) {}

void ModDestinationComponent::itemDropped (const SourceDetails& details)
{
    // The drag holds its source weakly, so this is null once that component has been deleted.
    auto* source = details.sourceComponent.get();
    if (source == nullptr || ! onItemDropped)
        return;

    onItemDropped (source->getTitle(), destinationId);
}

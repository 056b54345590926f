/*
 * Accepts every drag source and leaves the hover and drop callbacks empty, so a subclass overrides
 * just what it needs.
 */
#include "gui/toolkit/QuorDropTarget.h"

QuorDropTarget::~QuorDropTarget() = default;

bool QuorDropTarget::isInterestedInDragSource (const SourceDetails&) { return true; }
void QuorDropTarget::itemDragEnter (const SourceDetails&) {}
void QuorDropTarget::itemDragMove (const SourceDetails&) {}
void QuorDropTarget::itemDragExit (const SourceDetails&) {}
void QuorDropTarget::itemDropped (const SourceDetails&) {}

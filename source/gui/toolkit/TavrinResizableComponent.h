#pragma once

// Marks the panels and sections that lay themselves out in the editor's size
// unit. It holds nothing: each reads the unit of its own editor
// (EditorContext::scaleOf).
class TavrinResizableComponent
{
};

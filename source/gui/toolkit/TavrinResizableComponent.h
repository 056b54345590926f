#pragma once

// Marks the panels and sections that lay themselves out in the editor's size
// unit (GuiScale.h). It holds nothing: the unit is read from the globals.
class TavrinResizableComponent
{
};

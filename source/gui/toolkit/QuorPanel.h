#pragma once

#include "gui/toolkit/QuorDropTarget.h"

// The base of the editor's large panels (filters, matrix, oscillator macros,
// oscillators); each draws and lays out itself.
class QuorPanel : public QuorDropTarget
{
public:
    ~QuorPanel() override;
};

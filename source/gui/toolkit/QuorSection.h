#pragma once

#include "gui/toolkit/QuorDropTarget.h"

// The base of the editor's four main sections; each draws and lays out itself.
class QuorSection : public QuorDropTarget
{
public:
    ~QuorSection() override;
};

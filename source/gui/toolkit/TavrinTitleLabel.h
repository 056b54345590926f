#pragma once

#include "gui/toolkit/TavrinLabel.h"

// The title label of a panel.
class TavrinTitleLabel : public TavrinLabel
{
public:
    using TavrinLabel::TavrinLabel;
};

#pragma once

#include "gui/panels/voicevariance/IconButton.h"

// The clear button above a column of the voice-variance window: a prohibited sign.
class ClearButton : public IconButton
{
public:
    ClearButton();
    ~ClearButton() override;
};

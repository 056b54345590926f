#pragma once

#include "gui/panels/voicevariance/IconButton.h"

// The randomise button above a column of the voice-variance window: a renew sign.
class RandomButton : public IconButton
{
public:
    RandomButton();
    ~RandomButton() override;
};

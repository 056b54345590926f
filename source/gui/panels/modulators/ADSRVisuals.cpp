#include "gui/panels/modulators/ADSRVisuals.h"

ADSRVisuals::ADSRVisuals() = default;
ADSRVisuals::~ADSRVisuals() = default;

void ADSRVisuals::setShape (int s)
{
    shape = s;
}

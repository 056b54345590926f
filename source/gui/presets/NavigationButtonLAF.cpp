/*
 * Defines the look's destructor out of line, and nothing else.
 */
#include "gui/presets/NavigationButtonLAF.h"

NavigationButtonLAF::~NavigationButtonLAF() = default;

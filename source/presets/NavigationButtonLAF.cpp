/*
 * Defines the defaulted destructor out of line, in this one place.
 */
#include "presets/NavigationButtonLAF.h"

NavigationButtonLAF::~NavigationButtonLAF() = default;

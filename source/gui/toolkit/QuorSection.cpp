/*
 * Defines the section base's destructor, which has nothing of its own to release.
 */
#include "gui/toolkit/QuorSection.h"

QuorSection::~QuorSection() = default;

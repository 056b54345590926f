/*
 * Defines the panel base's destructor, which has nothing of its own to release.
 */
#include "gui/toolkit/QuorPanel.h"

QuorPanel::~QuorPanel() = default;

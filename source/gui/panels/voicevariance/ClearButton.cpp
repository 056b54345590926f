/*
 * Hands the embedded clear icon's data and size to IconButton.
 */
#include "gui/panels/voicevariance/ClearButton.h"

#include "BinaryData.h"

ClearButton::ClearButton() : IconButton (BinaryData::ClearIcon_svg, (size_t) BinaryData::ClearIcon_svgSize) {}

ClearButton::~ClearButton() = default;

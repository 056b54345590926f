/*
 * Hands the embedded random icon's data and size to IconButton.
 */
#include "gui/panels/voicevariance/RandomButton.h"

#include "BinaryData.h"

RandomButton::RandomButton() : IconButton (BinaryData::RandomIcon_svg, (size_t) BinaryData::RandomIcon_svgSize) {}

RandomButton::~RandomButton() = default;

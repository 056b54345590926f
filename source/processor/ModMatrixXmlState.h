#pragma once

#include "parameters/MatrixConnection.h"
#include "presets/PresetFormat.h"

#include <juce_core/juce_core.h>
#include <functional>

// The processor's description of its modulation matrix as it was last saved,
// restored or edited: one ConnectionInfo per connection. The state save and
// restore refill it from a "ModMatrix" element; matrix editing rebuilds it from
// the live connections after every added row. Its loadedCallback, installed by
// the processor, copies the live connections into the main preset manager's
// copy (live to stored, never the reverse). Used under the matrix mutex.
class ModMatrixXmlState
{
public:
    // Empties the list (releasing its storage) and appends one entry per
    // "Connection" child, read as the main preset manager reads them (tag in
    // any case; amplitude 1, second source "NONE" and parent id 0 when
    // missing; a connection whose amplitude is not a finite number is left
    // out). Then calls loadedCallback.
    void loadFromXml (const juce::XmlElement& matrixElement);

    // The list follows the live connections, one entry per connection.
    void setFromConnections (const MatrixConnectionArray& liveConnections);

    std::function<void()> loadedCallback;
    juce::Array<ConnectionInfo> connectionInfos;
};

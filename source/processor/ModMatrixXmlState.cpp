/*
 * Refills one list of connection descriptions, either from XML or from the live connections.
 */
#include "processor/ModMatrixXmlState.h"

void ModMatrixXmlState::loadFromXml (const juce::XmlElement& matrixElement)
{
    connectionInfos.clearQuick();
    connectionInfos.minimiseStorageOverheads();
    for (auto& info : PresetFormat::readConnections (matrixElement))
        connectionInfos.add (std::move (info));

    // Called last, so the callback finds the list already refilled; setFromConnections does not
    // call it.
    if (loadedCallback)
        loadedCallback();
}

void ModMatrixXmlState::setFromConnections (const MatrixConnectionArray& liveConnections)
{
    connectionInfos.clearQuick();
    for (const auto& connection : liveConnections)
        connectionInfos.add (ConnectionInfo::fromConnection (connection));
}

#include "processor/ModMatrixXmlState.h"

#include <cmath>

void ModMatrixXmlState::loadFromXml (const juce::XmlElement& matrixElement)
{
    connectionInfos.clearQuick();
    connectionInfos.minimiseStorageOverheads();

    for (auto* child : matrixElement.getChildIterator())
    {
        if (! child->getTagName().equalsIgnoreCase (PresetFormat::connectionTag))
            continue;

        const auto amplitude = (float) child->getDoubleAttribute ("amplitude", 0.0);
        if (! std::isfinite (amplitude))
            continue;

        connectionInfos.add ({ child->getStringAttribute ("sourceID"),
                               child->getStringAttribute ("destinationID"),
                               child->getStringAttribute ("secondarySourceID"),
                               amplitude,
                               child->getStringAttribute ("isChild").getIntValue() == 1,
                               child->getStringAttribute ("parentId").getIntValue() });
    }

    if (loadedCallback)
        loadedCallback();
}

void ModMatrixXmlState::setFromConnections (const MatrixConnectionArray& liveConnections)
{
    connectionInfos.clearQuick();
    for (const auto& connection : liveConnections)
        connectionInfos.add (ConnectionInfo::fromConnection (connection));
}

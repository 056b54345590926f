#include "processor/ModulationDisplay.h"

#include "parameters/AudioParameterConnectableValue.h"

#include <cmath>
#include <map>
#include <unordered_map>
#include <vector>

namespace ModulationDisplay
{
void refresh (const MatrixConnectionArray& connections, juce::AudioProcessorValueTreeState& parameters,
              std::bitset<9> restingVoices)
{
    const auto rests = [&restingVoices] (const ConnectableValue& value)
    {
        const int voice = value.voiceNumber;
        return voice >= 1 && voice < (int) restingVoices.size() && restingVoices.test ((size_t) voice);
    };

    std::map<juce::String, float> sums;

    // Every connection by its row id, in array order: one walk instead of one
    // per row, so a big matrix does not hold the matrix mutex (which the audio
    // thread then finds taken) for a time that grows with the square of it.
    std::unordered_map<int, std::vector<const MatrixConnection*>> connectionsOfRow;
    for (const auto& connection : connections)
        connectionsOfRow[connection.parentId].push_back (&connection);

    for (const auto& row : connections)
    {
        if (row.isChild || row.parentId < 0)
            continue;

        for (const auto* member : connectionsOfRow[row.parentId])
        {
            const auto& connection = *member;
            const auto destination = connection.destination.lock();
            if (destination == nullptr)
                continue;

            bool counts = false;
            if (row.sourceIsSlop)
                counts = ! destination->isVoiceValue || destination->voiceNumber == 1;
            else if (const auto source = connection.source.lock())
                counts = source->isLatestVoiceValue && ! rests (*source);

            auto& sum = sums[destination->id];
            if (counts)
                sum += destination->peekFinalValue();
        }
    }

    for (const auto& [id, sum] : sums)
        if (auto* parameter = dynamic_cast<AudioParameterConnectableValue*> (parameters.getParameter (id)))
            parameter->getConnectableValue()->setDisplayValue (std::isnan (sum) ? 0.0f : sum);
}
} // namespace ModulationDisplay

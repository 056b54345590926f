#pragma once

#include "parameters/MatrixConnection.h"
#include <array>
#include <memory>
#include <mutex>
#include <thread>

// Plain shared values standing in for the processor's values and eight voices'
// own copies, and rows built the way matrix editing builds them: one connection
// for a global row, a disabled parent plus one child per voice for a per-voice row.
namespace matrixtest
{
inline std::shared_ptr<ConnectableValue> makeValue (const juce::String& id, float base = 0.0f,
                                                    juce::NormalisableRange<float> range = { 0.0f, 1.0f })
{
    auto value = std::make_shared<ConnectableValue> (id, 1.0f);
    value->setRange (range);
    value->setBaseValue (base);
    return value;
}

// Whether some other thread holds the matrix mutex right now: a probe thread
// tries to take it.
inline bool heldElsewhere (std::recursive_mutex& mutex)
{
    bool acquired = false;
    std::thread probe ([&] {
        acquired = mutex.try_lock();
        if (acquired)
            mutex.unlock();
    });
    probe.join();
    return ! acquired;
}

constexpr int numVoices = 8;

// One modulation source or destination: the processor's value and each voice's.
struct VoiceValues
{
    VoiceValues (const juce::String& id, float base = 0.0f, juce::NormalisableRange<float> range = { 0.0f, 1.0f })
        : processor (makeValue (id, base, range))
    {
        for (int voice = 0; voice < numVoices; ++voice)
        {
            perVoice[(size_t) voice] = makeValue (id, base, range);
            perVoice[(size_t) voice]->isVoiceValue = true;
            perVoice[(size_t) voice]->voiceNumber = voice + 1;
        }
    }

    std::shared_ptr<ConnectableValue> processor;
    std::array<std::shared_ptr<ConnectableValue>, numVoices> perVoice;
};

inline void addGlobalRow (MatrixConnectionArray& connections, int rowId,
                          const std::shared_ptr<ConnectableValue>& source,
                          const std::shared_ptr<ConnectableValue>& destination,
                          const std::shared_ptr<ConnectableValue>& secondary, float amount)
{
    connections.add ({ source, destination, false, false, amount, false, rowId, secondary });
}

inline void addPerVoiceRow (MatrixConnectionArray& connections, int rowId, const VoiceValues& source,
                            const VoiceValues& destination,
                            const std::shared_ptr<ConnectableValue>& secondary, float amount)
{
    connections.add ({ source.processor, destination.processor, true, false, amount, true, rowId, secondary });
    for (size_t voice = 0; voice < numVoices; ++voice)
    {
        connections.add ({ source.perVoice[voice], destination.perVoice[voice], true, true, amount, false, rowId, secondary });
        connections.getReference (connections.size() - 1).voiceInSet = (int) voice;
    }
}
} // namespace matrixtest

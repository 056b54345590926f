// Host automation as a DAW plays it back: changes to every one of our
// parameters arrive on the audio thread with the blocks while notes play.
#include "HostTestSupport.h"

#include <deque>
#include <random>

using namespace hosttest;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int changesPerBlock = 24;
constexpr int randomRounds = 6;
} // namespace

TEST (AutomationHost, EveryParameterDrivenToItsEndsAndAtRandomWhileNotesPlay)
{
    auto plugin = HostedPlugin::create (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (sampleRate, blockSize);
    const auto& parameters = plugin->getParameters();

    std::mt19937 random (23);
    std::uniform_real_distribution<float> anyValue (0.0f, 1.0f);
    std::uniform_int_distribution<int> anyNote (24, 108), anyVelocity (1, 127), anyPosition (0, blockSize - 1);
    std::deque<int> held;

    // Rounds over all our parameters in turn on the audio thread, a few
    // changes with every block while notes come and go.
    const auto automate = [&] (int numRounds, const std::function<float()>& nextValue)
    {
        float loudest = 0.0f;
        onAudioThread ([&]
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            juce::String firstFault;
            for (int next = 0; next < numRounds * ourParameterCount;)
            {
                for (int change = 0; change < changesPerBlock; ++change, ++next)
                    parameters[next % ourParameterCount]->setValue (nextValue());

                midi.clear();
                const int note = anyNote (random);
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) anyVelocity (random)), anyPosition (random));
                held.push_back (note);
                if (held.size() > 6)
                {
                    midi.addEvent (juce::MidiMessage::noteOff (1, held.front()), anyPosition (random));
                    held.pop_front();
                }

                buffer.clear();
                plugin->processBlock (buffer, midi);
                if (firstFault.isEmpty())
                    firstFault = firstBadSample (buffer);
                loudest = std::max (loudest, buffer.getMagnitude (0, blockSize));
            }
            EXPECT_EQ (firstFault, "");
        });
        return loudest;
    };

    // Every parameter to its lowest value, then to its highest; after each
    // round the host prepares again (as when its buffer size changes), so the
    // engine takes every setting at that end at once. Then random values with
    // the ends among them.
    for (const float end : { 0.0f, 1.0f })
    {
        SCOPED_TRACE (end);
        automate (1, [end] { return end; });
        prepareAgain (*plugin, sampleRate, blockSize);
        automate (1, [end] { return end; });
    }
    const float loudest = automate (randomRounds, [&]
    {
        return random() % 8 == 0 ? (float) (random() % 2) : anyValue (random);
    });
    EXPECT_GT (loudest, 0.01f);
}

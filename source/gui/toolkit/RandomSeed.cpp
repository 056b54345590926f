/*
 * Draws a 32-bit seed from the device it is given, or from JUCE's generator when the device throws
 * a std::exception.
 */
#include "gui/toolkit/RandomSeed.h"

#include <juce_core/juce_core.h>
#include <random>

std::uint32_t randomSeedFrom (const std::function<std::uint32_t()>& device)
{
    try
    {
        return device();
    }
    catch (const std::exception&)
    {
        return (std::uint32_t) juce::Random().nextInt();
    }
}

std::uint32_t randomSeed()
{
    return randomSeedFrom ([] { return (std::uint32_t) std::random_device()(); });
}

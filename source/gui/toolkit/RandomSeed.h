#pragma once

#include <cstdint>
#include <functional>

// A seed for the random generators of the interface (noise icons, voice
// variance draws). The system's random device can throw where it has no
// entropy source; the framework's time-seeded generator stands in then.
std::uint32_t randomSeed();

// The same, with the device given: what randomSeed does with std::random_device.
std::uint32_t randomSeedFrom (const std::function<std::uint32_t()>& device);

#pragma once

// Fingerprints of rendered audio for the reference-render tests: a fixed,
// seeded scenario is rendered and every sample's bit pattern goes into a
// 64-bit FNV-1a hash, which the test compares with the hash the same scenario
// gave when its reference was recorded. Any change to a single bit of a single
// sample (a reordered sum, a different maths function) changes the hash, so
// work done to make the engine cheaper can prove that it left the sound alone.
// When the sound is changed on purpose, the failing test prints the new hash
// to record in its table. A compiler setting that changes floating-point
// results (fast-math, fused multiply-adds) changes the hashes as well, and
// rightly fails these tests.

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace golden
{
// The recorded hashes come from x86-64 Linux with the GNU C library, whose
// maths functions (sin, exp, tanh ...) other libraries need not match to the
// last bit; elsewhere the fingerprints are not compared.
#if defined(__x86_64__) && defined(__linux__) && defined(__GLIBC__)
inline constexpr bool referencePlatform = true;
#else
inline constexpr bool referencePlatform = false;
#endif

class Fingerprint
{
public:
    void add (float sample) noexcept
    {
        std::uint32_t bits = 0;
        std::memcpy (&bits, &sample, sizeof (bits));
        addBytes (bits, sizeof (bits));
    }

    void add (double sample) noexcept
    {
        std::uint64_t bits = 0;
        std::memcpy (&bits, &sample, sizeof (bits));
        addBytes (bits, sizeof (bits));
    }

    // Channel by channel, sample by sample.
    void add (const juce::AudioBuffer<float>& buffer) noexcept
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                add (buffer.getSample (c, i));
    }

    std::string hex() const
    {
        return "0x" + juce::String::toHexString ((juce::int64) hash).paddedLeft ('0', 16).toStdString();
    }

private:
    void addBytes (std::uint64_t bits, size_t numBytes) noexcept
    {
        for (size_t byte = 0; byte < numBytes; ++byte)
        {
            hash ^= (bits >> (8 * byte)) & 0xffu;
            hash *= 0x100000001b3ull;
        }
    }

    std::uint64_t hash = 0xcbf29ce484222325ull;
};
// With QUORVANE_REFERENCE_DUMP set to a folder, a reference test also writes
// what it rendered there as raw 32-bit floats, channel after channel, so that
// two builds' renders can be compared sample by sample (how far a change that
// alters the arithmetic moved them, relative to their peak).
inline void dumpIfAsked (const std::string& name, const juce::AudioBuffer<float>& buffer)
{
    const auto* folder = std::getenv ("QUORVANE_REFERENCE_DUMP");
    if (folder == nullptr || *folder == 0)
        return;

    auto safeName = juce::File::createLegalFileName (juce::String (name));
    juce::FileOutputStream stream (juce::File (juce::String (folder)).getChildFile (safeName + ".f32"));
    if (! stream.openedOk())
        return;
    stream.setPosition (0);
    stream.truncate();
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        stream.write (buffer.getReadPointer (c), sizeof (float) * (size_t) buffer.getNumSamples());
}
} // namespace golden

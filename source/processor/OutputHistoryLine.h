#pragma once

#include <cstddef>
#include <vector>

// A history of one output channel for the declick: a ring of 50,000 samples
// with a write position and a read point that trails it by a smoothed offset
// of about half the ring, moved a little by a slow modulation. The output stage
// owns one per channel; it stores every rendered sample at the write position
// and reads the history while it fades a voice rebuild out. Preparation empties
// the ring and steps the line once; nothing else steps it, so every block is
// stored into the same slot and the fade-out reads slots that hold zeros: the
// fade-out writes silence. Audio thread, apart from prepare (no block running).
class OutputHistoryLine
{
public:
    static constexpr int length = 50000;
    static constexpr float centreOffset = 25000.0f;
    static constexpr double nominalSampleRate = 48000.0;

    OutputHistoryLine();

    // Zeroes the ring and both positions, then steps once. The first preparation
    // after construction moves the read point by a modulation of amplitude 0.5,
    // later ones by 100.
    void prepare();

    // Advances the write position by one, moves the offset towards the centre
    // and places the read point.
    void step() noexcept;

    void write (float sample) noexcept { ring[(std::size_t) writePosition] = sample; }

    // The history value at the read point, interpolated linearly.
    float read() const noexcept;

    int getWritePosition() const noexcept { return writePosition; }
    int getReadPosition() const noexcept { return readPosition; }

private:
    std::vector<float> ring;
    int writePosition = 0;
    int readPosition = 0;
    float fraction = 0.0f;
    double offset = 0.0;
    double modulationPhase = 0.0;
    double modulationAmplitude = 0.5;
    bool preparedBefore = false;
};

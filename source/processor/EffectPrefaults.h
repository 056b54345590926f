#pragma once

#include "effects/EffectChain.h"

#include <atomic>
#include <cstdint>

class MessageThreadRequests;
class QuorvaneAudioProcessor;

// An effect moved or switched on from the message thread (the editor, a
// preset) reaches the audio thread only once the chain's memory is writable,
// so its first blocks take no page fault; and that work (about 11 MiB at
// 48 kHz, most of a millisecond) never runs inside a parameter listener,
// where the framework holds the parameter's lock, and host automation of the
// same parameter on the audio thread would wait for it.
//
// The memory a preparation sized and wrote stays writable until the host's
// process forks (a host starting a helper program, the framework asking the
// desktop for its theme): from then on every page is shared with the child
// until it is written again. So the listeners let a move or a switch-on go
// at once while nothing forked since the memory was last made writable;
// after a fork they leave it to a request of the message thread, which makes
// the whole chain writable outside every listener and then sets the order
// and the switches the parameters hold by then. A bounce's block takes what
// waits itself, so no render waits for the message thread. A move or a
// switch-on by host automation on the audio thread goes at once, as before.
//
// The processor owns one; its effect listeners ask it, its prepareToPlay
// tells it the memory was made writable, and its render loop hands it the
// blocks of a bounce.
class EffectPrefaults
{
public:
    EffectPrefaults (QuorvaneAudioProcessor& processor, MessageThreadRequests& requests);

    // Message thread, inside the positions' listener: true when the new
    // order must wait for the memory (the request then sets it).
    bool holdMove() noexcept;

    // Message thread, inside the effect's switch listener: true when the
    // switch must wait, a switch-on for the memory, either for a change
    // that waits already (the request then sets it).
    bool holdSwitch (EffectType effect, bool on) noexcept;

    // The host's preparation, once the chain sized and wrote its memory.
    // forkCountBefore: forkCount() read before it did.
    void markWritable (unsigned forkCountBefore) noexcept;

    // The forks of this process so far (the C library counts them for us
    // before each fork).
    static unsigned forkCount() noexcept;

    // Audio thread in a bounce, at a block's start: what waits goes in now.
    void takeWaitingInBounce();

private:
    static constexpr std::uint32_t moveBit = 1u << numEffectTypes;

    bool hold (std::uint32_t bits, bool needsMemory) noexcept;
    // Message thread (the request): the memory made writable, then what waits.
    void makeWritableAndApply();
    void apply (std::uint32_t bits);

    QuorvaneAudioProcessor& processor;
    MessageThreadRequests& requests;
    std::uint32_t request = 0;
    std::atomic<unsigned> writableSinceFork;
    // The effects whose switch-on waits (bit per EffectType) and moveBit.
    std::atomic<std::uint32_t> waiting { 0 };
};

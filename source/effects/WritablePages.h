#pragma once

// Memory made writable ahead of the audio thread. A page the audio thread
// writes for the first time since it was allocated, or since the process last
// forked (a host starting a helper program, the framework asking the desktop
// for its theme the first time an editor opens), costs a page fault: the
// kernel must map a page, or copy the one it shares with the child, before the
// write goes on. Each such fault took 0.1 to 0.3 ms of the audio thread's CPU
// on a loaded machine, and an effect switched on writes its lines page after
// page (the reverb's eighteen rings one page each per block of 64 while it
// empties them). Prefaulting the pages from another thread first maps every
// one writable without changing a byte, so it is safe while the audio thread
// reads and writes the same memory, and it adds no resident memory for pages
// already in use. Not for the audio thread.

#include <cstddef>

namespace writablepages
{
// Makes every page that [data, data + bytes) touches writable now. False
// where the system cannot (a kernel older than 5.14, another platform): the
// audio thread then pays for its first writes as before.
bool prefault (const void* data, std::size_t bytes) noexcept;
} // namespace writablepages

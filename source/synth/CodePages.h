#pragma once

// The plug-in's machine code, in the process's page tables before audio runs.
//
// The loader maps a library's code lazily: a page of it enters the process's
// page tables the first time any thread runs code on it. Much of the render
// path first runs well after playback starts (an LFO smoother's first skip, a
// filter mode first chosen, a voice first stolen), and the audio thread then
// takes the page fault, whose cost falls in that block. Reading one byte of
// every page of the plug-in's executable segments, once per process, on the
// thread that builds the synthesizer (the host's, or the message thread),
// maps them all ahead; they are shared with the library file, so this costs
// page-table entries, not memory. Linux only; elsewhere it does nothing.
namespace CodePages
{
// The executable segments of the library or program that holds this code.
// Once per process: later calls return at once. Never on the audio thread.
void mapPluginCode() noexcept;

// How many pages of those segments are not in the page tables (0 where the
// platform cannot tell): for tests.
int countUnmappedPluginCodePages();
} // namespace CodePages

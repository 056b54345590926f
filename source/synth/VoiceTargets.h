#pragma once

#include "parameters/DestinationTable.h"

#include <functional>
#include <string>

class SynthVoice;
struct ModulationTargetSlot;

// The table of a voice's 70 modulatable values: its own sources (mod wheel,
// aftertouch, key track, velocity, voice mod, the LFOs and envelopes) and
// its copies of the destinations the destination table gives the voices,
// each with the ID it is published under and how set-up treats it. The
// voice walks it when it is built and when it is prepared (never on the
// audio thread's render path).
class VoiceTargets
{
public:
    // What set-up gives one value: its limits, then its mode, then its base.
    // Destination values are linked to their weak reference when built,
    // sources only when registered.
    struct SetUp
    {
        DestinationRow::Limits limits;
        float base;
        bool exponential;
        bool isDestination;
    };

    using Visit = std::function<void (ModulationTargetSlot&, const std::string&, const SetUp&)>;

    // Calls visit (slot, id, setUp) for each of the 70 values: the sources,
    // then every destination the voices hold a copy of.
    static void forEach (SynthVoice& voice, const Visit& visit);
};

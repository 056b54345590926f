#pragma once

#include "parameters/MatrixConnection.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <bitset>

// What the editor's knobs show of the modulation matrix: per destination ID,
// the sum of the modulated values its matrix rows reach, handed to the
// parameter's modulatable value as its display value. Per-voice rows count the
// voices that started the most recent note, unless that voice rests (its note
// has rung out: it counts as free, and a knob no voice counts for shows 0, as
// before the first note); a row from "SLOP" counts global destinations and
// voice 1. An open editor's clock calls refresh on the message thread with
// the matrix mutex held. It only reads the modulated values: the voices
// consume their change marks themselves.
namespace ModulationDisplay
{
// restingVoices: bit n set while voice n (1..8) rests.
void refresh (const MatrixConnectionArray& connections, juce::AudioProcessorValueTreeState& parameters,
              std::bitset<9> restingVoices = {});
}

#include "gui/panels/oscillators/OscMacroSection.h"

OscMacroSection::OscMacroSection (juce::AudioProcessorValueTreeState&, QuorvaneAudioProcessor&, GlobalSizer&,
                                  DragAndDropManager&, SliderCommunicationInterface&)
{
}

OscMacroSection::~OscMacroSection() = default;

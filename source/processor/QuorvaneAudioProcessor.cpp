#include "processor/QuorvaneAudioProcessor.h"
#include "parameters/MainParameterLayout.h"
#include "parameters/ParameterStateGuards.h"
#include "parameters/VoiceVarianceLayout.h"

QuorvaneAudioProcessor::QuorvaneAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "Parameters", createParameterLayout()),
      voiceVarParameters (*this, nullptr, "VoiceVarParams", createVoiceVarianceLayout())
{
    startModulatableParametersAtExactDefaults (parameters);
}

QuorvaneAudioProcessor::~QuorvaneAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout QuorvaneAudioProcessor::createParameterLayout()
{
    return createMainParameterLayout();
}

juce::AudioProcessorValueTreeState::ParameterLayout QuorvaneAudioProcessor::createVoiceVarianceLayout()
{
    return createVoiceVarianceParameterLayout();
}

const juce::String QuorvaneAudioProcessor::getName() const { return "Quorvane"; }

void QuorvaneAudioProcessor::prepareToPlay (double, int) {}
void QuorvaneAudioProcessor::releaseResources() {}

bool QuorvaneAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // The engine renders exactly one stereo pair and takes no audio input.
    return layouts.inputBuses.isEmpty()
        && layouts.outputBuses.size() == 1
        && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void QuorvaneAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
}

double QuorvaneAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool QuorvaneAudioProcessor::acceptsMidi() const { return true; }
bool QuorvaneAudioProcessor::producesMidi() const { return false; }
bool QuorvaneAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* QuorvaneAudioProcessor::createEditor() { return nullptr; }
bool QuorvaneAudioProcessor::hasEditor() const { return false; }

int QuorvaneAudioProcessor::getNumPrograms() { return 1; }
int QuorvaneAudioProcessor::getCurrentProgram() { return 0; }
void QuorvaneAudioProcessor::setCurrentProgram (int) {}
const juce::String QuorvaneAudioProcessor::getProgramName (int) { return {}; }
void QuorvaneAudioProcessor::changeProgramName (int, const juce::String&) {}

void QuorvaneAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::ValueTree master ("Master");
    master.appendChild (parameters.copyState(), nullptr);
    master.appendChild (voiceVarParameters.copyState(), nullptr);
    if (auto xml = master.createXml())
        copyXmlToBinary (*xml, destData);
}

void QuorvaneAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName ("Master"))
        return;

    auto master = juce::ValueTree::fromXml (*xml);
    if (auto p = master.getChildWithName ("Parameters"); p.isValid())
    {
        replaceNonFiniteParameterValues (p, parameters);
        parameters.replaceState (p);
    }
    if (auto v = master.getChildWithName ("VoiceVarParams"); v.isValid())
    {
        replaceNonFiniteParameterValues (v, voiceVarParameters);
        voiceVarParameters.replaceState (v);
    }
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuorvaneAudioProcessor();
}

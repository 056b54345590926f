/*
 * Checks that parameter values come through saving, loading and rewriting of the state exactly,
 * where conversion to 0..1 and snapping to a grid could shift them. A modulatable parameter keeps
 * its number in several places: the connectable value the modulation works on, the raw value, the
 * normalised value and the entry in the state's tree. The tests compare these after a full save
 * and load through the processor, or after calling the guard functions directly on a state.
 */
#include "parameters/AudioParameterConnectableValue.h"
#include "parameters/ParameterStateGuards.h"
#include "processor/QuorvaneAudioProcessor.h"
#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace
{
// Works for modulatable parameters only: the reference cast throws std::bad_cast for a parameter
// of another kind.
AudioParameterConnectableValue& connectable (QuorvaneAudioProcessor& processor, const char* id)
{
    return dynamic_cast<AudioParameterConnectableValue&> (*processor.parameters.getParameter (id));
}

// Takes the host's route, so the value is normalised and may be snapped to the parameter's grid.
// Values that are compared closely afterwards should lie on that grid.
void setUnnormalised (juce::AudioProcessorValueTreeState& state, const char* id, float value)
{
    auto* parameter = state.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// copyState() first writes pending parameter values into the tree, so this reads the current
// number. An ID the tree lacks reads as 0.
float storedValue (juce::AudioProcessorValueTreeState& state, const char* id)
{
    return state.copyState().getChildWithProperty ("id", id).getProperty ("value");
}

// Saves the processor, swaps the text of chosen values and packs the result again. Working on the
// text lets a test store words such as "nan", and an ID is replaced in whichever of the saved
// states contains it.
juce::MemoryBlock saveWithValuesReplaced (QuorvaneAudioProcessor& processor, const std::map<juce::String, juce::String>& replacements)
{
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());

    for (auto* state : xml->getChildIterator())
        for (auto* entry : state->getChildIterator())
            if (auto found = replacements.find (entry->getStringAttribute ("id")); found != replacements.end())
                entry->setAttribute ("value", found->second);

    juce::MemoryBlock modified;
    juce::AudioProcessor::copyXmlToBinary (*xml, modified);
    return modified;
}
}

TEST (ParameterStateGuards, ModulatableParametersStartExactlyAtTheirDefaults)
{
    struct Case { const char* id; float value; };
    const Case cases[] = {
        { "ATTACK", 0.01f },            // off the grid: would snap to 0.0101
        { "RELEASE", 0.01f },
        { "OSC1FINE", 0.0f },           // on the grid, but snapping leaves a float residue
        { "MACROOSCDETUNE", 0.0f },
        { "GLIDEAMOUNT", 0.01f },
    };

    // The first processor is fresh and the second has loaded the first one's untouched state, so
    // the defaults must be exact both from construction and after a save and load.
    QuorvaneAudioProcessor first;
    QuorvaneAudioProcessor second;
    juce::MemoryBlock untouched;
    first.getStateInformation (untouched);
    second.setStateInformation (untouched.getData(), (int) untouched.getSize());

    for (auto* processor : { &first, &second })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.id);
            auto value = connectable (*processor, c.id).getConnectableValue();
            // Compared for exact equality, so that a snapped 0.0101 or a tiny residue beside 0
            // fails.
            EXPECT_EQ (value->baseValue, c.value);
            EXPECT_EQ (value->finalValue, c.value);
            EXPECT_EQ (processor->parameters.getRawParameterValue (c.id)->load(), c.value);
            EXPECT_EQ (storedValue (processor->parameters, c.id), c.value);
        }
    }
}

TEST (ParameterStateGuards, NonFiniteValuesInAStateLeaveEveryParameterAsItWas)
{
    QuorvaneAudioProcessor source;
    // The one finite change in the poisoned state. It has to arrive in the target, which shows
    // that bad entries are skipped one by one and the rest is still taken.
    setUnnormalised (source.parameters, "OSC1COARSE", 12.0f);
    const auto poisoned = saveWithValuesReplaced (source, {
        { "ATTACK", "nan" },           // modulatable
        { "OUTGAIN", "inf" },          // framework float: would jump to its maximum
        { "FILTERFREQ", "-inf" },
        { "OSC1WAVETYPE", "nan" },     // meta choice
        { "V1CUTOFF", "nan" },         // voice-variance state
    });

    QuorvaneAudioProcessor target;
    // Values set beforehand show that a refused entry keeps what was there: ATTACK falling back to
    // its default of 0.01 would fail.
    setUnnormalised (target.parameters, "ATTACK", 2.0001f);   // on its grid
    setUnnormalised (target.parameters, "OUTGAIN", 0.2f);
    setUnnormalised (target.parameters, "FILTERFREQ", 1000.0f);
    setUnnormalised (target.parameters, "OSC1WAVETYPE", 4.0f);
    setUnnormalised (target.voiceVarParameters, "V1CUTOFF", 100.0f);

    // The loaders refuse such a state before it reaches the guard; a tree
    // handed to it directly still leaves those parameters as they were.
    const auto stored = juce::AudioProcessor::getXmlFromBinary (poisoned.getData(), (int) poisoned.getSize());
    replaceStateKeepingExactValues (target.parameters, juce::ValueTree::fromXml (*stored->getChildByName ("Parameters")));
    replaceStateKeepingExactValues (target.voiceVarParameters,
                                    juce::ValueTree::fromXml (*stored->getChildByName ("VoiceVarParams")));

    // Each case names its state, because the voice-variance parameters live in a state of their
    // own.
    struct Case { juce::AudioProcessorValueTreeState& state; const char* id; float expected; };
    const Case cases[] = {
        { target.parameters, "ATTACK", 2.0001f },
        { target.parameters, "OUTGAIN", 0.2f },
        { target.parameters, "FILTERFREQ", 1000.0f },
        { target.parameters, "OSC1WAVETYPE", 4.0f },
        { target.voiceVarParameters, "V1CUTOFF", 100.0f },
        { target.parameters, "OSC1COARSE", 12.0f },      // a finite value still arrives
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        EXPECT_FLOAT_EQ (c.state.getRawParameterValue (c.id)->load(), c.expected);
        auto* parameter = c.state.getParameter (c.id);
        EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (parameter->getValue()), c.expected);
        EXPECT_FLOAT_EQ (storedValue (c.state, c.id), c.expected);
    }

    // The modulatable parameter has one more copy, the value that is actually played, and "nan"
    // must not have reached that either.
    EXPECT_FLOAT_EQ (connectable (target, "ATTACK").getConnectableValue()->finalValue, 2.0001f);
}

TEST (ParameterStateGuards, AValueTheHostSetsWhileTheTreeIsRewrittenStaysAndIsNotReportedBack)
{
    // What the host hears of each parameter.
    struct Host : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { heard[index].push_back (value); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        std::map<int, std::vector<float>> heard;
    };

    struct Case { const char* id; float value; };
    const Case cases[] = {
        { "OUTGAIN", 0.3f },         // framework float
        { "OSC1WAVETYPE", 4.0f },    // meta choice
        { "FILTERFREQ", 1000.0f },   // modulatable, its number stored before the host's write
    };

    QuorvaneAudioProcessor processor;
    auto& state = processor.parameters;
    const auto storedBase = [] (AudioParameterConnectableValue& parameter) { return parameter.getConnectableValue()->baseValue.load(); };
    int modulatable = 0;
    // A first rewrite that hands each parameter its own base back, so that no value changes. It
    // serves to count the modulatable parameters, which tells the second rewrite when it has
    // reached the last one.
    storeModulatableValues (state, [&] (AudioParameterConnectableValue& parameter) { ++modulatable; return storedBase (parameter); });

    // The host writes while the tree is being rewritten: after the last
    // modulatable number is stored, before the state takes its tree back.
    Host host;
    processor.addListener (&host);
    int stored = 0;
    storeModulatableValues (state, [&] (AudioParameterConnectableValue& parameter)
    {
        // On the last call the host's three writes land inside the rewrite. Numbers stored by
        // earlier calls are out of date from here on, and the rewrite must not put them back over
        // the host's values.
        if (++stored == modulatable)
            for (const auto& c : cases)
                setUnnormalised (state, c.id, c.value);
        return storedBase (parameter);
    });
    // The processor holds a plain pointer to the host listener, which is destroyed first, so it
    // has to be taken off again.
    processor.removeListener (&host);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto* parameter = state.getParameter (c.id);
        EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (parameter->getValue()), c.value);
        EXPECT_FLOAT_EQ (state.getRawParameterValue (c.id)->load(), c.value);
        EXPECT_FLOAT_EQ (storedValue (state, c.id), c.value);
        // One entry is the host's own write. A second would mean that taking the tree back had
        // reported a change to the host.
        EXPECT_EQ (host.heard[parameter->getParameterIndex()].size(), 1u) << "the host's write came back as an edit";
    }
}

TEST (ParameterStateGuards, ABaseTheHostDoesNotKnowIsSavedBesideTheValueItKnowsAndGoesWithTheNextHostWrite)
{
    // The host sets OSC1COARSE to 5, then the pitch macro has every coarse
    // tuning play 12 without telling it.
    QuorvaneAudioProcessor source;
    setUnnormalised (source.parameters, "OSC1COARSE", 5.0f);
    // The macro replaces the base and does not add to it: OSC1COARSE plays 12, not 17, while the
    // host still believes 5.
    setUnnormalised (source.parameters, "MACROOSCPITCH", 12.0f);
    juce::MemoryBlock saved;
    source.getStateInformation (saved);

    // Restored, each coarse tuning reads what the host knew and plays what played.
    QuorvaneAudioProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    // The host never wrote OSC2COARSE, so it knows 0 there, though that one plays 12 as well.
    const std::pair<const char*, float> known[] = { { "OSC1COARSE", 5.0f }, { "OSC2COARSE", 0.0f } };
    for (const auto& [id, value] : known)
    {
        SCOPED_TRACE (id);
        auto& parameter = connectable (restored, id);
        // Two different numbers have to survive for one parameter: the base that plays, and the
        // value the host sees in both the normalised and the raw form.
        EXPECT_EQ (parameter.getConnectableValue()->baseValue, 12.0f);
        EXPECT_EQ (parameter.convertFrom0to1 (parameter.getValue()), value);
        EXPECT_EQ (restored.parameters.getRawParameterValue (id)->load(), value);
    }

    // Once the host writes a tuning, it plays that one, and a state saved
    // then restores it so.
    setUnnormalised (restored.parameters, "OSC1COARSE", 3.0f);
    juce::MemoryBlock savedAgain;
    restored.getStateInformation (savedAgain);
    // Loading into a third processor shows that the separate base of 12 has also left the saved
    // state for OSC1COARSE. OSC2COARSE, not written by the host, keeps its 12 through a second
    // save.
    QuorvaneAudioProcessor third;
    third.setStateInformation (savedAgain.getData(), (int) savedAgain.getSize());
    EXPECT_EQ (connectable (third, "OSC1COARSE").getConnectableValue()->baseValue, 3.0f);
    EXPECT_EQ (connectable (third, "OSC2COARSE").getConnectableValue()->baseValue, 12.0f);
}

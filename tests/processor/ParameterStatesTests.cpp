/*
 * Compares the parameters that a newly constructed processor shows to the host with a table of
 * expected rows. Helpers translate a live parameter into the table's terms, and the main test
 * walks the host's list and the table in step, so a parameter's place counts as much as its
 * contents. The remaining tests pin a few fixed indices, require every modulation destination to
 * be modulatable, and check that modulation leaves the host's value alone. Each test builds its
 * own processor and does not prepare it, so values begin as the constructor left them.
 */
#include "ParameterLayoutRows.h"
#include "parameters/AudioParameterConnectableValue.h"
#include "parameters/MetaAudioParameterChoice.h"
#include "parameters/MetaAudioParameterFloat.h"
#include "parameters/VocabularyTables.h"
#include "processor/QuorvaneAudioProcessor.h"
#include <gtest/gtest.h>
#include <map>
#include <optional>

namespace
{
using namespace layout;

// Compared with the parameter's choices as a whole, so the spelling and the order both count.
const juce::StringArray modulationShapes {
    "Sine", "Tri", "Saw", "Square", "Drift Sine", "Drift Tri", "Drift Square",
    "Sample and Hold", "Sine S&H", "Nomal S&H", "Cauchy S&H", "Sine Speed Var"
};

// Returns the list that a choice row expects, or an empty one for a row without choices.
const juce::StringArray& itemsOf (Choices choices)
{
    switch (choices)
    {
        case Choices::filterModels: return filterModelNames;
        case Choices::waveforms: return waveformNames;
        case Choices::lfoShapes: return lfoShapeNames;
        case Choices::modulationShapes: return modulationShapes;
        case Choices::none: break;
    }
    // Static because the function returns a reference, which must outlive the call.
    static const juce::StringArray noItems;
    return noItems;
}

// The order of the casts matters. The meta classes are also the framework's float and choice
// parameters, so they have to be tried first, or an MF would be reported as F and an MCH as CH.
Kind kindOf (juce::AudioProcessorParameter& parameter)
{
    if (dynamic_cast<AudioParameterConnectableValue*> (&parameter) != nullptr) return C;
    if (dynamic_cast<MetaAudioParameterFloat*> (&parameter) != nullptr) return MF;
    if (dynamic_cast<juce::AudioParameterFloat*> (&parameter) != nullptr) return F;
    if (dynamic_cast<MetaAudioParameterChoice*> (&parameter) != nullptr) return MCH;
    if (dynamic_cast<juce::AudioParameterChoice*> (&parameter) != nullptr) return CH;
    if (dynamic_cast<juce::AudioParameterInt*> (&parameter) != nullptr) return I;
    // Equal to none of the kinds above, so a parameter of an unknown class fails the comparison
    // with its row.
    return Kind (-1);
}

// Compares exactly, with no tolerance: the table must hold the very float values the layout was
// built with.
void expectRange (const juce::NormalisableRange<float>& range, const LayoutRow& row)
{
    EXPECT_EQ (range.start, row.start);
    EXPECT_EQ (range.end, row.end);
    EXPECT_EQ (range.interval, row.interval);
    EXPECT_EQ (range.skew, row.skew);
    EXPECT_EQ (range.symmetricSkew, row.symmetric);
}

// The start value of a parameter that does not begin at its default. An empty result means that it
// does, and the caller falls back to the row's default.
std::optional<float> constructionBaseOf (const juce::String& id)
{
    static const std::map<juce::String, float> bases { { "AMOUNT", 0.0f }, { "AMOUNT2", 0.0f },
                                                       { "ADSRSLOP", 1.0f }, { "FILTERADSRSLOP", 1.0f } };
    const auto found = bases.find (id);
    return found != bases.end() ? std::optional<float> (found->second) : std::nullopt;
}

// The default as the host sees it, put on the grid first and then mapped to 0..1. With a plain
// range of 0 to 1 in steps of 0.25, a default of 0.3 snaps to 0.25 and is reported as 0.25.
float snappedNormalisedDefault (const juce::RangedAudioParameter& parameter, float defaultValue)
{
    const auto& range = parameter.getNormalisableRange();
    return range.convertTo0to1 (range.snapToLegalValue (defaultValue));
}
}

TEST (ParameterStates, HostSeesEveryParameterExactlyAsLaidOut)
{
    QuorvaneAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    // Stops on a mismatch, because the loop uses one index for both lists and would read past the
    // table's end.
    ASSERT_EQ (parameters.size(), (int) std::size (layoutRows));

    for (int index = 0; index < parameters.size(); ++index)
    {
        const auto& row = layoutRows[index];
        SCOPED_TRACE (testing::Message() << "index " << index << " " << row.id);

        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[index]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->paramID, row.id);
        // The argument is a length limit, set high so that the name is not cut short.
        EXPECT_EQ (parameter->getName (1024), row.name);
        EXPECT_EQ (parameter->getVersionHint(), 1);
        EXPECT_TRUE (parameter->getLabel().isEmpty());
        EXPECT_EQ (parameter->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_FALSE (parameter->isOrientationInverted());

        // The host has one list for both states. Finding the same object by ID in the state named
        // by the row proves that the parameter was added to the right one.
        auto& state = row.state == Main ? processor.parameters : processor.voiceVarParameters;
        EXPECT_EQ (state.getParameter (row.id), parameter);

        const auto kind = kindOf (*parameter);
        // Has to stop here on a mismatch: the casts below are to references and would throw on the
        // wrong class.
        ASSERT_EQ (kind, row.kind);
        // Exactly the project's own three classes, C, MF and MCH, call themselves meta parameters.
        EXPECT_EQ (parameter->isMetaParameter(), kind == C || kind == MF || kind == MCH);

        switch (kind)
        {
            case C:
            {
                auto& connectable = dynamic_cast<AudioParameterConnectableValue&> (*parameter);
                auto value = connectable.getConnectableValue();
                expectRange (connectable.getNormalisableRange(), row);
                EXPECT_EQ (connectable.defaultValue, row.defaultValue);
                // The processor starts four values away from their parameters'
                // defaults (the envelope amounts at 0, the envelope slops at 1).
                const auto start = constructionBaseOf (row.id).value_or (row.defaultValue);
                // Nothing modulates yet, so the base and the final value must agree.
                EXPECT_EQ (value->baseValue, start);
                EXPECT_EQ (value->finalValue, start);
                EXPECT_EQ (value->id, row.id);
                EXPECT_EQ (connectable.getDefaultValue(), snappedNormalisedDefault (connectable, row.defaultValue));
                EXPECT_EQ (connectable.getNumSteps(), 2147483647);
                break;
            }
            case F:
            case MF:
            {
                auto& floatParameter = dynamic_cast<juce::AudioParameterFloat&> (*parameter);
                expectRange (floatParameter.getNormalisableRange(), row);
                // The framework starts its own parameters on the grid nearest the default.
                EXPECT_NEAR (floatParameter.get(), row.defaultValue, row.interval * 0.5f + 1.0e-5f);
                EXPECT_EQ (parameter->getDefaultValue(), snappedNormalisedDefault (floatParameter, row.defaultValue));
                break;
            }
            case CH:
            case MCH:
            {
                auto& choice = dynamic_cast<juce::AudioParameterChoice&> (*parameter);
                // Without this, a row that forgot its list would be compared with an empty one.
                ASSERT_NE (row.choices, Choices::none);
                EXPECT_EQ (choice.choices, itemsOf (row.choices));
                // For a choice the row's default is the index of the item, held as a float.
                EXPECT_EQ (choice.getIndex(), (int) row.defaultValue);
                break;
            }
            case I:
            {
                auto& integer = dynamic_cast<juce::AudioParameterInt&> (*parameter);
                EXPECT_EQ (integer.getRange().getStart(), (int) row.start);
                EXPECT_EQ (integer.getRange().getEnd(), (int) row.end);
                EXPECT_EQ (integer.get(), (int) row.defaultValue);
                break;
            }
        }
    }
}

// Spot checks that do not depend on the table, so an insertion made in both the layout and the
// table is still caught. Voice pans run from 204 to 211. The offsets start at 213 with 18 for each
// of 8 voices, 144 in all, so the next group begins at 213 + 144 = 357.
TEST (ParameterStates, LandmarksSitAtTheirIndices)
{
    QuorvaneAudioProcessor processor;
    // The index must be within the list and belong to a ranged parameter, as the cast's result is
    // used unchecked.
    auto idAt = [&processor] (int index)
    {
        return dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index])->paramID;
    };

    EXPECT_EQ (idAt (0), "NONE");
    for (int voice = 1; voice <= 8; ++voice)
        EXPECT_EQ (idAt (203 + voice), "V" + juce::String (voice) + "PAN");
    EXPECT_EQ (idAt (212), "TESTCONNECT");
    EXPECT_EQ (idAt (213 + 0), "V1MASTERDETUNE");
    EXPECT_EQ (idAt (213 + 17), "V1FILTERRELEASE");
    EXPECT_EQ (idAt (213 + 144), "RANDMASTDETUNEDISTRO");
    EXPECT_EQ (idAt (213 + 179), "RANDFILRMINMAX");

    auto* attack = dynamic_cast<AudioParameterConnectableValue*> (processor.parameters.getParameter ("ATTACK"));
    ASSERT_NE (attack, nullptr);
    EXPECT_EQ (attack->getConnectableValue()->baseValue, 0.01f);
    EXPECT_EQ (attack->defaultValue, 0.01f);
}

// An ID the state does not know gives a null pointer, and so does the cast of one that cannot be
// modulated, so a single check covers both.
TEST (ParameterStates, EveryModulationDestinationIsAModulatableParameter)
{
    QuorvaneAudioProcessor processor;
    for (const auto& id : modDestinationIds)
    {
        SCOPED_TRACE (id);
        EXPECT_NE (dynamic_cast<AudioParameterConnectableValue*> (processor.parameters.getParameter (id)), nullptr);
    }
}

// Modulation may move only the final value. What the host reads and the state's raw value both
// have to stay at the base of 1000.
TEST (ParameterStates, ModulatedParameterStillReportsItsBaseToTheHost)
{
    QuorvaneAudioProcessor processor;
    auto* cutoff = dynamic_cast<AudioParameterConnectableValue*> (processor.parameters.getParameter ("FILTERFREQ"));
    ASSERT_NE (cutoff, nullptr);
    cutoff->setValueNotifyingHost (cutoff->convertTo0to1 (1000.0f));
    // Read back after setting, so that the later comparison can be exact whatever rounding the
    // mapping to 0..1 caused.
    const float before = cutoff->getValue();

    auto value = cutoff->getConnectableValue();
    value->addToSum (false, -0.02f);
    // The added sum shows in finalValue after this call, which is why the checks wait for it.
    value->recomputeFinalValue();

    EXPECT_LT (value->finalValue, 1000.0f);
    EXPECT_EQ (cutoff->getValue(), before);
    EXPECT_FLOAT_EQ (*processor.parameters.getRawParameterValue ("FILTERFREQ"), 1000.0f);
}

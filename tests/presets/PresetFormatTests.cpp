#include "PresetTestSupport.h"
#include <limits>
#include <optional>
#include <vector>

namespace
{
class PresetFormatTest : public presettest::PresetFixture
{
};
} // namespace

// The three readers of "Connection" elements (the format's own, the state
// restore's readConnectionsFromXml and a preset load) agree on every default
// and every dropped row.
TEST_F (PresetFormatTest, ConnectionReadersFillMissingAttributesAndDropAmountsThatAreNotFinite)
{
    struct Case
    {
        const char* element;
        std::optional<ConnectionInfo> expected; // nothing: the row is dropped
    };
    const Case cases[] = {
        { R"(<Connection sourceID="LFO2" destinationID="FILTERRES"/>)", ConnectionInfo { "LFO2", "FILTERRES", "NONE", 1.0f, false, 0 } },
        { R"(<Connection sourceID="LFO1" destinationID="OSC1GAIN" amplitude="0.5" isChild="1" secondarySourceID="MODWHEEL" parentId="7"/>)",
          ConnectionInfo { "LFO1", "OSC1GAIN", "MODWHEEL", 0.5f, true, 7 } },
        { R"(<Connection sourceID="LFO1" destinationID="OSC1GAIN" amplitude="0.5" isChild="1" parentId="7" secondarySourceID="MODWHEEL"/>)",
          ConnectionInfo { "LFO1", "OSC1GAIN", "MODWHEEL", 0.5f, true, 7 } },
        { R"(<Connection isChild="true" amplitude="0.25"/>)", ConnectionInfo { "", "", "NONE", 0.25f, true, 0 } },
        { R"(<Connection isChild="Yes"/>)", ConnectionInfo { "", "", "NONE", 1.0f, true, 0 } },
        { R"(<Connection isChild="false" parentId="12abc"/>)", ConnectionInfo { "", "", "NONE", 1.0f, false, 12 } },
        { R"(<Connection isChild="0" parentId="-3"/>)", ConnectionInfo { "", "", "NONE", 1.0f, false, -3 } },
        { R"(<Connection amplitude="3.5"/>)", ConnectionInfo { "", "", "NONE", 3.5f, false, 0 } },
        { R"(<Connection amplitude="-40"/>)", ConnectionInfo { "", "", "NONE", -40.0f, false, 0 } },
        { R"(<CONNECTION sourceID="ADSR1" destinationID="SATIN" secondarySourceID=""/>)", ConnectionInfo { "ADSR1", "SATIN", "", 1.0f, false, 0 } },
        { R"(<connection sourceID="SLOP"/>)", ConnectionInfo { "SLOP", "", "NONE", 1.0f, false, 0 } },
        { R"(<Connection sourceID="LFO3" amplitude="nan"/>)", std::nullopt },
        { R"(<Connection sourceID="LFO3" amplitude="inf"/>)", std::nullopt },
        { R"(<Connection sourceID="LFO3" amplitude="-inf"/>)", std::nullopt },
        { R"(<Connection sourceID="LFO3" amplitude="1e300"/>)", std::nullopt },
        { R"(<Link sourceID="LFO3"/>)", std::nullopt },
    };

    // A preset load refuses a whole file whose amount is not a number at all,
    // so its file holds the other rows.
    juce::String matrixText = "<ModMatrix>", loadedMatrixText = "<ModMatrix>";
    std::vector<ConnectionInfo> expected;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.element);
        auto element = juce::parseXML ("<ModMatrix>" + juce::String (c.element) + "</ModMatrix>");
        ASSERT_NE (element, nullptr);
        const auto read = PresetFormat::readConnections (*element);
        EXPECT_EQ (read, c.expected ? std::vector<ConnectionInfo> { *c.expected } : std::vector<ConnectionInfo> {});

        matrixText += c.element;
        if (PresetFormat::storesOnlyFiniteNumbers (*element))
            loadedMatrixText += c.element;
        if (c.expected)
            expected.push_back (*c.expected);
    }
    matrixText += "</ModMatrix>";
    loadedMatrixText += "</ModMatrix>";

    const auto matrix = juce::parseXML (matrixText);
    mainManager->readConnectionsFromXml (*matrix);
    EXPECT_EQ (mainManager->getConnectionInfos(), expected);

    presettest::writeText (mainFolder().getChildFile ("All Rows.qv"), "<Preset><Parameters/>" + loadedMatrixText + "</Preset>");
    mainManager->readConnectionsFromXml (juce::XmlElement ("ModMatrix"));
    ASSERT_EQ (mainManager->loadPreset ("All Rows"), PresetStatus::ok);
    EXPECT_EQ (mainManager->getConnectionInfos(), expected);

    // Without any connection a state restore finds no row, a load the placeholder.
    mainManager->readConnectionsFromXml (juce::XmlElement ("ModMatrix"));
    EXPECT_TRUE (mainManager->getConnectionInfos().empty());
}

TEST_F (PresetFormatTest, SavedAmountsReadBackExactlyWhateverTheirSize)
{
    const float amounts[] = { 1.0f / 3.0f, -0.1f, 7.25f, -123.456f, 1.0e-7f, 0.0f };
    for (const auto amount : amounts)
        liveConnections.add ({ lfo1, parameterValue ("FILTERFREQ"), false, false, amount, false, 1, none });

    ASSERT_EQ (mainManager->savePreset ("Amounts", {}, {}, 0, {}), PresetStatus::ok);
    mainManager->setMatrixConnections ({});
    ASSERT_EQ (mainManager->loadPreset ("Amounts"), PresetStatus::ok);

    const auto rows = mainManager->getConnectionInfos();
    ASSERT_EQ (rows.size(), std::size (amounts));
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ (rows[i].amplitude, amounts[i]);
}

TEST_F (PresetFormatTest, NestingIsCountedOnElementsAloneWithoutParsing)
{
    struct Case
    {
        const char* text;
        int depth;
    };
    const Case cases[] = {
        { "", 0 },
        { "<?xml version=\"1.0\"?><Preset/>", 1 },
        { "<Preset><Parameters><PARAM id=\"a\" value=\"1\"/></Parameters></Preset>", 3 },
        { "<a><b></b><b><c/></b></a>", 3 },
        { "<a x=\"<b><c>\" y='/>'><b/></a>", 2 },
        { "<a><!-- <b><c><d> --><![CDATA[<b><c><d>]]></a>", 1 },
        { "<a><b><c>", 3 },   // unclosed: counted as far as it goes
        { "<a/><a/><a/>", 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (PresetFormat::nestingDepth (c.text, 100), c.depth);
    }

    // A saved preset is far from the bound; the bound itself is refused.
    const auto nested = [] (int levels)
    {
        return juce::String::repeatedString ("<a>", levels) + juce::String::repeatedString ("</a>", levels);
    };
    EXPECT_EQ (PresetFormat::checkXmlText (nested (PresetFormat::maximumNestingDepth)), PresetStatus::ok);
    EXPECT_EQ (PresetFormat::checkXmlText (nested (PresetFormat::maximumNestingDepth + 1)), PresetStatus::tooDeep);
}

// The framework's number reader overflows an int on an exponent of ten
// significant digits or more (a fault the sanitizers stop at); a file read
// hands on such a number as what it stands for, in any element, and leaves
// every number the reader takes safely, and every name, as written.
TEST_F (PresetFormatTest, NumbersWithExponentsTooLongToReadBecomeWhatTheyStandFor)
{
    constexpr auto inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* written;
        const char* read;
        double value;
    };
    const Case cases[] = {
        { "1e9999999999", "inf", inf },
        { "-2.5E+000000000012345678901", "-inf", -inf },
        { " +7.e12345678901", "inf", inf },
        { "1e-9999999999", "0", 0.0 },
        { "-1.5e-12345678901", "-0", 0.0 },
        { "0.000e9999999999", "0", 0.0 },
        { "e99999999999", "0", 0.0 },
        { "1e999999999", "1e999999999", inf },      // nine digits read safely
        { "1e0000000000005", "1e0000000000005", 1.0e5 },
        { "1.2.3e99999999999", "1.2.3e99999999999", 1.2 },   // the reader stops at the second point
        { "0.25", "0.25", 0.25 },
        { "Pad e12345678901", "Pad e12345678901", 0.0 },
    };

    juce::XmlElement root (PresetFormat::presetTag);
    auto* parameters = root.createNewChildElement (PresetFormat::parametersTag);
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        auto* entry = parameters->createNewChildElement ("PARAM");
        entry->setAttribute ("id", "P" + juce::String ((int) i));
        entry->setAttribute ("value", cases[i].written);
    }
    root.setAttribute ("version", "3e99999999999");
    const auto file = PresetFolder::mainFolder (PresetFolder::defaultRoot()).getChildFile ("numbers.qv");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (PresetFormat::writeXmlFile (root, file));

    const auto read = PresetFormat::readXmlFile (file);
    ASSERT_EQ (read.status, PresetStatus::ok);
    EXPECT_EQ (read.root->getStringAttribute ("version"), "inf");
    const auto* readParameters = read.root->getChildByName (PresetFormat::parametersTag);
    ASSERT_NE (readParameters, nullptr);
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        SCOPED_TRACE (cases[i].written);
        const auto* entry = readParameters->getChildByAttribute ("id", "P" + juce::String ((int) i));
        ASSERT_NE (entry, nullptr);
        EXPECT_EQ (entry->getStringAttribute ("value"), cases[i].read);
        EXPECT_EQ (entry->getDoubleAttribute ("value"), cases[i].value);
    }
}

// A stored number counts only when it is written as one and finite: the
// framework's reader would take "abc" as 0 and "2x" as 2. Every form our
// writers use, and the plain forms a hand may write, pass.
TEST_F (PresetFormatTest, AStoredNumberIsOneOnlyWhenWrittenAsAFiniteNumber)
{
    struct Case { const char* text; bool number; };
    const Case cases[] = {
        { "0.6000000238418579", true }, { "5000.0", true }, { "1e-05", true }, { "1E3", true }, { "-0", true },
        { " -3 ", true }, { "+.5", true }, { "5.", true }, { "2.5e+10", true }, { "1e-400", true }, { "\t7\n", true },
        { "abc", false }, { "nan", false }, { "NaN", false }, { "inf", false }, { "-inf", false }, { "Infinity", false },
        { "", false }, { " ", false }, { "2x", false }, { "0.5abc", false }, { "0x10", false }, { "1,5", false },
        { "1e", false }, { "1e+", false }, { ".", false }, { "-", false }, { "+-1", false }, { "1.2.3", false },
        { "1 2", false }, { "1e400", false }, { "-1e309", false },
        // Finite as a double, not as the float a setting holds; what rounds
        // to the largest float still is one.
        { "1e39", false }, { "-1e39", false }, { "3.5e38", false }, { "3.4028236e38", false },
        { "3.4028235e38", true }, { "-3.4028234e38", true }, { "1e-46", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (PresetFormat::isFiniteNumber (c.text), c.number) << "\"" << c.text << "\"";

    // Which numbers an element's check reads: a state's values and played
    // values, a matrix's amounts; absent ones and every other text are fine.
    struct ElementCase { const char* element; bool finite; };
    const ElementCase elements[] = {
        { R"(<Parameters presetName="abc"><PARAM id="OUTGAIN" value="0.25"/><PARAM id="X"/></Parameters>)", true },
        { R"(<Parameters><PARAM id="OUTGAIN" value="abc"/></Parameters>)", false },
        { R"(<Parameters><PARAM id="OSC1COARSE" value="12.0" playedValue="nan"/></Parameters>)", false },
        { R"(<VoiceVarParams><PARAM id="V2RESO" value="inf"/></VoiceVarParams>)", false },
        { R"(<ModMatrix><Connection sourceID="LFO1" destinationID="abc" amplitude="0.5" parentId="x"/></ModMatrix>)", true },
        { R"(<ModMatrix><Connection sourceID="LFO1"/></ModMatrix>)", true },
        { R"(<ModMatrix><Connection sourceID="LFO1" amplitude="abc"/></ModMatrix>)", false },
        { R"(<ModMatrix><connection amplitude="-inf"/></ModMatrix>)", false },
        { R"(<ModMatrix><Connection sourceID="LFO1" amplitude="1e39"/></ModMatrix>)", false },
        { R"(<Parameters><PARAM id="OUTGAIN" value="-1e39"/></Parameters>)", false },
    };
    for (const auto& e : elements)
    {
        const auto element = juce::parseXML (e.element);
        ASSERT_NE (element, nullptr) << e.element;
        EXPECT_EQ (PresetFormat::storesOnlyFiniteNumbers (*element), e.finite) << e.element;
    }
}

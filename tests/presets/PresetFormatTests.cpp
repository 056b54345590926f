#include "PresetTestSupport.h"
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

    juce::String matrixText = "<ModMatrix>";
    std::vector<ConnectionInfo> expected;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.element);
        auto element = juce::parseXML ("<ModMatrix>" + juce::String (c.element) + "</ModMatrix>");
        ASSERT_NE (element, nullptr);
        const auto read = PresetFormat::readConnections (*element);
        EXPECT_EQ (read, c.expected ? std::vector<ConnectionInfo> { *c.expected } : std::vector<ConnectionInfo> {});

        matrixText += c.element;
        if (c.expected)
            expected.push_back (*c.expected);
    }
    matrixText += "</ModMatrix>";

    const auto matrix = juce::parseXML (matrixText);
    mainManager->readConnectionsFromXml (*matrix);
    EXPECT_EQ (mainManager->getConnectionInfos(), expected);

    presettest::writeText (mainFolder().getChildFile ("All Rows.qv"), "<Preset><Parameters/>" + matrixText + "</Preset>");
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

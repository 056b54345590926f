// The "V. CONTROL" page: the voice count's button and menu, the legato and
// unison switches, the glide half's width, and the voice pans' double click.
#include "OscPanelTestSupport.h"
#include "gui/panels/oscillators/SynthControls.h"

#include <cmath>
#include <numeric>

namespace
{
class SynthControlsTest : public osctest::PanelFixture
{
protected:
    void SetUp() override { show (controls, 640, 330); }

    SynthControls controls { processor.parameters, processor, dragAndDrop, communication };
    GlideVoicePanel& voices = controls.glideVoicePanel;
    VoicePanPanel& pans = controls.voicePanPanel;
};

std::vector<float> pansOf (juce::AudioProcessorValueTreeState& state)
{
    std::vector<float> values;
    for (int n = 1; n <= 8; ++n)
        values.push_back (osctest::plainValue (state, "V" + juce::String (n) + "PAN"));
    return values;
}
} // namespace

TEST_F (SynthControlsTest, VoiceCountButtonShowsTheCountWhoeverSetsIt)
{
    EXPECT_EQ (voices.voiceCountButton.getButtonText(), "8");

    auto menu = voices.buildVoiceMenu();
    int expectedId = 1;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next(); ++expectedId)
    {
        EXPECT_EQ (it.getItem().itemID, expectedId);
        EXPECT_EQ (it.getItem().text, juce::String (expectedId));
        EXPECT_FALSE (it.getItem().isTicked);
    }
    EXPECT_EQ (expectedId, 9);

    struct Case { int count; float normalisedValue; };
    for (const auto& c : { Case { 3, 2.0f / 7.0f }, Case { 1, 0.0f }, Case { 8, 1.0f } })
    {
        SCOPED_TRACE (c.count);
        voices.chooseVoiceCount (c.count);
        EXPECT_FLOAT_EQ (normalised ("NUMVOICES"), c.normalisedValue);
        EXPECT_EQ (voices.voiceCountButton.getButtonText(), juce::String (c.count));
    }

    // Automation from the host's thread reaches the text and the switches at
    // the next tick of the editor's clock, on the message thread.
    runMessages (10);
    auto& recorder = liveviews::RepaintRecorder::installOn (voices.voiceCountButton);
    recorder.reset();
    automateFromHostThread ({ { "NUMVOICES", 5.0f }, { "LEGATO", 1.0f }, { "UNISONVOICEMODE", 1.0f },
                              { "GLIDEAMOUNT", 0.5f }, { "PITCHBENDRANGE", 12.0f } });
    EXPECT_EQ (voices.voiceCountButton.getButtonText(), "8");
    EXPECT_FALSE (voices.legatoToggle.state);
    frame.editorClock.tick();
    EXPECT_EQ (voices.voiceCountButton.getButtonText(), "5");
    runMessages (10);
    EXPECT_EQ (recorder.offMessageThread, 0);
    EXPECT_TRUE (voices.legatoToggle.state);
    EXPECT_TRUE (voices.unisonToggle.state);
}

TEST_F (SynthControlsTest, LegatoAndUnisonClicksFlipTheirParameterAndShowAnyNonZeroAsOn)
{
    for (auto [toggle, id] : { std::pair<QuorToggleButton*, const char*> { &voices.legatoToggle, "LEGATO" },
                               { &voices.unisonToggle, "UNISONVOICEMODE" } })
    {
        SCOPED_TRACE (id);
        EXPECT_FALSE (toggle->state);
        toggle->onClick();
        EXPECT_EQ (normalised (id), 1.0f);
        EXPECT_TRUE (toggle->state);
        toggle->onClick();
        EXPECT_EQ (normalised (id), 0.0f);
        EXPECT_FALSE (toggle->state);
        osctest::setParameter (processor.parameters, id, 0.3f);
        EXPECT_TRUE (toggle->state);
        EXPECT_EQ (toggle->onColour, Palette::cyan);
    }
}

TEST_F (SynthControlsTest, LabelsAndTheGlideHalf)
{
    std::vector<juce::String> texts;
    for (auto* label : { &voices.glideComponent.glideAmountLabel, &voices.glideComponent.alwaysGlideLabel,
                         &voices.glideComponent.scaledGlideLabel, &voices.voicesLabel, &voices.legatoLabel,
                         &voices.unisonLabel, &voices.pitchBendLabel })
        texts.push_back (label->getText());
    EXPECT_EQ (texts, (std::vector<juce::String> { "GLIDE AMOUNT", "ALWAYS GLIDE", "SCALED GLIDE", "NUMBER OF VOICES",
                                                    "LEGATO", "UNISON VOICES", "PITCHBEND RANGE" }));
    EXPECT_EQ (pans.titleLabel.getText(), "VOICE PANNING");
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (pans.numberLabels[(size_t) i].getText(), juce::String (i + 1));

    for (const auto& [width, glideWidth] : { std::pair { 100, 50 }, std::pair { 101, 50 }, std::pair { 3, 1 } })
    {
        voices.setSize (width, 200);
        EXPECT_EQ (voices.glideComponent.getWidth(), glideWidth);
    }
    voices.setSize (4, 3); // nothing left for the right column: lays out without harm
    EXPECT_EQ (voices.glideComponent.getWidth(), 2);
}

TEST_F (SynthControlsTest, DoubleClicksOnTheTitleAlternateCentreAndSpreadElsewhereNothing)
{
    const auto doubleClickOn = [this] (juce::Component& component)
    {
        pans.mouseDoubleClick (knobtest::mouseEvent (component, { 3.0f, 3.0f }, knobtest::leftButton, { 3.0f, 3.0f }, 2));
        runMessages (30);
    };
    const std::vector<float> centred (8, 0.0f);
    const std::vector<float> spread { -0.63f, 0.63f, -0.63f, 0.63f, -0.63f, 0.63f, -0.63f, 0.63f };

    osctest::setParameter (processor.parameters, "V3PAN", 0.4f);
    doubleClickOn (pans);
    doubleClickOn (pans.numberLabels[0]);
    doubleClickOn (*pans.knobs[2]);
    EXPECT_FLOAT_EQ (pansOf (processor.parameters)[2], 0.4f) << "only the title answers";

    // The knobs write their parameters when their notifications arrive.
    const auto isSpread = [&]
    {
        const auto values = pansOf (processor.parameters);
        for (size_t i = 0; i < 8; ++i)
            if (std::abs (values[i] - spread[i]) > 0.006f)
                return false;
        return true;
    };
    doubleClickOn (pans.titleLabel);
    runMessagesUntil ([&] { return pansOf (processor.parameters) == centred; });
    EXPECT_EQ (pansOf (processor.parameters), centred);
    doubleClickOn (pans.titleLabel);
    runMessagesUntil (isSpread);
    const auto afterSpread = pansOf (processor.parameters);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_NEAR (afterSpread[i], spread[i], 0.006f) << i;

    // The next one centres again, whatever was moved in between.
    osctest::setParameter (processor.parameters, "V1PAN", 1.0f);
    runMessages (30);
    doubleClickOn (pans.titleLabel);
    runMessagesUntil ([&] { return pansOf (processor.parameters) == centred; });
    EXPECT_EQ (pansOf (processor.parameters), centred);
}

TEST_F (SynthControlsTest, ThePanGridAndTheGlidePanelShareTheHeight)
{
    const auto g = osctest::unitOf (controls);
    controls.setSize (640, 330);
    EXPECT_EQ (pans.getBounds(), juce::Rectangle<int> (0, 0, 640, 165));
    EXPECT_EQ (voices.getBounds(), juce::Rectangle<int> (0, 165, 640, 165 - (int) (3.0f * g)));
    EXPECT_EQ (pans.titleLabel.getY(), (int) (3.0f * g));
    // The grid gives each knob the smallest whole-pixel box around its 7g
    // cell, so a cell that starts and ends between pixels grows by up to two.
    EXPECT_GE (pans.knobs[0]->getHeight(), (int) (7.0f * g));
    EXPECT_LE (pans.knobs[0]->getHeight(), (int) (7.0f * g) + 2);
    EXPECT_LT (pans.knobs[7]->getBottom(), pans.getHeight() + 1);
}

TEST_F (SynthControlsTest, TheVoiceColumnKeepsItsRowsWhereTheyFitAndSqueezesThemInsideWhereNot)
{
    // Roomy: the rows as drawn, spacers included.
    const std::vector<float> rows { 2, 4, 2, 2, 2, 1, 2, 2, 1, 2, 4 };
    EXPECT_EQ (GlideVoicePanel::fitRows (rows, { 2, 5, 8 }, 30.0f), rows);

    // Short by 1: the spacers (4 in all) give up a quarter.
    const auto short1 = GlideVoicePanel::fitRows (rows, { 2, 5, 8 }, 23.0f);
    EXPECT_FLOAT_EQ (short1[2], 1.5f);
    EXPECT_FLOAT_EQ (short1[5], 0.75f);
    EXPECT_FLOAT_EQ (short1[10], 4.0f) << "the controls keep their height";

    // Short by 3: the spacers give up half, no more; the controls (20 in all)
    // shrink alike for the rest.
    const auto squeezed = GlideVoicePanel::fitRows (rows, { 2, 5, 8 }, 21.0f);
    EXPECT_FLOAT_EQ (squeezed[2], 1.0f);
    EXPECT_FLOAT_EQ (squeezed[5], 0.5f);
    EXPECT_FLOAT_EQ (squeezed[10], 4.0f * 0.95f);
    EXPECT_FLOAT_EQ (std::accumulate (squeezed.begin(), squeezed.end(), 0.0f), 21.0f);

    // Shorter than the controls alone: the spacers keep their halves.
    const auto crushed = GlideVoicePanel::fitRows (rows, { 2, 5, 8 }, 10.0f);
    EXPECT_FLOAT_EQ (crushed[2], 1.0f);
    EXPECT_FLOAT_EQ (crushed[1], 4.0f * 0.4f);
    EXPECT_FLOAT_EQ (std::accumulate (crushed.begin(), crushed.end(), 0.0f), 10.0f);

    // Lower than the spacers' halves: every row shrinks alike.
    const auto tiny = GlideVoicePanel::fitRows (rows, { 2, 5, 8 }, 1.1f);
    EXPECT_FLOAT_EQ (tiny[2], 1.0f * 1.1f / 22.0f);
    EXPECT_FLOAT_EQ (std::accumulate (tiny.begin(), tiny.end(), 0.0f), 1.1f);
    for (const auto height : GlideVoicePanel::fitRows (rows, { 2, 5, 8 }, 0.0f))
        EXPECT_EQ (height, 0.0f);

    // In the editor, at its default and its smallest width, the pitch-bend
    // bar sits whole inside the panel.
    struct Case { int editorWidth, width, height; };
    for (const auto& c : { Case { 1000, 640, 330 }, Case { 600, 384, 198 } })
    {
        SCOPED_TRACE (c.editorWidth);
        frame.editorScale = EditorScale::forWidth (c.editorWidth, 72);
        controls.setSize (c.width, c.height);
        controls.resized();
        voices.resized();
        const auto bar = voices.pitchBendKnob.getBounds();
        EXPECT_GT (bar.getHeight(), 0);
        EXPECT_TRUE (voices.getLocalBounds().contains (bar)) << bar.toString();
        EXPECT_LE (voices.pitchBendLabel.getBottom(), bar.getY() + 1) << "whole-pixel boxes may share a row";
    }
}

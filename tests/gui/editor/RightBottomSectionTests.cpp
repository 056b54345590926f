// The modulator area: six source tabs with their switches, one page shown,
// pages dimmed while their switch is off, and the four source labels.
#include "SectionTestSupport.h"
#include "gui/editor/RightBottomSection.h"
#include "gui/editor/LiveViewTestSupport.h"
#include "gui/toolkit/Palette.h"
#include "processor/ProcessorTestSupport.h"

#include <thread>

using namespace sectiontest;
using processortest::setParameter;

namespace
{
class RightBottomSectionTest : public SectionFixture<RightBottomSection>
{
protected:
    struct Tab
    {
        ModSourceButton* button;
        juce::Component* page;
        const char* parameterId;
    };

    // In the section's own order: envelopes above LFOs.
    std::vector<Tab> tabs()
    {
        auto& s = *section;
        return { { &s.adsrButton1, &s.adsrPanel1, "ADSR1ONOFF" }, { &s.adsrButton2, &s.adsrPanel2, "ADSR2ONOFF" },
                 { &s.adsrButton3, &s.adsrPanel3, "ADSR3ONOFF" }, { &s.lfoButton1, &s.lfoPanel1, "LFO1ONOFF" },
                 { &s.lfoButton2, &s.lfoPanel2, "LFO2ONOFF" },    { &s.lfoButton3, &s.lfoPanel3, "LFO3ONOFF" } };
    }

    void expectSelected (size_t selected)
    {
        const auto all = tabs();
        for (size_t i = 0; i < all.size(); ++i)
        {
            SCOPED_TRACE (all[i].button->getButtonText());
            EXPECT_EQ (all[i].page->isVisible(), i == selected);
            const auto colour = i == selected ? Palette::white : Palette::gridGrey.withAlpha (1.0f);
            EXPECT_EQ (all[i].button->findColour (juce::ComboBox::outlineColourId), colour);
            EXPECT_EQ (section->tabColours[i], colour);
        }
        EXPECT_EQ (section->titleLabel.getText(), all[selected].button->getButtonText());
    }

    juce::DragAndDropTarget::SourceDetails droppedFrom (juce::Component& source, juce::Point<int> at)
    {
        return { juce::var (source.getTitle()), &source, at };
    }
};
} // namespace

TEST_F (RightBottomSectionTest, OpensOnAdsr1AndATabShowsOnlyItsPageUnderItsName)
{
    section->setBounds (0, 0, 412, 244);
    expectSelected (0);
    for (const auto& tab : tabs())
        EXPECT_EQ (tab.button->getTitle(), tab.button->sourceId);
    EXPECT_EQ (section->lfoButton1.sourceId, "LFO1");
    EXPECT_EQ (section->adsrButton3.sourceId, "ADSR3");

    const auto titleBounds = section->titleLabel.getBounds();
    section->lfoButton2.clickCallback();
    expectSelected (4);
    EXPECT_EQ (section->titleLabel.getBounds(), titleBounds) << "the title keeps its last layout";

    // The connector of the selected tab is white, the others grey.
    guitest::ScopedEditorLook look;
    const auto image = guitest::snapshot (*section);
    for (size_t i = 0; i < section->tabLines.size(); ++i)
    {
        const auto& line = section->tabLines[i];
        const auto x = (int) line.getStartX() + 2;
        EXPECT_TRUE (guitest::pixelNear (image, x, (int) line.getEndY(), i == 4 ? Palette::white : Palette::grey, 40)) << i;
    }
}

TEST_F (RightBottomSectionTest, LaysOutTheWorkedExampleAtAUnitOf10)
{
    setUnit (10.0f);
    section->setBounds (0, 0, 600, 400);

    for (const auto& tab : tabs())
        EXPECT_EQ (tab.page->getBounds(), juce::Rectangle<int> (190, 10, 400, 330));

    const juce::Label* labels[] = { &section->modWheelLabel, &section->keyTrackLabel, &section->velocityLabel,
                                    &section->aftertouchLabel };
    // The strip from 202 to 577, a unit between sources, each as wide as its
    // text is long (the captions' characters are alike wide).
    auto x = 202.0f;
    const auto perCharacter = (375.0f - 3.0f * 10.0f) / 34.0f;
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (labels[i]->getText());
        const auto width = perCharacter * (float) labels[i]->getText().length();
        EXPECT_NEAR (labels[i]->getX(), x, 2.0f);
        EXPECT_NEAR (labels[i]->getWidth(), width, 2.0f);
        EXPECT_EQ (labels[i]->getY(), 350);
        EXPECT_EQ (labels[i]->getHeight(), 40);
        x += width + 10.0f;
    }

    EXPECT_EQ (section->titleLabel.getX(), 210);
    EXPECT_EQ (section->titleLabel.getY(), 7);
    EXPECT_EQ (section->titleLabel.getHeight(), 15);

    // Rows of 40 with 20 between from y = 15: the switch in the narrow column, its tab in the wide one.
    QuorToggleButton* toggles[] = { &section->adsrOnOffButton1, &section->adsrOnOffButton2, &section->adsrOnOffButton3,
                                    &section->lfoOnOffButton1, &section->lfoOnOffButton2, &section->lfoOnOffButton3 };
    const auto all = tabs();
    for (size_t i = 0; i < all.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (toggles[i]->getBounds(), juce::Rectangle<int> (0, 15 + 60 * (int) i, 18, 40));
        EXPECT_EQ (all[i].button->getBounds(), juce::Rectangle<int> (18, 15 + 60 * (int) i, 162, 40));
    }

    // The frame at x 195 and 585, y 15 and 385, with squares at its corners.
    for (const auto& tab : tabs())
        tab.page->setVisible (false);
    const auto image = guitest::snapshot (*section);
    EXPECT_TRUE (guitest::pixelNear (image, 195, 200, Palette::grey, 40));
    EXPECT_TRUE (guitest::pixelNear (image, 585, 200, Palette::grey, 40));
    EXPECT_TRUE (guitest::pixelNear (image, 400, 15, Palette::grey, 40));
    EXPECT_TRUE (guitest::pixelNear (image, 300, 385, Palette::grey, 40));
    EXPECT_TRUE (guitest::pixelNear (image, 582, 382, juce::Colour (0x99ffffff), 20));
    EXPECT_EQ (image.getPixelAt (400, 200).getAlpha(), 0) << "the section paints no ground";

    // A section of no size lays out without a negative size anywhere.
    section->setBounds (0, 0, 0, 0);
    for (auto* child : section->getChildren())
        EXPECT_TRUE (child->getWidth() >= 0 && child->getHeight() >= 0) << child->getName();
}

TEST_F (RightBottomSectionTest, APageIsFaintWhileItsSwitchIsOffAlsoWhenSwitchedFromAnotherThread)
{
    // The default sound has the third envelope and LFOs 2 and 3 switched off.
    const float startAlphas[] = { 1.0f, 1.0f, 0.2f, 1.0f, 0.2f, 0.2f };
    const auto all = tabs();
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_FLOAT_EQ (all[i].page->getAlpha(), startAlphas[i]) << all[i].parameterId;

    setParameter (processor.parameters, "LFO2ONOFF", 1.0f);
    EXPECT_FLOAT_EQ (section->lfoPanel2.getAlpha(), 1.0f);

    // From the host's thread: the page changes on the message thread only.
    section->setBounds (0, 0, 412, 244);
    guitest::TestEditorFrame frame;
    frame.hold (*section);
    section->lfoButton1.clickCallback();
    auto& recorder = liveviews::RepaintRecorder::installOn (section->lfoPanel1);
    std::thread host ([this] { setParameter (processor.parameters, "LFO1ONOFF", 0.0f); });
    host.join();
    EXPECT_TRUE (runMessagesUntil ([this] { return section->lfoPanel1.getAlpha() == 0.2f; }));
    EXPECT_EQ (recorder.offMessageThread, 0);
    EXPECT_FALSE (recorder.areas.empty());

    // The toggles show the state in the accent colour.
    EXPECT_EQ (section->lfoOnOffButton1.onColour, Palette::accentRed);
    EXPECT_EQ (section->lfoOnOffButton1.offColour, Palette::accentRed.withAlpha ((juce::uint8) 0x33));
}

TEST_F (RightBottomSectionTest, OnlyATabDroppedBackOnItselfSelectsItLabelsAreNotTaken)
{
    section->setBounds (0, 0, 412, 244);
    auto& lfo1 = section->lfoButton1;
    const auto overLfo1 = section->getLocalPoint (&lfo1, lfo1.getLocalBounds().getCentre());
    const auto overLfo2 = section->getLocalPoint (&section->lfoButton2, section->lfoButton2.getLocalBounds().getCentre());

    EXPECT_TRUE (section->isInterestedInDragSource (droppedFrom (lfo1, overLfo1)));
    EXPECT_FALSE (section->isInterestedInDragSource (droppedFrom (section->modWheelLabel, overLfo1)));

    section->itemDropped (droppedFrom (lfo1, overLfo2));
    expectSelected (0);
    section->itemDropped (droppedFrom (section->velocityLabel, overLfo1));
    expectSelected (0);
    section->itemDropped (droppedFrom (lfo1, overLfo1));
    expectSelected (3);

    // Clicks on the section itself fall through to what lies below it.
    section->setVisible (true);
    auto* hit = section->getComponentAt (section->frameBounds.getCentre());
    EXPECT_TRUE (hit == &section->lfoPanel1 || section->lfoPanel1.isParentOf (hit));
    EXPECT_EQ (section->getComponentAt (juce::Point<int> { 1, 230 }), nullptr);
}

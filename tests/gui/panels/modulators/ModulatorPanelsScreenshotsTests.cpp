// The filter, envelope and LFO pages and their menus as a musician sees them,
// at the editor's default width (1000) and at its minimum size (600 × 350),
// written to <build>/screenshots/.
#include "../../editor/EditorTestSupport.h"
#include "gui/panels/modulators/FilterMenuItemComponent.h"
#include "gui/panels/modulators/FilterSelectButton.h"
#include "gui/toolkit/Palette.h"

#include <tuple>
#include <utility>

using namespace editortest;

namespace
{
class ModulatorPanelsScreenshots : public EditorFixture
{
protected:
    void setParameter (const juce::String& id, float value)
    {
        auto* parameter = processor->parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    void atSize (int width, int height)
    {
        editor->setSize (width, height);
        runMessages (50);
    }

    juce::Image shot()
    {
        for (int i = 0; i < 10; ++i)
        {
            runMessages (10);
            editor->editorClock.tick();
        }
        return guitest::snapshot (*editor);
    }

    void filterPage()
    {
        setParameter ("FILTERTYPE", 2.0f);
        setParameter ("FILTERRES", 4.0f);
        setParameter ("FILTERMIX", 1.0f);
        processor->liveCutoff1 = 1500.0f;
    }

    RightBottomSection& modulators() { return editor->rightSection.rightBottomSection; }
};
} // namespace

TEST_F (ModulatorPanelsScreenshots, FilterLadderLp4AndEnvelopePage)
{
    filterPage();
    modulators().adsrButton1.triggerClick();
    setParameter ("ADSR1SHAPE", 5.0f);

    for (auto [w, h, name] : { std::tuple { 1000, 593, "modulators-filter-lp4-adsr1" }, std::tuple { 600, 350, "modulators-filter-lp4-adsr1-minimum" } })
    {
        atSize (w, h);
        guitest::saveScreenshot (shot(), name);
    }
}

TEST_F (ModulatorPanelsScreenshots, FilterWithNoVoiceSoundingAndASyncedLfo)
{
    // No note: the response sits at the knob's 2,821 Hz; the envelope amount
    // of 20 at its knob's centre; LFO 2 synced at "1/8", its right-click
    // popup open beside the knob.
    setParameter ("FILTERTYPE", 1.0f);
    setParameter ("FILTERFREQ", 2821.0f);
    setParameter ("FILTERRES", 2.0f);
    setParameter ("AMOUNT", 20.0f);
    setParameter ("LFO2ONOFF", 1.0f);
    setParameter ("LFO2SYNC", 1.0f);
    setParameter ("LFO2SYNCMULT", 7.0f);
    modulators().lfoButton2.triggerClick();

    for (auto [w, h, name] : { std::tuple { 1000, 593, "modulators-filter-idle-lfo2-synced" },
                               std::tuple { 600, 350, "modulators-filter-idle-lfo2-synced-minimum" } })
    {
        atSize (w, h);
        TavrinSlider* syncKnob = nullptr;
        for (auto* child : modulators().lfoPanel2.getChildren())
            if (child->getName() == "LFO2SYNCMULT")
                syncKnob = dynamic_cast<TavrinSlider*> (child);
        ASSERT_NE (syncKnob, nullptr);
        editor->setCurrentSlider (syncKnob);
        const auto at = boundsInEditor (*editor, *syncKnob).getTopRight();
        editor->setupRightClickComponent (at, 7.0f, 0.0f, 10.0f, nullptr, {}, {});
        guitest::saveScreenshot (shot(), name);
        editor->rightClickComponent->setVisible (false);
    }
}

TEST_F (ModulatorPanelsScreenshots, FilterInSilenceWithRowsOnItsKnobs)
{
    // No note, the mod wheel (at 0) on FREQ, LFO 1 on RES and OVERDRIVE, an
    // LFO on MIX: the LP4 curve sits at the host's 214.8 Hz with its knob's
    // resonance peak, drive lift and mix floor.
    processor->prepareToPlay (48000.0, 512);
    for (auto [source, id] : { std::pair { "MODWHEEL", "FILTERFREQ" }, std::pair { "LFO1", "FILTERRES" },
                               std::pair { "LFO1", "FILTEROVERDRIVE" }, std::pair { "LFO2", "FILTERMIX" } })
        processor->addConnection (source, id, "NONE", -1, false, 0.5f);
    setParameter ("FILTERTYPE", 2.0f);
    setParameter ("FILTERFREQ", 13300.0f);

    for (auto [w, h, name] : { std::tuple { 1000, 593, "modulators-filter-silent-rows" },
                               std::tuple { 600, 350, "modulators-filter-silent-rows-minimum" } })
    {
        atSize (w, h);
        shot();
        setParameter ("FILTERFREQ", 214.8f);
        setParameter ("FILTERRES", 7.0f);
        setParameter ("FILTEROVERDRIVE", 0.5f);
        setParameter ("FILTERMIX", 0.7f);
        guitest::saveScreenshot (shot(), name);
        // The panel over the editor's background, three times as large, to
        // look at the curve closely.
        const auto panel = boundsInEditor (*editor, editor->leftSection.filterPanel);
        guitest::saveScreenshot (editor->createComponentSnapshot (panel, true, 3.0f), juce::String (name) + "-panel");
        setParameter ("FILTERFREQ", 13300.0f);
    }
    processor->releaseResources();
}

TEST_F (ModulatorPanelsScreenshots, LfoPageSineAndTable)
{
    filterPage();
    modulators().lfoButton1.triggerClick();

    for (auto [shape, w, h, name] : { std::tuple { 1.0f, 1000, 593, "modulators-lfo1-sine" },
                                      std::tuple { 13.0f, 1000, 593, "modulators-lfo1-table3" },
                                      std::tuple { 1.0f, 600, 350, "modulators-lfo1-sine-minimum" } })
    {
        setParameter ("LFO1WAVETYPE", shape);
        setParameter ("LFO1PHASE", 0.25f);
        atSize (w, h);
        guitest::saveScreenshot (shot(), name);
    }
}

TEST_F (ModulatorPanelsScreenshots, CurveAndShapeMenus)
{
    setParameter ("ADSR1SHAPE", 1.0f);
    setParameter ("LFO1WAVETYPE", 4.0f);

    for (auto [w, h, suffix] : { std::tuple { 1000, 593, "" }, std::tuple { 600, 350, "-minimum" } })
    {
        atSize (w, h);
        modulators().adsrPanel1.onShapeMenuRequested();
        guitest::saveScreenshot (shot(), juce::String ("modulators-curve-menu") + suffix);
        editor->adsrMenus[0]->onShapeSelected (14);   // an empty cell only closes it

        modulators().lfoPanel1.onShapeMenuRequested();
        guitest::saveScreenshot (shot(), juce::String ("modulators-lfo-menu") + suffix);
        editor->lfoMenus[0]->onShapeSelected (4);
        runMessages (20);
    }
}

TEST_F (ModulatorPanelsScreenshots, FilterTypeMenuEntries)
{
    // The ten entries as the open menu stacks them, for a picture 1.75 times
    // as wide as the type button it opened from.
    filterPage();
    atSize (1000, 593);
    shot();
    auto& button = editor->leftSection.filterPanel.filter1.filterSelectButton;
    auto menu = button.createTypeMenu();

    juce::Component column;
    juce::Rectangle<int> content;
    const auto entries = guitest::stackMenuEntries<FilterMenuItemComponent> (menu, column, 0, 0, content);
    ASSERT_EQ (entries.size(), 10u);
    const auto width = content.getWidth(), y = content.getHeight();
    column.setSize (width, y);

    const auto image = guitest::render (width, y, Palette::grey, [&] (juce::Graphics& g)
    {
        g.drawImageAt (column.createComponentSnapshot (column.getLocalBounds(), true, 1.0f), 0, 0);
    });
    guitest::saveScreenshot (image, "modulators-filter-type-menu");

    for (auto* entry : entries)
        column.removeChildComponent (entry);
}

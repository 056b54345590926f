// The right column: displays, SLOP, the preset bars and VOICE VARIANCE above
// the modulator area, and the relays to the editor.
#include "gui/editor/RightSection.h"
#include "gui/presets/PresetViewTestSupport.h"
#include "SectionTestSupport.h"

using presetviewtest::click;
using presetviewtest::DialogStandIn;

namespace
{
// Builds a RightSection on a processor and checks it from outside: its layout in pixels, the
// requests it relays to the editor, and the console record that saving leaves behind. The tests
// reach into the section's public children, fire a child's own request and look at what the
// section passes on. The processor comes from the base fixture, so the base SetUp has to run
// before the section is built, and the section is destroyed before the base TearDown.
class RightSectionTest : public presetviewtest::PresetViewFixture
{
protected:
    void SetUp() override
    {
        PresetViewFixture::SetUp();
        manager = std::make_unique<DragAndDropManager> (*processor);
        section = std::make_unique<RightSection> (sizer, processor->parameters, *processor, *manager, communication);
        section->setBounds (718, 25, 418, 650);
    }

    void TearDown() override
    {
        section.reset();
        PresetViewFixture::TearDown();
    }

    std::pair<juce::String, float> consoleRecord()
    {
        const auto readOut = processor->readLastChange();
        return { readOut.id, readOut.value };
    }

    // Declared first, so the scale is in force before the section is built and is restored only
    // after the other members are gone.
    guitest::ScopedGuiScale scale { 1173 };
    std::unique_ptr<DragAndDropManager> manager;
    knobtest::RecordingCommunication communication;
    GlobalSizer sizer;
    std::unique_ptr<RightSection> section;
};
} // namespace

TEST_F (RightSectionTest, LaysOutTheWorkedExampleOfA1173PixelEditor)
{
    auto& s = *section;
    struct Case
    {
        const char* what;
        juce::Component* component;
        juce::Rectangle<int> bounds;
    };
    // The rows are stacked without gaps: the knob ends at 201 + 135 = 336, where the variation bar
    // starts, and that ends at 361, where VOICE VARIANCE starts. Both columns end at 386, and the
    // modulator area fills the rest, 406 + 244 = 650, the section's height.
    const Case cases[] = {
        { "scope", &s.scope, { 19, 9, 180, 180 } },
        { "output view", &s.outputGain, { 237, 9, 167, 51 } },
        { "SLOP knob", &s.slopKnob, { 19, 201, 180, 135 } },
        { "SLOP label", &s.slopLabel, { 19, 201, 180, 135 } },
        { "variation bar", &s.variationPresetBar, { 19, 336, 180, 25 } },
        { "VOICE VARIANCE", &s.voiceVarianceButton, { 19, 361, 180, 25 } },
        { "console", s.console.get(), { 237, 85, 180, 219 } },
        { "modulator area", &s.rightBottomSection, { 6, 406, 412, 244 } },
        { "main bar", &s.mainPresetBar, { 237, 336, 180, 50 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.component->getBounds(), c.bounds) << c.what;
    EXPECT_EQ (s.scopeArea, s.scope.getBounds());

    // The label lies over the knob without taking its clicks.
    s.setVisible (true);
    // The hit test finds nothing in an invisible component, hence setVisible before it.
    EXPECT_EQ (s.getComponentAt (s.slopLabel.getBounds().getCentre()), &s.slopKnob);
    EXPECT_EQ (s.slopLabel.getJustificationType(), juce::Justification::centred);

    // The main bar opens the browser; the variation bar is only its list.
    EXPECT_TRUE (s.mainPresetBar.patchesOpensBrowser);
    EXPECT_FALSE (s.variationPresetBar.showButtons);
    EXPECT_TRUE (s.variationPresetBar.isVariation);
    for (auto* button : { &s.variationPresetBar.saveButton, &s.variationPresetBar.saveAsButton,
                          &s.variationPresetBar.patchesButton })
        EXPECT_TRUE (button->getBounds().isEmpty()) << button->getName();

    // Corner marks around the scope.
    guitest::ScopedEditorLook look;
    // The scope spans x 19 to 199 and y 9 to 189. The samples lie 3 pixels from a corner along its
    // edges.
    const auto image = guitest::snapshot (s);
    EXPECT_TRUE (guitest::pixelNear (image, 19 + 3, 9, Palette::grey, 60));
    EXPECT_TRUE (guitest::pixelNear (image, 19, 9 + 3, Palette::grey, 60));
    EXPECT_TRUE (guitest::pixelNear (image, 199 - 3, 189, Palette::grey, 60));
}

TEST_F (RightSectionTest, EachRequestOfAChildReachesExactlyItsCallbackAndNothingWhileNoneIsInstalled)
{
    auto& s = *section;
    auto& bottom = s.rightBottomSection;

    // Nothing installed: every request does nothing.
    for (auto* panel : std::initializer_list<LfoComponent*> { &bottom.lfoPanel1, &bottom.lfoPanel2, &bottom.lfoPanel3 })
        panel->onShapeMenuRequested();
    bottom.adsrPanel2.onShapeMenuRequested();
    click (s.voiceVarianceButton);
    bottom.lfoButton1.dragStartCallback ({ 1, 1 });

    std::map<juce::String, int> heard;
    juce::StringArray names;
    // The name is copied into the returned lambda, while the map is shared by reference, so the
    // counters all write to the same place.
    const auto count = [&heard] (const char* name) { return [&heard, name] { ++heard[name]; }; };
    s.showLfoMenu1 = count ("lfo1");
    s.showLfoMenu2 = count ("lfo2");
    s.showLfoMenu3 = count ("lfo3");
    s.showAdsrMenu1 = count ("adsr1");
    s.showAdsrMenu2 = count ("adsr2");
    s.showAdsrMenu3 = count ("adsr3");
    s.onVoiceVarianceClicked = count ("voice variance");
    s.onPatchesClicked = count ("patches");
    s.onPresetNameChosen = [&names] (const juce::String& name) { names.add ("main " + name); };
    s.onVoiceVarPresetChanged = [&names] (juce::String name) { names.add ("var " + name); };
    std::vector<juce::Point<int>> drags;
    s.onModulationDragStarted = [&drags] (juce::Point<int> p) { drags.push_back (p); };

    struct Case
    {
        const char* heard;
        std::function<void()> request;
    };
    const Case cases[] = {
        { "lfo1", [&] { bottom.lfoPanel1.onShapeMenuRequested(); } },
        { "lfo2", [&] { bottom.lfoPanel2.onShapeMenuRequested(); } },
        { "lfo3", [&] { bottom.lfoPanel3.onShapeMenuRequested(); } },
        { "adsr1", [&] { bottom.adsrPanel1.onShapeMenuRequested(); } },
        { "adsr2", [&] { bottom.adsrPanel2.onShapeMenuRequested(); } },
        { "adsr3", [&] { bottom.adsrPanel3.onShapeMenuRequested(); } },
        { "voice variance", [&] { click (s.voiceVarianceButton); } },
        { "patches", [&] { click (s.mainPresetBar.patchesButton); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.heard);
        heard.clear();
        c.request();
        // Comparing the whole map catches a wrong callback, an extra one and a double call at
        // once, since operator[] adds an entry for whatever was called.
        EXPECT_EQ (heard, (std::map<juce::String, int> { { c.heard, 1 } }));
    }

    s.mainPresetBar.onPresetSelected ("Lead");
    s.variationPresetBar.onPresetSelected ("Wide");
    EXPECT_EQ (names, juce::StringArray ({ "main Lead", "var Wide" }));

    bottom.adsrButton2.dragStartCallback ({ 7, 8 });
    bottom.velocityLabel.onMouseDragged ({ 0, 0 });
    // The earlier drag, made with no callback installed, must not turn up here. The point (0, 0)
    // is passed on like any other.
    EXPECT_EQ (drags, (std::vector<juce::Point<int>> { { 7, 8 }, { 0, 0 } }));
}

TEST_F (RightSectionTest, SaveOnTheMainBarPostsTheReadOutSavedAndSaveAsDoesNot)
{
    auto& bar = section->mainPresetBar;
    saveMain ("Shown", 0.3f);
    bar.refreshPresetList();
    // Shows the name without notifying, so no selection runs before the click.
    bar.presetBox.setText ("Shown", juce::dontSendNotification);

    // Puts another record in place first, so SAVED can only come from the click.
    processor->lastChange.store (processor->parameters.getParameter ("OUTGAIN")->getParameterIndex(), 0.0f);
    click (bar.saveButton);
    EXPECT_EQ (consoleRecord(), (std::pair<juce::String, float> { "SAVED", 0.0f }));

    // Without this second store, SAVED from the first half would still be the record.
    processor->lastChange.store (processor->parameters.getParameter ("OUTGAIN")->getParameterIndex(), 0.0f);
    DialogStandIn dialog (bar.fileChooser);
    click (bar.saveAsButton);
    dialog.answer (mainFolder().getChildFile ("Another.qv"));
    // The file proves that Save As really wrote, so the unchanged record below is not just the
    // result of a click that did nothing.
    ASSERT_TRUE (mainFolder().getChildFile ("Another.qv").existsAsFile());
    EXPECT_EQ (consoleRecord().first, "OUTGAIN");
}

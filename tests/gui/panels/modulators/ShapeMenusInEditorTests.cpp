// The envelope curve and LFO shape menus as the editor opens and closes them
// for a user's mouse and keys.
#include "gui/editor/EditorTestSupport.h"

using namespace editortest;

TEST (ShapeMenusInEditorOnDesktop, EscapeClosesAnEnvelopeOrLfoShapeMenuWithoutAChoice)
{
    // Keys go in through the window's peer, which exists only while the editor is on a desktop.
    GUITEST_REQUIRE_DISPLAY();
    QuorvaneAudioProcessor processor;
    QuorvaneAudioProcessorEditor editor (processor);
    // Declared after the editor, so the window is gone before the editor it shows.
    guitest::ScopedDesktopWindow window (editor, { 10, 10 });
    auto* peer = editor.getPeer();
    ASSERT_NE (peer, nullptr);
    auto& bottom = editor.rightSection.rightBottomSection;

    const auto clickOn = [] (juce::Component& c, juce::Point<int> at)
    {
        sendMouse (c, at, knobtest::leftButton);
        // Empty modifiers mean that no button is held, which makes this second event the release.
        sendMouse (c, at, {});
    };
    const auto pictureOf = [] (juce::Component& panel, const juce::String& name) -> juce::Component*
    {
        for (auto* child : panel.getChildren())
            if (child->getName() == name)
                return child;
        return nullptr;
    };

    struct Case
    {
        const char* what;
        juce::Component& page;
        juce::Component& panel;
        const char* picture;
        juce::Component& menu;
        const char* parameterId;
    };
    // Menus are indexed from 0 but buttons and panels are numbered from 1, so adsrButton2 goes
    // with adsrMenus[1] and lfoButton3 with lfoMenus[2].
    const Case cases[] = {
        { "filter envelope", bottom.adsrButton2, bottom.adsrPanel2, "AdsrSelectButton", *editor.adsrMenus[1], "FILTERADSRSHAPE" },
        { "LFO 3", bottom.lfoButton3, bottom.lfoPanel3, "LfoSelectButton", *editor.lfoMenus[2], "LFO3WAVETYPE" },
    };

    // The cases share one editor, so the first has to leave its menu and shadow closed before the
    // second clicks its tab.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto* parameter = processor.parameters.getParameter (c.parameterId);
        const auto before = parameter->getValue();

        // Open it as a user does: the page's tab, then the picture.
        clickOn (c.page, c.page.getLocalBounds().getCentre());
        ASSERT_TRUE (c.panel.isShowing());
        auto* picture = pictureOf (c.panel, c.picture);
        ASSERT_NE (picture, nullptr);
        clickOn (*picture, { picture->getWidth() / 2, picture->getHeight() / 4 });
        ASSERT_TRUE (c.menu.isVisible());
        EXPECT_TRUE (editor.shadowBackground.isVisible());

        // Without this step, a menu that closed on whatever key came first would pass too.
        peer->handleKeyPress (juce::KeyPress ('a', {}, 'a'));
        runMessages (5);
        EXPECT_TRUE (c.menu.isVisible()) << "another key leaves it open";

        peer->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
        runMessages (5);
        EXPECT_FALSE (c.menu.isVisible());
        EXPECT_FALSE (editor.shadowBackground.isVisible());
        // An exact comparison is right here, because closing must not write the parameter at all.
        EXPECT_EQ (parameter->getValue(), before) << "nothing chosen";
    }
}

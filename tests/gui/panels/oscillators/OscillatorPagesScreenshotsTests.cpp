// The four oscillator and voice pages as a musician sees them in the editor,
// at the default size and at the smallest, and the waveform menu's entries,
// written to <build>/screenshots/ for a person to look at.
#include "gui/editor/EditorTestSupport.h"
#include "gui/panels/oscillators/WaveMenuItemComponent.h"
#include "gui/panels/oscillators/WaveSelectButton.h"

using namespace editortest;

namespace
{
class OscillatorPagesScreenshots : public EditorFixture
{
protected:
    void showPage (juce::TextButton& tab, int editorWidth, int editorHeight)
    {
        editor->setSize (editorWidth, editorHeight);
        tab.triggerClick();
        runMessages (100);
    }

    // The editor's upper left section, where the pages show, enlarged.
    void savePage (const juce::String& name)
    {
        auto& section = editor->leftSection.leftTopSection;
        const auto area = boundsInEditor (*editor, section);
        guitest::saveScreenshot (editor->createComponentSnapshot (area, true, 2.0f), name);
        guitest::saveScreenshot (guitest::snapshot (*editor), name + "-editor");
    }

    LeftTopSection& pages() { return editor->leftSection.leftTopSection; }
};

struct Size
{
    const char* name;
    int width, height;
};
const Size sizes[] { { "default", 1000, 593 }, { "minimum", 600, 356 } };
} // namespace

TEST_F (OscillatorPagesScreenshots, EachPageAtTheDefaultAndTheSmallestSize)
{
    for (const auto& size : sizes)
    {
        for (auto [tab, name] : { std::pair<juce::TextButton*, const char*> { &pages().oscMacroTab, "osc-macro" },
                                  { &pages().oscillatorsTab, "oscillators" },
                                  { &pages().voiceControlTab, "voice-control" },
                                  { &pages().settingsTab, "settings" } })
        {
            SCOPED_TRACE (name);
            showPage (*tab, size.width, size.height);
            savePage (juce::String ("page-") + name + "-" + size.name);
        }
    }
}

TEST_F (OscillatorPagesScreenshots, WaveformMenuEntries)
{
    for (const auto& size : sizes)
    {
        showPage (pages().oscillatorsTab, size.width, size.height);
        auto& selector = pages().oscPanel.rows[1]->waveSelector;
        guitest::snapshot (selector);
        selector.waveform = 3;

        // The entries as the menu stacks them, on the menu's dark ground.
        auto menu = selector.buildMenu();
        juce::Component column;
        juce::Rectangle<int> content;
        const auto entries = guitest::stackMenuEntries<WaveMenuItemComponent> (menu, column, 4, 4, content);
        ASSERT_EQ (entries.size(), 8u);
        column.setSize (content.getRight() + 4, content.getBottom() + 4);

        struct Ground : juce::Component
        {
            void paint (juce::Graphics& g) override { g.fillAll (findColour (juce::PopupMenu::backgroundColourId)); }
        } ground;
        ground.setSize (column.getWidth(), column.getHeight());
        ground.addAndMakeVisible (column);
        guitest::saveScreenshot (ground.createComponentSnapshot (ground.getLocalBounds(), true, 2.0f),
                                 juce::String ("wave-menu-open-") + size.name);

        for (auto* entry : entries)
            column.removeChildComponent (entry);
    }
}

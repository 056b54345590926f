#pragma once

#include "gui/panels/matrix/ModMatrixPanel.h"
#include "gui/panels/oscillators/OscMacroSection.h"
#include "gui/panels/oscillators/OscPanel.h"
#include "gui/panels/oscillators/SettingsPanel.h"
#include "gui/panels/oscillators/SynthControls.h"
#include "gui/toolkit/ButtonWithLineLAF.h"
#include "gui/toolkit/QuorSection.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>

class DragAndDropManager;
class QuorvaneAudioProcessor;
class SliderCommunicationInterface;
struct GlobalSizer;

// The upper part of the editor's left column: five pages (oscillator macros,
// oscillators, voice controls, modulation matrix, settings), one shown at a
// time in a frame whose top edge carries the page's title, chosen by a column
// of tabs joined to the frame by lines. The open page is held only in which
// page is visible, the tabs' colours and the title. Showing the matrix page
// always rebuilds its rows. Message thread.
class LeftTopSection : public QuorSection
{
public:
    LeftTopSection (GlobalSizer& sizer, juce::AudioProcessorValueTreeState& parameters, QuorvaneAudioProcessor& processor,
                    DragAndDropManager& dragAndDropManager, SliderCommunicationInterface& communication);
    ~LeftTopSection() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // x of the frame's right-hand corners; the left section lines it up with
    // the effects panel's frame below.
    int frameRightX = 0;

    SettingsPanel settingsPanel;
    OscPanel oscPanel;
    OscMacroSection oscMacroSection;
    SynthControls synthControls;
    ModMatrixPanel modMatrixPanel;

    juce::TextButton oscMacroTab { "OSC MACRO", "OSC MACRO" }, oscillatorsTab { "OSCILLATORS", "OSCILLATORS" },
        voiceControlTab { "V. CONTROL", "V. CONTROL" }, modMatrixTab { "MOD MATRIX", "MOD MATRIX" },
        settingsTab { "SETTINGS", "SETTINGS" };

    juce::Label titleLabel { "OSCILLATOR MACROS", "OSCILLATOR MACROS" };
    int titleCentreY = 0, titleRight = 0;
    std::array<juce::Line<float>, 5> tabLines;
    std::array<juce::Colour, 5> tabColours;
    juce::Label spacerLabel;
    juce::Rectangle<int> frameBounds;

private:
    struct Page
    {
        juce::TextButton& tab;
        juce::Component& panel;
        const char* title;
    };

    // The five pages in tab order.
    std::array<Page, 5> pages();
    void selectPage (size_t index);
    void copyTabColours();

    ButtonWithLineLAF tabLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LeftTopSection)
};

#pragma once

#include "gui/toolkit/EditorAsyncUpdater.h"
#include "gui/toolkit/DragAndDropManager.h"
#include "gui/editor/ModSourceButton.h"
#include "gui/panels/matrix/ModSourceLabel.h"
#include "gui/panels/modulators/ADSRPanel.h"
#include "gui/panels/modulators/LfoComponent.h"
#include "gui/toolkit/ButtonWithLineLAF.h"
#include "gui/toolkit/QuorSection.h"
#include "gui/toolkit/QuorToggleButton.h"
#include "gui/toolkit/TavrinTitleLabel.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <atomic>
#include <functional>

class QuorvaneAudioProcessor;
class SliderCommunicationInterface;
struct GlobalSizer;

// The modulator area under the right section: the three envelope and three
// LFO pages, one shown at a time in a thin frame titled with its name, chosen
// by a column of tabs that are also the modulation sources "ADSR1" … "LFO3"
// (drag one onto a knob), each beside its on/off switch; below the page the
// draggable labels of the mod wheel, key tracking, velocity and aftertouch.
// A page whose on/off parameter is 0 is drawn faint (alpha 0.2), hidden or
// not. It passes its pages' shape-menu requests and its sources' drag starts
// up to the callbacks its owner installs.
//
// Message thread, but for the switches' state callbacks, which run on the
// thread that changed the parameter: they store the page's alpha and hand
// the change to the message thread (an async update).
class RightBottomSection : public QuorSection,
                           private EditorAsyncUpdater
{
public:
    RightBottomSection (GlobalSizer& sizer, juce::AudioProcessorValueTreeState& parameters,
                        QuorvaneAudioProcessor& processor, DragAndDropManager& dragAndDropManager,
                        SliderCommunicationInterface& communication);
    ~RightBottomSection() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Only the tabs are taken; one dropped back on its own tab selects it.
    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    // Installed by the owner.
    std::function<void()> openLfoMenu1, openLfoMenu2, openLfoMenu3, openAdsrMenu1, openAdsrMenu2, openAdsrMenu3;
    std::function<void (juce::Point<int>)> onSourceDragStarted;

private:
    // Each page's alpha as its switch last set it, read on the message thread.
    std::array<std::atomic<float>, 6> pageAlphas;

public:
    TavrinTitleLabel titleLabel { "ADSR 1" };

    ModSourceButton lfoButton1 { "LFO 1", "LFO 1", "LFO1" }, lfoButton2 { "LFO 2", "LFO 2", "LFO2" },
        lfoButton3 { "LFO 3", "LFO 3", "LFO3" }, adsrButton1 { "ADSR 1", "ADSR 1", "ADSR1" },
        adsrButton2 { "ADSR 2", "ADSR 2", "ADSR2" }, adsrButton3 { "ADSR 3", "ADSR 3", "ADSR3" };

    QuorToggleButton lfoOnOffButton1, lfoOnOffButton2, lfoOnOffButton3, adsrOnOffButton1, adsrOnOffButton2,
        adsrOnOffButton3;

    LfoComponent lfoPanel1, lfoPanel2, lfoPanel3;
    ADSRPanel adsrPanel1, adsrPanel2, adsrPanel3;

    ButtonWithLineLAF tabLookAndFeel;
    juce::Rectangle<int> frameBounds;

    ModSourceLabel modWheelLabel { "MODWHEEL", "MODWHEEL", "MODWHEEL" }, keyTrackLabel { "KEYTRACK", "KEYTRACK", "KEYTRACK" },
        velocityLabel { "VELOCITY", "VELOCITY", "VELOCITY" }, aftertouchLabel { "AFTERTOUCH", "AFTERTOUCH", "AFTERTOUCH" };

    // One per tab in the order ADSR 1, ADSR 2, ADSR 3, LFO 1, LFO 2, LFO 3:
    // the line from the tab's right edge into its box, and its colour.
    std::array<juce::Line<float>, 6> tabLines;
    std::array<juce::Colour, 6> tabColours;

private:
    struct Tab
    {
        ModSourceButton& button;
        QuorToggleButton& toggle;
        juce::Component& page;
    };

    // The tabs in the order ADSR 1, ADSR 2, ADSR 3, LFO 1, LFO 2, LFO 3.
    std::array<Tab, 6> tabs();

    void selectTab (size_t index);
    void copyTabColours();
    void handleAsyncUpdate() override;
    void applyPageAlphas();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RightBottomSection)
};

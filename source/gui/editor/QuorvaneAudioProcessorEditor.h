#pragma once

#include "gui/editor/BackgroundDrawableComponent.h"
#include "gui/editor/CreditsComponent.h"
#include "gui/toolkit/DragAndDropManager.h"
#include "gui/editor/GlobalSizer.h"
#include "gui/editor/LeftSection.h"
#include "gui/editor/LineComponent.h"
#include "gui/editor/ResizingAnimation.h"
#include "gui/editor/RightClickComponent.h"
#include "gui/editor/RightSection.h"
#include "gui/editor/ShadowBackgroundComponent.h"
#include "gui/toolkit/SliderCommunicationInterface.h"
#include "gui/panels/modulators/AdsrMenuPanel.h"
#include "gui/panels/modulators/LfoMenuPanel.h"
#include "gui/panels/voicevariance/VoiceVarWindow.h"
#include "gui/toolkit/BasicLAF.h"
#include "gui/toolkit/EditorContext.h"
#include "gui/presets/AlertWindowComponent.h"
#include "gui/presets/PresetsWindow.h"

#include <algorithm>
#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

class QuorvaneAudioProcessor;

// The plug-in's window. The host asks the processor for it (createEditor),
// owns it and destroys it when it closes the window; the processor lives on.
//
// It owns every visible part of the interface: the background picture, the
// left and right sections with their pages, and the overlays laid over them
// (preset browser, voice-variance window, six shape menus, overwrite question,
// credits), each built once and shown or hidden. It is the hub between them:
// it installs the callbacks through which the sections and overlays open and
// close each other and keep the preset bars in step, and the five editor
// hooks of the processor. It sizes itself from the display (0.7 of its
// height, then a fixed ratio of 1.686, at least 600 × 350; as on a 1600 ×
// 1000 display when there is none), holds the size unit its panels lay
// themselves out and draw in (editorScale, set before any child is laid out), is the drag container of modulation
// drags (drawing the cable from the source to the pointer while one lasts)
// and the knobs' way to their right-click popup, and feeds the read-out
// console from every fourth tick of its clock.
//
// Threads: everything runs on the message thread. The processor may call its
// hooks on any thread (a state restore, automation); they are set, emptied
// and called under the processor's editorHookLock, and each only posts its
// work to the message thread, where it finds nothing to do once this editor
// is gone. The editor's mouse listener hears only events of its own
// components, so two open instances never close each other's overlays.
class QuorvaneAudioProcessorEditor : public EditorContext,
                                     public juce::AudioProcessorEditor,
                                     public juce::DragAndDropContainer,
                                     public SliderCommunicationInterface
{
public:
    // The console takes the processor's newest read-out every this many clock
    // ticks (about 60 ms).
    static constexpr int consoleTicks = std::max (1, (60 + EditorClock::intervalMs / 2) / EditorClock::intervalMs);
    // The cable takes a pointer sample at most this often.
    static constexpr std::int64_t dragIntervalNs = 32'000'000;

    explicit QuorvaneAudioProcessorEditor (QuorvaneAudioProcessor&);
    ~QuorvaneAudioProcessorEditor() override;

    // The mouse handlers for every component of the editor: a press outside an open shape menu, the
    // preset browser or the voice-variance window closes it (and the shadow),
    // and one outside the right-click popup hides the popup; a drag moves the
    // modulation cable (one pointer sample per dragIntervalMs at most); every
    // release ends the cable and lays the editor out again.
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    // The layout pass; skipped while a mouse button is held, unless one is owed.
    void resized() override;

    // Hands the processor's newest parameter read-out to the console (the
    // clock does it every consoleTicks ticks).
    void pollConsole();

    // The knobs' right-click popup, opened at the pointer. The refresh
    // function is not kept: the popup rescans its own rows.
    void showRightClickMenu (TavrinSlider* knob, ModMatrixInterface* matrixInterface,
                             std::vector<ModulationDestination>& destinations, std::function<void()> reopen,
                             float value, float minimum, float maximum) override;
    void showRightClickMenu (TavrinSlider* knob, float value, float minimum, float maximum) override;
    void setCurrentSlider (TavrinSlider* knob) override;

    // Replaces the popup with a new one for the current knob, its top-left
    // corner at position (editor coordinates) but moved left and up to end
    // inside the editor, never past its left or top edge. An accepted value
    // goes to the current knob, if it still exists, and hides the popup; so
    // does Escape, without the value.
    void setupRightClickComponent (juce::Point<int> position, float value, float start, float end,
                                   ModMatrixInterface* matrixInterface,
                                   const std::vector<ModulationDestination>& destinations,
                                   std::function<void()> reopen);

    // A modulation source started a drag, or (a source label) dragged on: the
    // cable from where the drag started to the pointer. A call while a cable
    // is shown keeps its start and adds a pointer sample, at most one per
    // dragIntervalMs like the editor's own drag events.
    void startModulationDrag();
    // The same with the pointer at this point of the editor.
    void startModulationDragAt (juce::Point<int> pointer);

    // "VOICE VARIANCE": shows the window with the oscillator switches and the
    // voice count as they are now.
    void openVoiceVarWindow();

    // One look for every editor of the process, kept while any is open, so
    // that closing one leaves the others (and their menus) in it.
    const std::shared_ptr<BasicLAF> basicLaf = BasicLAF::getSharedInstance();

    LineComponent lineComponent;
    std::int64_t lastDragTime = 0;   // steady clock, nanoseconds
    bool dragActive = false;
    juce::Point<int> dragStart, dragEnd;
    // The clock of the cable's samples (nanoseconds); tests may replace it.
    std::function<std::int64_t()> dragClock { []
    {
        return (std::int64_t) std::chrono::duration_cast<std::chrono::nanoseconds> (
            std::chrono::steady_clock::now().time_since_epoch()).count();
    } };

    std::unique_ptr<juce::Drawable> backgroundDrawable;
    std::unique_ptr<BackgroundDrawableComponent> backgroundComponent;
    AlertWindowComponent alertWindow;
    CreditsComponent creditsComponent;
    // The popup (none until the first right click) and the knob it edits,
    // which may go while the popup is open (a matrix row rebuilt).
    std::unique_ptr<RightClickComponent> rightClickComponent;
    juce::Component::SafePointer<TavrinSlider> currentSlider;
    DragAndDropManager dragAndDropManager;
    QuorvaneAudioProcessor& audioProcessor;
    GlobalSizer globalSizer;
    PresetsWindow presetsWindow;
    LeftSection leftSection;
    RightSection rightSection;
    ShadowBackgroundComponent shadowBackground;
    ResizingAnimation resizingAnimation;
    VoiceVarWindow voiceVarWindow;

    // LFO 1, 2, 3 and the amplitude, filter and third envelope.
    std::array<std::unique_ptr<LfoMenuPanel>, 3> lfoMenus;
    std::array<std::unique_ptr<AdsrMenuPanel>, 3> adsrMenus;

    juce::String lastConsoleText;
    float lastConsoleValue = -1.0f;
    bool forceLayout = true;
    // The size the last layout pass laid out.
    juce::Rectangle<int> laidOutBounds;

private:
    // Whether a mouse event happened on this editor or one of its children.
    bool isOwnEvent (const juce::MouseEvent&) const;

    void buildShapeMenus();
    void showShapeMenu (juce::Component& menu);
    void hideShapeMenu (juce::Component& menu);
    void installSectionHooks();
    void installBrowserHooks();
    void installProcessorHooks();
    void removeProcessorHooks();

    // One pointer sample of the cable, unless the last was taken less than
    // dragIntervalNs ago.
    bool takeDragSample();

    // Posts work on this editor to the message thread; it is dropped once the
    // editor has gone. Any thread.
    void postToEditor (std::function<void (QuorvaneAudioProcessorEditor&)> work) const;

    // A name the processor or another preset view reports after the preset
    // was saved, restored or loaded: shown without loading it again.
    void showMainPresetName (const juce::String& name);
    void showVoiceVariationPresetName (const juce::String& name);

    // Sets a parameter of the main state from a menu's choice, as the host sees it.
    void setParameterFromMenu (const juce::String& parameterId, float normalisedValue);

    float rawValueOf (const juce::String& parameterId) const;
    void updateGlobalSizer();
    // The user area of the editor's display; a stand-in when there is none.
    juce::Rectangle<int> parentMonitorArea() const;

    const juce::Component::SafePointer<QuorvaneAudioProcessorEditor> safeThis { this };
    EditorClock::Id consoleTick = 0;
    int ticksSinceConsole = 0;
    std::uint32_t lastConsoleWrites = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvaneAudioProcessorEditor)
};

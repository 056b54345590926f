#pragma once

#include "gui/editor/BackgroundDrawableComponent.h"
#include "gui/editor/CreditsComponent.h"
#include "gui/editor/DragAndDropManager.h"
#include "gui/editor/GlobalSizer.h"
#include "gui/editor/LeftSection.h"
#include "gui/editor/ResizingAnimation.h"
#include "gui/editor/RightSection.h"
#include "gui/editor/ShadowBackgroundComponent.h"
#include "gui/editor/SliderCommunicationInterface.h"
#include "gui/panels/modulators/AdsrMenuPanel.h"
#include "gui/panels/modulators/LfoMenuPanel.h"
#include "gui/panels/voicevariance/VoiceVarWindow.h"
#include "gui/toolkit/BasicLAF.h"
#include "presets/AlertWindowComponent.h"
#include "presets/PresetsWindow.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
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
// height, then a fixed ratio of 1.686, at least 600 × 350), writes the size
// unit every panel lays itself out in, is the drag container of modulation
// drags and the knobs' way to their right-click popup, and feeds the
// read-out console every 60 ms.
//
// Threads: everything runs on the message thread. The processor may call its
// hooks on any thread (a state restore, automation); they are set, emptied
// and called under the processor's editorHookLock, and each only posts its
// work to the message thread, where it finds nothing to do once this editor
// is gone. The desktop-wide mouse listener acts only on events of this
// editor's own components, so two open instances never close each other's
// overlays.
class QuorvaneAudioProcessorEditor : public juce::AudioProcessorEditor,
                                     public juce::DragAndDropContainer,
                                     public juce::MultiTimer,
                                     public SliderCommunicationInterface
{
public:
    enum TimerId
    {
        consoleTimer = 0
    };
    static constexpr int consoleIntervalMs = 60;

    explicit QuorvaneAudioProcessorEditor (QuorvaneAudioProcessor&);
    ~QuorvaneAudioProcessorEditor() override;

    // The desktop-wide mouse handlers: a press outside an open shape menu, the
    // preset browser or the voice-variance window closes it (and the shadow);
    // every release lays the editor out again.
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    // The layout pass; skipped while a mouse button is held, unless one is owed.
    void resized() override;

    // Timer 0: hands the processor's newest parameter read-out to the console.
    void timerCallback (int timerId) override;

    // The knobs' right-click popup.
    void showRightClickMenu (TavrinSlider* knob, ModMatrixInterface* matrixInterface,
                             std::vector<ModulationDestination>& destinations, std::function<void()> reopen,
                             float value, float minimum, float maximum) override;
    void showRightClickMenu (TavrinSlider* knob, float value, float minimum, float maximum) override;
    void setCurrentSlider (TavrinSlider* knob) override;

    // A modulation source started a drag: the cable from it to the pointer.
    void startModulationDrag();

    // "VOICE VARIANCE": shows the window with the oscillator switches and the
    // voice count as they are now.
    void openVoiceVarWindow();

    std::unique_ptr<juce::Drawable> backgroundDrawable;
    std::unique_ptr<BackgroundDrawableComponent> backgroundComponent;
    AlertWindowComponent alertWindow;
    CreditsComponent creditsComponent;
    DragAndDropManager dragAndDropManager;
    BasicLAF basicLaf;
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

private:
    // Whether a mouse event happened on this editor or one of its children
    // (the desktop-wide listener hears every window of the process).
    bool isOwnEvent (const juce::MouseEvent&) const;

    void buildShapeMenus();
    void showShapeMenu (juce::Component& menu);
    void installSectionHooks();
    void installBrowserHooks();
    void installProcessorHooks();
    void removeProcessorHooks();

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

    const juce::Component::SafePointer<QuorvaneAudioProcessorEditor> safeThis { this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvaneAudioProcessorEditor)
};

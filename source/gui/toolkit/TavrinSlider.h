#pragma once

#include "gui/toolkit/DragAndDropManager.h"
#include "gui/toolkit/SliderCommunicationInterface.h"
#include "gui/toolkit/ModDestinationComponent.h"
#include "gui/toolkit/Palette.h"
#include "parameters/RelaxedAtomic.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

// The knob of the editor's continuous parameters. It draws itself: an arc
// (or, where a panel asks, a bar) showing the parameter's base value and,
// while a connection targets it, a ring from the base to the live modulated
// value. A modulation source dropped on it becomes a matrix row through the
// drag-and-drop manager. A right-button press never moves it: it asks the
// editor for the right-click popup.
//
// The attachments (TavrinSliderAttachment) feed it through setBaseValue,
// setModulatedValue and setIsModulated, from whichever thread changed the
// parameter or the matrix: those store atomically and hand the component work
// (moving the slider, repainting) to the message thread. Everything else runs
// on the message thread.
class TavrinSlider : public juce::Slider,
                     public ModDestinationComponent,
                     public juce::Timer,
                     public juce::AsyncUpdater
{
public:
    enum KnobStyle : int
    {
        arc = 0,              // the rotary arc with its modulation ring
        bar = 1,              // a horizontal bar with its modulation layer
        verticalBar = 2,      // a vertical bar 1.5 units wide and 8 tall, centred
        none = 3,             // nothing at all
        barNoModulation = 4   // the horizontal bar without its modulation layer
    };

    // The name is the ID of the parameter the knob shows: its component name
    // and its drop-target ID. The flag is accepted for the callers' sake.
    TavrinSlider (DragAndDropManager& manager, SliderCommunicationInterface& communication,
                  juce::String name, bool unusedFlag);
    ~TavrinSlider() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void valueChanged() override;
    void handleAsyncUpdate() override;
    void timerCallback() override;

    // Any thread: shows or hides the modulation ring at the next paint.
    void setIsModulated (bool modulated);
    // Any thread: the parameter's base (its units, and as a proportion of its
    // range); the slider follows on the message thread.
    void setBaseValue (float value, float proportion);
    // Any thread, as a rule the message thread: the live modulated value. A
    // burst of updates repaints at most once per repaintDelayMs.
    void setModulatedValue (float value, float proportion);
    // The live value panels poll: the modulated value while the knob is
    // modulated, otherwise the base value.
    float getModulatedValue() const noexcept;

    // Asks the editor for the right-click popup: the plain form here, the one
    // with the connection list for a knob registered with the matrix.
    virtual void openRightClickMenu();

    int knobStyle = KnobStyle::arc;
    SliderCommunicationInterface& communication;
    RelaxedAtomic<bool> needsRedraw { false };
    bool isBipolar = false;
    int repaintDelayMs = 8;
    RelaxedAtomic<float> baseValue { 0.0f };
    RelaxedAtomic<float> modulatedValue { 0.0f };
    RelaxedAtomic<float> baseProportion { 0.0f };
    RelaxedAtomic<float> modulatedProportion { 0.0f };
    RelaxedAtomic<bool> isModulated { false };
    juce::Colour trackColour { Palette::grey.withAlpha ((juce::uint8) 0x99) };
    juce::Colour valueColour { Palette::cyan };
    juce::Colour modulationColour { Palette::red };

protected:
    // The knob's answer to a press: a right-button press opens the popup and
    // claims the press (its drag, release and double click then leave the
    // slider alone) and returns true; any other press returns false for the
    // caller to hand on to the slider. Knobs that replace mouseDown use it too.
    bool openPopupOnRightPress (const juce::MouseEvent& press);

    // Posts a call of method to the message thread that finds this knob only
    // if it still exists; safe from any thread.
    void postToMessageThread (std::function<void (TavrinSlider&)> method);

private:
    void paintArc (juce::Graphics&, float width, float height);
    void paintBar (juce::Graphics&, float width, float height, bool withModulation);
    void paintVerticalBar (juce::Graphics&, float width, float height);
    void startRepaintTimer();

    float lastValueAngle = 0.0f, lastModulationAngle = 0.0f;
    juce::Rectangle<float> lastKnobSquare;
    juce::Image knobImage;

    // Made on the message thread at construction: other threads copy it
    // rather than make a weak reference of their own.
    const juce::Component::SafePointer<TavrinSlider> safeThis;
    RelaxedAtomic<bool> repaintTimerRequested { false };
    // A right-button press belongs to the popup: its drag, release and double
    // click never reach the slider, whatever an earlier drag left behind.
    bool pressIsForPopup = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TavrinSlider)
};

#pragma once

#include "gui/toolkit/DragAndDropManager.h"
#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/SliderCommunicationInterface.h"
#include "gui/toolkit/ModDestinationComponent.h"
#include "gui/toolkit/Palette.h"
#include "gui/toolkit/ShownChanges.h"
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
// parameter or the matrix. From another thread those only store atomics: the
// knob polls them from its editor's clock, moves the slider and repaints when
// what it shows changed, so a writer never waits for, posts to or calls the
// editor. On the message thread they show at once. Everything else runs on
// the message thread.
class TavrinSlider : public juce::Slider,
                     public ModDestinationComponent,
                     private juce::Slider::Listener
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

    // Any thread (from another one, shown at the next tick): shows or hides
    // the modulation ring.
    void setIsModulated (bool modulated);
    // Any thread (from another one, shown at the next tick): the parameter's
    // base, in its units and as a proportion of its range.
    void setBaseValue (float value, float proportion);
    // Any thread (from another one, shown at the next tick): the live
    // modulated value; a burst of updates between two ticks repaints once.
    void setModulatedValue (float value, float proportion);

    // Message thread, once per tick of the editor's clock (tests call it):
    // runs onPoll, moves the slider to a newly written base and repaints if
    // the picture changed.
    void poll();

    // Filled by the attachment: reads what the engine stored since the last tick.
    std::function<void()> onPoll;
    // The live value panels poll: the modulated value while the knob is
    // modulated, otherwise the base value.
    float getModulatedValue() const noexcept;

    // Asks the editor for the right-click popup: the plain form here, the one
    // with the connection list for a knob registered with the matrix.
    virtual void openRightClickMenu();

    int knobStyle = KnobStyle::arc;
    // Set by a knob whose values read as names rather than numbers (a tempo
    // division): the right-click popup then shows the knob's own text for
    // its value, as the drag bubble does, and takes a typed name back.
    bool valuesAreNames = false;
    SliderCommunicationInterface& communication;
    RelaxedAtomic<bool> needsRedraw { false };
    bool isBipolar = false;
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

    // Message-thread work of a derived knob at each tick, before the repaint check.
    virtual void pollDerived() {}

private:
    // Moves the slider to a newly stored base and repaints if the picture changed.
    void showStoredValues();
    void sliderValueChanged (juce::Slider*) override;
    void showIfOnMessageThread();

    void paintArc (juce::Graphics&, float width, float height);
    void paintBar (juce::Graphics&, float width, float height, bool withModulation);
    void paintVerticalBar (juce::Graphics&, float width, float height);

    // What the last tick found drawn; a tick that finds the same repaints nothing.
    struct Shown
    {
        float baseProportion = -1.0f, modulatedProportion = -1.0f;
        bool modulated = false;
        bool operator== (const Shown&) const = default;
    };
    Shown shown;

    float lastValueAngle = 0.0f, lastModulationAngle = 0.0f;
    float lastUnit = 0.0f, lastPixelScale = 0.0f;
    bool lastModulated = false, lastBelowHalf = false;
    juce::Rectangle<float> lastKnobSquare;
    // The arc drawn at the display's scale: one image per size, redrawn in
    // place when an angle changes.
    juce::Image knobImage;

    RelaxedAtomic<bool> basePending { false };
    // A value set with its notification still on the way (a panel's
    // asynchronous change): until it arrives and is written, a base stored
    // earlier must not move the slider back.
    bool changeInFlight = false;
    // A right-button press belongs to the popup: its drag, release and double
    // click never reach the slider, whatever an earlier drag left behind.
    bool pressIsForPopup = false;

    EditorTick tick { *this, [this] { poll(); }, ShownChanges::gate };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TavrinSlider)
};

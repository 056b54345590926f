#pragma once

#include "gui/editor/DialogComponentLAF.h"
#include "gui/editor/RightClickSliderListener.h"
#include "parameters/ModulationDestination.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <optional>
#include <vector>

class ModMatrixInterface;

// The popup a right click on a knob opens inside the editor: a field for an
// exact value with "OK" under it and, for a modulatable knob, one row per
// modulation connection that targets the knob: the source's ID, a small
// rotary slider for the connection's amount and "X", which deletes the
// connection. The editor builds it, places it and decides what an accepted
// value does (onValueEntered) and what cancelling does (onCancel); the popup
// edits connections only through the matrix interface.
//
// The rows are built from copies of the connections taken under the matrix
// mutex: the live connection array may be rebuilt on another thread at any
// time (a voice rebuild, a preset load), so the popup never holds a reference
// into it; a row names its connection by the row id and the destination's ID,
// and an edit of a row that has gone meanwhile, or whose id another
// destination's row took (a state restore renumbers the rows), changes
// nothing. Message thread.
class RightClickComponent : public juce::Component,
                            public juce::Button::Listener,
                            public juce::TextEditor::Listener
{
public:
    // What a row shows of its connection, copied when the row is built.
    struct Connection
    {
        int parentId = 0;
        juce::String sourceId;        // empty when the source value has gone
        juce::String destinationId;   // empty when the destination value has gone
        float amount = 0.0f;
    };

    // A null interface (a plain knob) builds no rows, whatever the list holds.
    RightClickComponent (ModMatrixInterface* matrixInterface, const std::vector<ModulationDestination>& list,
                         float value, float start, float end);
    ~RightClickComponent() override;

    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void buttonClicked (juce::Button*) override;

    // The text the value field opens with: six significant digits, or four
    // decimal places when that would show five or more after the point.
    static juce::String valueText (float value);

    // For a knob whose values are names (a tempo division): the field shows
    // nameOf (value) in place of the number, and a typed text is taken when
    // it is one of the names (spaces around it aside), valueOf giving its
    // value; any other text, a number among them, gets the warning box with
    // refusal, which says what the knob takes.
    void useValueNames (std::function<juce::String (float)> nameOf, std::function<float (const juce::String&)> valueOf,
                        juce::String refusal);

    // What the warning box says to a text that is no number, on a knob of numbers.
    static constexpr const char* numberRefusal = "Please enter a numeric value!";

    // Called with the typed value, clamped to the knob's range.
    std::function<void (float)> onValueEntered;
    // Called when the entry is cancelled (Escape).
    std::function<void()> onCancel;

    // Row sizes of the last layout, in the unit of the editor it sits in.
    int valueRowHeight = 0;
    int rowUnit = 0;
    juce::TextEditor valueEditor;
    DialogComponentLAF dialogLookAndFeel;
    int topAreaHeight = 0;
    ModMatrixInterface* matrixInterface;
    juce::OwnedArray<juce::Slider> amountSliders;
    juce::OwnedArray<RightClickSliderListener> amountListeners;
    std::vector<Connection> destinations;
    juce::OwnedArray<juce::Label> sourceLabels;
    juce::OwnedArray<juce::TextButton> deleteButtons;
    juce::String destinationId;
    float enteredValue = 0.0f;
    float rangeStart, rangeEnd;
    // The value the popup opened with.
    float openingValue;
    juce::TextButton okButton { "OK" };
    juce::TextButton cancelButton { "Cancel" };

private:
    // The rows, taken from the live connection array under the matrix mutex.
    std::vector<Connection> copyConnections (const std::vector<ModulationDestination>& list) const;
    std::vector<Connection> rescanConnections() const;

    void buildRows (std::vector<Connection> connections);
    void clearRows();
    void acceptEntry();
    // The value the field's text stands for, or none when it is no number
    // (or, for a knob of names, no name).
    std::optional<float> readEntry() const;

    std::function<juce::String (float)> nameOfValue;
    std::function<float (const juce::String&)> valueOfName;
    juce::String refusalText { numberRefusal };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RightClickComponent)
};

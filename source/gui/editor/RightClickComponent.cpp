/*
 * Turns a list of modulation connections into rows of widgets, and typed text into a value within
 * a range. Labels, sliders, slider listeners, delete buttons and destinations are parallel arrays:
 * buildRows fills them together, clearRows empties them together, and a shared index ties a row's
 * parts to its connection. Return, Escape and clicks all meet in buttonClicked, which accepts the
 * entry, cancels, or deletes a connection and rebuilds the rows from the matrix interface.
 */
#include "gui/editor/RightClickComponent.h"

#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/Palette.h"
#include "parameters/ModMatrixInterface.h"

#include <algorithm>
#include <mutex>

namespace
{
// The lock keeps the value alive while its id is copied; a value already gone gives an empty
// string.
juce::String idOf (const std::weak_ptr<ConnectableValue>& value)
{
    const auto strong = value.lock();
    return strong != nullptr ? strong->id : juce::String();
}

// Reads the live connection, so the caller must hold matrixMutex, as copyConnections does.
RightClickComponent::Connection copyOf (const MatrixConnection& connection)
{
    return { connection.parentId, idOf (connection.source), idOf (connection.destination), connection.amount };
}
} // namespace

RightClickComponent::RightClickComponent (ModMatrixInterface* matrixInterfaceToUse,
                                          const std::vector<ModulationDestination>& list,
                                          float value, float start, float end)
    : matrixInterface (matrixInterfaceToUse),
      rangeStart (start),
      rangeEnd (end),
      openingValue (value)
{
    addAndMakeVisible (valueEditor);
    valueEditor.setText (valueText (value), juce::dontSendNotification);
    valueEditor.setSelectAllWhenFocused (true);
    valueEditor.addListener (this);
    valueEditor.setColour (juce::TextEditor::backgroundColourId, Palette::nearBlack);
    valueEditor.setColour (juce::TextEditor::outlineColourId, Palette::nearBlack);

    addAndMakeVisible (okButton);
    okButton.addListener (this);
    okButton.setLookAndFeel (&dialogLookAndFeel);
    cancelButton.setLookAndFeel (&dialogLookAndFeel);

    buildRows (copyConnections (list));
}

// The slider listeners have to be detached by clearRows, because amountListeners is declared after
// amountSliders and would otherwise be destroyed while the sliders still point to its entries.
RightClickComponent::~RightClickComponent()
{
    okButton.setLookAndFeel (nullptr);
    cancelButton.setLookAndFeel (nullptr);
    clearRows();
}

juce::String RightClickComponent::valueText (float value)
{
    const juce::String general (value);
    const auto point = general.indexOfChar ('.');

    // Counts the digits after the point: "0.123456" has 8 - 1 - 1 = 6 and becomes "0.1235", while
    // "12.3456" has 4 and stays. A text without a point gives -1 and is returned as it is.
    if (point >= 0 && general.length() - point - 1 >= 5)
        return juce::String (value, 4);

    return general;
}

//==============================================================================
std::vector<RightClickComponent::Connection> RightClickComponent::copyConnections (const std::vector<ModulationDestination>& list) const
{
    std::vector<Connection> copies;
    if (matrixInterface == nullptr)
        return copies;

    // Held only while copying; the widgets are built from the copies after it is released.
    const std::scoped_lock lock (matrixInterface->matrixMutex);
    for (const auto& entry : list)
        copies.push_back (copyOf (entry.connection));
    return copies;
}

std::vector<RightClickComponent::Connection> RightClickComponent::rescanConnections() const
{
    if (matrixInterface == nullptr)
        return {};

    // The argument is evaluated first, so getRowsOf has returned before copyConnections takes the
    // mutex.
    return copyConnections (matrixInterface->getRowsOf (destinationId));
}

// Expects the widget arrays to be empty: it appends to them but replaces destinations, so calling
// it on existing rows would put the indices out of step.
void RightClickComponent::buildRows (std::vector<Connection> connections)
{
    destinations = std::move (connections);

    for (const auto& connection : destinations)
    {
        auto* label = sourceLabels.add (std::make_unique<juce::Label>());
        label->setText (connection.sourceId, juce::dontSendNotification);
        // Remembered beyond the rows, since rescanConnections needs it after clearRows. A
        // connection whose destination has gone must not overwrite it with an empty ID.
        if (connection.destinationId.isNotEmpty())
            destinationId = connection.destinationId;
        addAndMakeVisible (label);

        auto* button = deleteButtons.add (std::make_unique<juce::TextButton> ("X"));
        button->addListener (this);
        button->setTooltip ("Delete this modulation connection");
        button->setLookAndFeel (&dialogLookAndFeel);
        addAndMakeVisible (button);

        // The slider starts at the amount without writing it back: an
        // amount outside the slider's range would come back clamped.
        auto* slider = amountSliders.add (std::make_unique<juce::Slider>());
        // Set before the value: a new slider runs from 0 to 10, so an amount of -0.5 would be held
        // at 0.
        slider->setRange (-1.0, 1.0);
        slider->setValue (connection.amount, juce::dontSendNotification);
        slider->addListener (amountListeners.add (
            std::make_unique<RightClickSliderListener> (connection.parentId, connection.destinationId, matrixInterface)));
        slider->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider->setTextBoxStyle (juce::Slider::TextBoxBelow, true, 0, 0);
        slider->setColour (juce::Slider::thumbColourId, juce::Colour (0xffff0000));
        addAndMakeVisible (slider);
    }
}

// Detaches before it deletes: listeners come off while both arrays still match by index, and the
// buttons drop the shared look and feel. destinationId is left alone for the rescan.
void RightClickComponent::clearRows()
{
    for (int i = 0; i < amountSliders.size(); ++i)
        amountSliders[i]->removeListener (amountListeners[i]);
    for (auto* button : deleteButtons)
        button->setLookAndFeel (nullptr);

    sourceLabels.clear();
    amountSliders.clear();
    amountListeners.clear();
    deleteButtons.clear();
    destinations.clear();
}

//==============================================================================
bool RightClickComponent::hitTest (int x, int y)
{
    return getLocalBounds().contains (x, y);
}

void RightClickComponent::paint (juce::Graphics& g)
{
    g.fillAll (Palette::nearBlack);

    // The line parts the value field from the rows, so a popup without connections has none.
    if (! destinations.empty())
    {
        g.setColour (Palette::white);
        g.fillRect (0, topAreaHeight, getWidth(), 1);
    }
}

void RightClickComponent::resized()
{
    const auto width = getWidth(), height = getHeight();
    const auto scale = EditorContext::scaleOf (*this);
    valueRowHeight = (int) scale.unitTimes7;
    rowUnit = (int) scale.unitTimes2;

    // Field and OK button shrink when the popup is low: with a row height of 70 and a total of
    // 100, the field gets 70 and the button 30.
    const auto top = std::min (height, 2 * valueRowHeight);
    const auto field = std::min (top, valueRowHeight);
    valueEditor.setBounds (0, 0, width, field);
    okButton.setBounds (0, field, width, top - field);
    topAreaHeight = top;

    if (sourceLabels.isEmpty())
        return;

    const auto gap = std::min (height - top, (int) (3.0f * scale.unit));
    auto y = top + gap;
    auto left = height - top - gap;

    for (int i = 0; i < sourceLabels.size(); ++i)
    {
        // Rows take what is left until nothing is: with 50 pixels and a rowUnit of 20 they are 40,
        // 10 and then 0 high.
        const auto rowHeight = std::min (left, 2 * rowUnit);
        const auto labelWidth = width / 3;
        const auto sliderWidth = (width - labelWidth) / 2;

        sourceLabels[i]->setBounds (0, y, labelWidth, rowHeight);
        // Inset by 2 pixels on each side; a cell under 5 pixels gives 0, as subtracting 4 could go
        // negative.
        amountSliders[i]->setBounds (labelWidth + 2, y + 2, sliderWidth < 5 ? 0 : sliderWidth - 4,
                                     rowHeight < 5 ? 0 : rowHeight - 4);
        // Takes the remainder, so rounding leaves no gap: a width of 100 splits into 33, 33 and
        // 34.
        deleteButtons[i]->setBounds (labelWidth + sliderWidth, y, width - labelWidth - sliderWidth, rowHeight);

        y += rowHeight;
        left -= rowHeight;
    }
}

//==============================================================================
void RightClickComponent::textEditorReturnKeyPressed (juce::TextEditor&)
{
    buttonClicked (&okButton);
}

void RightClickComponent::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    // Escape names the cancel button, so it takes the same path through buttonClicked as a click
    // would.
    buttonClicked (&cancelButton);
}

void RightClickComponent::buttonClicked (juce::Button* button)
{
    if (button == &okButton)
    {
        acceptEntry();
        return;
    }

    if (button == &cancelButton)
    {
        if (onCancel)
            onCancel();
        return;
    }

    if (matrixInterface == nullptr)
        return;

    // The index is looked up while the rows still exist, and the reference into destinations is
    // finished with before clearRows empties it. A button that is not in the array gives -1 and
    // deletes nothing.
    if (const auto index = deleteButtons.indexOf (dynamic_cast<juce::TextButton*> (button)); index >= 0)
    {
        const auto& row = destinations[(size_t) index];
        matrixInterface->removeConnection (row.parentId, row.destinationId);
    }

    // The clicked button goes with the rows; the framework expects that of a
    // click handler and touches the button no more.
    clearRows();
    // Reads the connections afresh instead of dropping one row, so amounts and rows changed
    // meanwhile show too. The new widgets have no bounds until resized runs.
    buildRows (rescanConnections());
    resized();
    repaint();
}

// Both functions must be callable: nameOf is used at once, and readEntry calls the two together.
// The field is rewritten from openingValue, so anything typed before this call is lost.
void RightClickComponent::useValueNames (std::function<juce::String (float)> nameOf,
                                        std::function<float (const juce::String&)> valueOf, juce::String refusal)
{
    nameOfValue = std::move (nameOf);
    valueOfName = std::move (valueOf);
    refusalText = std::move (refusal);
    valueEditor.setText (nameOfValue (openingValue), juce::dontSendNotification);
}

std::optional<float> RightClickComponent::readEntry() const
{
    const auto text = valueEditor.getText();

    if (valueOfName != nullptr)
    {
        const auto name = text.trim();
        const auto value = valueOfName (name);
        // valueOf returns a float for any text, so the value is turned back into its name to find
        // out whether the text was one. The match is exact, including upper and lower case.
        if (nameOfValue (value) != name)
            return std::nullopt;
        return value;
    }

    // Checks characters, not form: "1e3", "0,5" and a number with spaces are refused, while an
    // empty field passes and reads as 0.
    if (! text.containsOnly ("0123456789.-"))
        return std::nullopt;

    // Read as far as the text forms a number (nothing readable is 0).
    return text.getFloatValue();
}

// A refused entry leaves enteredValue as it was and does not call onValueEntered.
void RightClickComponent::acceptEntry()
{
    const auto entry = readEntry();

    if (! entry.has_value())
    {
        // Centred on the editor's window: centred on the screen it would open
        // beside a small editor, away from the field it is about.
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Value Error", refusalText, "OK",
                                                getTopLevelComponent());
        return;
    }

    const auto number = *entry;
    // With a range of 0 to 1, an entry of 3 becomes 1 and -2 becomes 0, without a warning.
    enteredValue = number < rangeStart ? rangeStart : (number > rangeEnd ? rangeEnd : number);

    if (onValueEntered)
        onValueEntered (enteredValue);
}

#pragma once

#include "gui/panels/matrix/IndependentTavrinSliderAttachment.h"
#include "gui/panels/matrix/MatrixAmpSlider.h"
#include "gui/presets/SaveButtonLAF.h"
#include "gui/toolkit/DragAndDropManager.h"
#include "gui/toolkit/QuorComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <memory>

class ModMatrixInterface;
class SliderCommunicationInterface;

// One row of the matrix page: source, destination, amount, "CLEAR" and second
// source of one connection (its per-voice copies included). The page throws
// every row away whenever the matrix changes, so a row only ever shows the
// connection as it was when it was built; a changed source or destination
// replaces the connection through the matrix interface and ends in a rebuild,
// only the amount is edited in place. Message thread; the amount refresh it
// installs in the interface may be called on another thread and posts there.
class ModConnectionComponent : public QuorComponent,
                               private juce::Slider::Listener
{
public:
    ModConnectionComponent (ModMatrixInterface& matrixInterface, juce::String sourceId, juce::String destinationId,
                            juce::String secondSourceId, DragAndDropManager dragAndDropManager,
                            SliderCommunicationInterface& communication, juce::AudioProcessorValueTreeState& parameters);
    ~ModConnectionComponent() override;

    void paint (juce::Graphics&) override {}
    void resized() override;

    // Shows an amount on the knob without writing it back: the matrix keeps
    // the value exactly, while the knob snaps to its 0.001 steps.
    void showAmount (float amount);

    // What choosing an item of the three menus does (also a source dropped on
    // the knob, for the second source): store the ID, show its name, and
    // rebuild the connection with the amount it had.
    void chooseSource (const juce::String& id);
    void chooseSecondSource (const juce::String& id);
    void chooseDestination (const juce::String& id);

    // Replaces the row's connections by new ones for its current IDs, keeping
    // the amount; the old destination stops showing the modulation and the new
    // one shows itself modulated. Nothing happens when the row's connection is
    // gone.
    void recreateConnection();

    // The text shown for an ID: its display name, "NONE" for an unknown ID.
    static juce::String displayNameOf (const juce::String& id);

    ModMatrixInterface& matrixInterface;
    juce::TextButton sourceButton, secondSourceButton, destinationButton;
    juce::PopupMenu sourceMenu, secondSourceMenu, destinationMenu;
    MatrixAmpSlider amountSlider;
    SaveButtonLAF buttonLookAndFeel;
    juce::AudioProcessorValueTreeState& apvts;
    std::unique_ptr<IndependentTavrinSliderAttachment> amountAttachment;
    juce::TextButton clearButton { "CLEAR" };

    int connectionId = 0;
    juce::String sourceId { "NONE" }, secondSourceId { "NONE" }, destinationId { "NONE" };
    juce::String sourceName { "NONE" }, secondSourceName { "NONE" }, destinationName { "NONE" };

private:
    void sliderValueChanged (juce::Slider*) override;
    void populatePopupLists();
    void initButtons();
    void refreshAmountFromMatrix();
    void storeChoice (const juce::String& id, juce::String& storedId, juce::String& storedName, juce::TextButton& button);
    void showMenu (juce::PopupMenu& menu, juce::TextButton& button, void (ModConnectionComponent::*choose) (const juce::String&),
                   const juce::StringArray& ids);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModConnectionComponent)
};

#include "gui/panels/voicevariance/VoiceVarValueBox.h"

#include "gui/panels/voicevariance/VoiceVarBar.h"
#include "gui/panels/voicevariance/VoiceVarEntryLAF.h"
#include "gui/toolkit/EditorContext.h"

#include <cmath>

VoiceVarValueBox::VoiceVarValueBox() : juce::Label ({}, {})
{
    // The bars are a few characters wide: the outline is all the margin the
    // value gets (a glyph's advance leaves a little space of its own).
    setBorderSize ({ 0, 1, 0, 1 });
}

VoiceVarValueBox::~VoiceVarValueBox()
{
    hideEditor (true);
}

void VoiceVarValueBox::mouseUp (const juce::MouseEvent& e)
{
    if (e.getNumberOfClicks() == 1)
        juce::Label::mouseUp (e);
}

std::unique_ptr<juce::AccessibilityHandler> VoiceVarValueBox::createAccessibilityHandler()
{
    // The bar itself is what assistive technology reads and sets.
    return createIgnoredAccessibilityHandler (*this);
}

void VoiceVarValueBox::textWasChanged()
{
    if (auto* bar = dynamic_cast<VoiceVarBar*> (getParentComponent()); bar != nullptr && bar->onValueTextChanged)
        bar->onValueTextChanged();
}

juce::TextEditor* VoiceVarValueBox::createEditorComponent()
{
    auto* typing = juce::Label::createEditorComponent();
    typing->setIndents (indent, 0);
    typing->setJustification (juce::Justification::centred);
    firstPress.pressed = false;
    typing->addMouseListener (&firstPress, false);
    return typing;
}

void VoiceVarValueBox::editorShown (juce::TextEditor* typing)
{
    // Typed at the editor's font height, the largest the boxes show: where
    // the bar is too narrow for the whole value, it widens about its centre
    // over its neighbours (drawn above them) while the value is typed.
    const auto valueFont = getLookAndFeel().getLabelFont (*this);
    const auto fontHeight = 2.0f * EditorContext::scaleOf (*this).unit;
    const auto spare = 2 * border + indent + caretSpace;
    auto* bar = getParentComponent();
    auto* area = bar != nullptr ? bar->getParentComponent() : nullptr;
    const auto needed = (int) std::ceil (valueFont.withHeight (fontHeight).getStringWidthFloat (getText())) + spare;
    if (area != nullptr && needed > bar->getWidth())
    {
        barBeforeTyping = bar->getBounds();
        barWhileTyping = barBeforeTyping.withSizeKeepingCentre (juce::jmin (needed, area->getWidth()), barBeforeTyping.getHeight())
                             .constrainedWithin (area->getLocalBounds());
        bar->toFront (false);
        bar->setBounds (barWhileTyping);
    }

    // A bar whose parent is narrower still types in a smaller font.
    const auto height = VoiceVarEntryLAF::fittingHeight (getText(), valueFont, fontHeight, (float) (getWidth() - spare));
    typing->applyFontToAllText (valueFont.withHeight (height));
}

void VoiceVarValueBox::editorAboutToBeHidden (juce::TextEditor*)
{
    // Back to its place, unless a layout has placed it since.
    if (auto* bar = getParentComponent(); bar != nullptr && ! barWhileTyping.isEmpty() && bar->getBounds() == barWhileTyping)
        bar->setBounds (barBeforeTyping);
    barBeforeTyping = barWhileTyping = {};
}

void VoiceVarValueBox::FirstPressWatcher::mouseDown (const juce::MouseEvent& e)
{
    const auto first = ! pressed;
    pressed = true;
    if (first && e.getNumberOfClicks() >= 2 && box.onDoubleClick != nullptr)
        box.onDoubleClick (e);
}

#include "gui/panels/voicevariance/VoiceVarValueBox.h"

#include "gui/panels/voicevariance/VoiceVarEntryLAF.h"
#include "gui/toolkit/EditorContext.h"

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

juce::TextEditor* VoiceVarValueBox::createEditorComponent()
{
    auto* editor = juce::Label::createEditorComponent();

    // The whole value stays in view while it is typed over: centred, with
    // the least indent, in a font small enough for the text to fit (the
    // editor keeps a border pixel on each side and two beside the caret).
    constexpr int indent = 1, border = 1, caretSpace = 2;
    editor->setIndents (indent, 0);
    editor->setJustification (juce::Justification::centred);
    const auto font = getLookAndFeel().getLabelFont (*this);
    const auto room = (float) (getWidth() - 2 * border - indent - caretSpace);
    const auto fitted = VoiceVarEntryLAF::fitText (getText(), font, 2.0f * EditorContext::scaleOf (*this).unit, room,
                                                   VoiceVarEntryLAF::Decimals::keep);
    editor->applyFontToAllText (font.withHeight (fitted.height));

    firstPress.pressed = false;
    editor->addMouseListener (&firstPress, false);
    return editor;
}

void VoiceVarValueBox::FirstPressWatcher::mouseDown (const juce::MouseEvent& e)
{
    const auto first = ! pressed;
    pressed = true;
    if (first && e.getNumberOfClicks() >= 2 && box.onDoubleClick != nullptr)
        box.onDoubleClick (e);
}

/*
 * Gives the editor's standard widgets one common look: colours and a typeface set up once, then a
 * drawing callback for each kind of widget. One instance is shared by its owners and installed as
 * the framework's default, so widgets without a look of their own draw through it as well. Labels
 * are the part with state: each is painted into an image that is kept and reused until a value
 * gathered by lookOf changes. That cache is tied to the labels' lifetimes by a component listener,
 * which both the labels' deletion and this object's own have to clear up.
 */
#include "gui/toolkit/BasicLAF.h"

#include "gui/toolkit/EmbeddedFont.h"
#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/FittedText.h"
#include "gui/toolkit/Palette.h"
#include "gui/toolkit/TavrinSlider.h"

BasicLAF::BasicLAF()
{
    // A component that sets one of these colours itself still wins, since findColour asks the
    // component before its look.
    setColour (juce::Slider::textBoxOutlineColourId, Palette::grey);
    setColour (juce::Slider::textBoxTextColourId, Palette::grey);
    setColour (juce::TextEditor::outlineColourId, Palette::grey);
    setColour (juce::PopupMenu::backgroundColourId, Palette::grey);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Palette::darkBrown);
}

BasicLAF::~BasicLAF()
{
    // Labels that outlive the look would go on calling it as their listener. Those deleted earlier
    // have already left the map through componentBeingDeleted, so the pointers here are all live.
    for (auto& [label, cached] : cachedLabelImages)
        label->removeComponentListener (this);
}

// Callers must hold the returned pointer for as long as they use the look: only a weak reference
// stays here, so the last owner's release deletes the object and the next call builds and installs
// a new one.
std::shared_ptr<BasicLAF> BasicLAF::getSharedInstance()
{
    static std::weak_ptr<BasicLAF> shared;

    if (auto look = shared.lock())
        return look;

    // The framework does not own the default look it is given, so the deleter has to withdraw it
    // before the object goes. Passing null brings back the framework's own look.
    auto look = std::shared_ptr<BasicLAF> (new BasicLAF(), [] (BasicLAF* lastLook)
    {
        // Another plug-in of the process may have installed its own since.
        if (&juce::LookAndFeel::getDefaultLookAndFeel() == lastLook)
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        delete lastLook;
    });
    // The typeface is in place before the look becomes the default, so text drawn through that
    // default finds the embedded font from the start.
    look->setDefaultSansSerifTypeface (createEmbeddedTypeface());
    juce::LookAndFeel::setDefaultLookAndFeel (look.get());
    shared = look;
    return look;
}

KnobDrawables& BasicLAF::getKnobDrawables()
{
    return *KnobDrawables::getInstance();
}

//==============================================================================
void BasicLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                     bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    constexpr float corner = 16.0f;
    // Half a pixel off each side keeps the whole 1-pixel outline inside the button, centred on the
    // outermost pixels.
    const auto bounds = button.getLocalBounds().toFloat().reduced (0.5f);

    auto base = backgroundColour.withMultipliedSaturation (button.hasKeyboardFocus (true) ? 1.3f : 0.9f)
                                .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);

    // Pressed wins over hovered: when both flags are set, the stronger contrast of 0.2 applies.
    if (shouldDrawButtonAsDown || shouldDrawButtonAsHighlighted)
        base = base.contrasting (shouldDrawButtonAsDown ? 0.2f : 0.05f);

    const auto left = button.isConnectedOnLeft(), right = button.isConnectedOnRight();
    const auto top = button.isConnectedOnTop(), bottom = button.isConnectedOnBottom();

    // A button joined to a neighbour has square corners on the joined side: a corner is rounded
    // only if neither of its two edges is connected, so a connection on the left squares both left
    // corners. Such buttons get a grey outline, while a free-standing one is outlined in its own
    // fill colour.
    if (left || right || top || bottom)
    {
        juce::Path path;
        path.addRoundedRectangle (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), corner, corner,
                                  ! (left || top), ! (right || top), ! (left || bottom), ! (right || bottom));
        g.setColour (base);
        g.fillPath (path);
        g.setColour (Palette::grey);
        g.strokePath (path, juce::PathStrokeType (1.0f));
    }
    else
    {
        g.setColour (base);
        g.fillRoundedRectangle (bounds, corner);
        g.drawRoundedRectangle (bounds, corner, 1.0f);
    }
}

juce::Font BasicLAF::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    // The size is reckoned in points and converted by the editor's scale: a height of 20 asks for
    // 12 points, and from 27 upwards the cap of 16 holds.
    return juce::Font (EditorContext::scaleOf (button).pointsToFontHeight (juce::jmin (16.0f, (float) buttonHeight * 0.6f)));
}

// The tip's position is ignored, so a bubble is a plain rectangle without a pointer.
void BasicLAF::drawBubble (juce::Graphics& g, juce::BubbleComponent&, const juce::Point<float>&,
                           const juce::Rectangle<float>& body)
{
    g.setColour (Palette::grey);
    g.fillRect (body);
}

void BasicLAF::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>&,
                             juce::TextLayout& textLayout)
{
    // As the framework draws the box, except the icon: the framework's hangs
    // over the box's top-left corner, which cuts off the warning triangle's
    // tip. Here it stands whole in the column the text leaves it on the left.
    constexpr float corner = 4.0f;
    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRoundedRectangle (alert.getLocalBounds().toFloat(), corner, 2.0f);

    // The 2-pixel outline is centred on the edge, so 1 pixel of it lies inside; the fill starts
    // just within that pixel, and the clip keeps the icon and text off it.
    const auto bounds = alert.getLocalBounds().reduced (1);
    g.reduceClipRegion (bounds);
    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds.toFloat(), corner);

    constexpr int iconColumn = 80, margin = 12;
    auto textLeft = bounds.getX();
    const auto type = alert.getAlertType();

    if (type != juce::MessageBoxIconType::NoIcon)
    {
        // The icon is at most 56 pixels square, the column of 80 less a margin of 12 on both
        // sides. A low box shrinks it, and the outer jmax stops the side from going negative when
        // fewer than 24 pixels of height are left.
        const auto side = (float) juce::jmax (0, juce::jmin (iconColumn - 2 * margin, bounds.getHeight() - 2 * margin));
        const juce::Rectangle<float> area ((float) (bounds.getX() + margin), (float) (bounds.getY() + margin), side, side);
        const bool warning = type == juce::MessageBoxIconType::WarningIcon;

        juce::Path icon;
        if (warning)
        {
            icon.addTriangle (area.getCentreX(), area.getY(), area.getRight(), area.getBottom(), area.getX(), area.getBottom());
            // Rounding comes before the mark joins the path, so it leaves the glyph's own corners
            // alone.
            icon = icon.createPathWithRoundedCorners (0.05f * side);
        }
        else
        {
            icon.addEllipse (area);
        }

        // The mark is cut out of the shape; in the triangle it sits low, where the triangle is wide.
        const auto markArea = warning ? area.withTrimmedTop (0.3f * side).withTrimmedBottom (0.05f * side) : area;
        juce::GlyphArrangement mark;
        mark.addFittedText ({ markArea.getHeight() * 0.9f, juce::Font::bold },
                            juce::String::charToString (warning ? '!' : (type == juce::MessageBoxIconType::InfoIcon ? 'i' : '?')),
                            markArea.getX(), markArea.getY(), markArea.getWidth(), markArea.getHeight(),
                            juce::Justification::centred, 1);
        mark.createPath (icon);
        // With the even-odd rule the glyph's area, enclosed by both outlines, counts as outside,
        // so the box's background shows through the mark.
        icon.setUsingNonZeroWinding (false);

        g.setColour ((warning ? Palette::red : Palette::cyan).withAlpha (0.4f));
        g.fillPath (icon);
        // Text moves right only when an icon was drawn; without one it starts at the box's left
        // edge.
        textLeft += iconColumn;
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    textLayout.draw (g, juce::Rectangle<int> (textLeft, 30, bounds.getWidth(),
                                              bounds.getHeight() - getAlertWindowButtonHeight() - 20).toFloat());
}

void BasicLAF::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    g.fillAll (Palette::grey);
}

void BasicLAF::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                  bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                  const juce::String& text, const juce::String& shortcutKeyText,
                                  const juce::Drawable* icon, const juce::Colour*)
{
    if (isSeparator)
    {
        auto r = area.reduced (5, 0);
        // Centres the 1-pixel rule: in a row 11 pixels high, 5 come off the top and the rule takes
        // the sixth.
        r.removeFromTop (juce::roundToInt ((float) r.getHeight() * 0.5f - 0.5f));
        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha (0.3f));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    auto r = area.reduced (1);

    // An inactive item under the mouse gets no highlight and falls through to the half-transparent
    // text colour.
    if (isHighlighted && isActive)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (Palette::white.withMultipliedAlpha (isActive ? 1.0f : 0.5f));
    }

    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);

    auto font = getPopupMenuFont();
    const auto maxFontHeight = (float) r.getHeight() / 1.3f;

    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);

    g.setFont (font);

    // The column is taken off even when there is neither icon nor tick, so ticked and unticked
    // items start their text at the same x. An icon adds a gap of half the font limit after it.
    const auto iconArea = r.removeFromLeft (juce::roundToInt (maxFontHeight)).toFloat();

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        r.removeFromLeft (juce::roundToInt (maxFontHeight * 0.5f));
    }
    else if (isTicked)
    {
        // A ticked item is marked by a dot, and the rest of it (arrow, text,
        // shortcut) turns the highlight colour too.
        g.setColour (Palette::cyan);
        const auto diameter = iconArea.getWidth() / 2.0f;
        g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (iconArea.getCentre()));
    }

    if (hasSubMenu)
    {
        const auto arrowH = 0.6f * getPopupMenuFont().getAscent();
        // Removing the arrow's strip also narrows r, so the text fitted below stops short of the
        // arrow.
        const auto x = (float) r.removeFromRight ((int) arrowH).getX();
        const auto halfH = (float) r.getCentreY();

        juce::Path path;
        path.startNewSubPath (x, halfH - arrowH * 0.5f);
        path.lineTo (x + arrowH * 0.6f, halfH);
        path.lineTo (x, halfH + arrowH * 0.5f);
        g.strokePath (path, juce::PathStrokeType (2.0f));
    }

    r.removeFromRight (3);
    FittedText::fit (text, font, (float) r.getWidth(), 1).draw (g, r.toFloat(), juce::Justification::centredLeft);

    if (shortcutKeyText.isNotEmpty())
    {
        // Works on a copy, so the item's font keeps its size; a font of 20 gives a shortcut of 15.
        // The shortcut shares the text's rectangle and is set against its right edge.
        auto shortcutFont = font;
        shortcutFont.setHeight (shortcutFont.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

void BasicLAF::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox&)
{
    const auto corner = (float) height * 0.15f;
    const auto bounds = juce::Rectangle<float> ((float) width, (float) height);

    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (bounds, corner);
    g.setColour (Palette::grey);
    g.drawRoundedRectangle (bounds.reduced (0.5f), corner, 1.0f);

    // The down arrow, in the outline's grey so the box reads as a list, in
    // the square at the box's right end that positionComboBoxText leaves it.
    const auto h = (float) height;
    // In a box of 100 by 20 the arrow spans x 84 to 94 and y 7.5 to 12.5, inside the last 20
    // pixels.
    const auto right = (float) width - 0.3f * h, middle = (float) (height / 2);
    juce::Path arrow;
    arrow.startNewSubPath (right - 0.5f * h, middle - 0.125f * h);
    arrow.lineTo (right - 0.25f * h, middle + 0.125f * h);
    arrow.lineTo (right, middle - 0.125f * h);
    g.strokePath (arrow, juce::PathStrokeType (0.1f * h));
}

void BasicLAF::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The framework keeps 30 pixels for its arrow whatever the box's size,
    // which leaves a box of the editor's smallest size no room for its text:
    // here the arrow's square and the margin follow the box's height.
    const auto height = box.getHeight();
    label.setBorderSize ({ 1, height / 4, 1, 0 });
    // A box of 100 by 20 gives a label 79 wide starting at x 1, so it ends at 80, where the
    // arrow's square begins. The jmax calls keep the size from going negative in a box narrower
    // than it is high.
    label.setBounds (1, 1, juce::jmax (0, box.getWidth() - height - 1), juce::jmax (0, height - 2));
    label.setFont (getComboBoxFont (box));
}

//==============================================================================
BasicLAF::LabelLook BasicLAF::lookOf (juce::Label& label, float fontSize)
{
    return { label.getText(),
             label.getWidth(),
             label.getHeight(),
             label.getBorderSize(),
             label.getJustificationType().getFlags(),
             label.findColour (juce::Label::textColourId).getARGB(),
             label.findColour (juce::Label::outlineColourId).getARGB(),
             label.isEnabled(),
             label.isBeingEdited(),
             keepsCaptionHeight (label),
             fontSize };
}

void BasicLAF::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const auto look = lookOf (label, EditorContext::scaleOf (label).unitTimes2);
    // Finds the label's entry or makes an empty one in a single lookup; isNew marks the first
    // paint, when the look also starts listening for the label's deletion.
    auto [entry, isNew] = cachedLabelImages.try_emplace (&label);

    if (isNew)
        label.addComponentListener (this);

    auto& cached = entry->second;

    if (isNew || ! (cached.look == look))
    {
        cached.look = look;
        // The old image goes before the size is tested, so a label shrunk to no width or height
        // keeps no image and draws nothing.
        cached.image = {};

        if (look.width > 0 && look.height > 0)
        {
            // The image starts out cleared to transparent, so whatever lies behind the label shows
            // where the label paints nothing.
            cached.image = juce::Image (juce::Image::ARGB, look.width, look.height, true);
            juce::Graphics imageGraphics (cached.image);
            drawLabelInEmbeddedFont (imageGraphics, label, look.fontSize);
        }
    }

    if (cached.image.isValid())
        g.drawImageAt (cached.image, 0, 0);
}

void BasicLAF::componentBeingDeleted (juce::Component& component)
{
    // Entries are keyed by address: one left behind could be taken for a new label created at the
    // same place, and the destructor would reach into a deleted label.
    cachedLabelImages.erase (&component);
}

juce::Font BasicLAF::getLabelFont (juce::Label& label)
{
    return label.getFont();
}

//==============================================================================
void BasicLAF::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                 float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                 juce::Slider& slider)
{
    if (! slider.isBar())
    {
        juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    // Bars are a flat fill, never outlined.
    g.setColour (slider.findColour (juce::Slider::trackColourId));
    // A horizontal bar fills from its left edge to sliderPos, a vertical one from sliderPos down
    // to the bottom: with y 0, height 100 and sliderPos 30 the fill is 70 high.
    g.fillRect (slider.isHorizontal()
                    ? juce::Rectangle<float> ((float) x, (float) y + 0.5f, sliderPos - (float) x, (float) height - 1.0f)
                    : juce::Rectangle<float> ((float) x + 0.5f, sliderPos, (float) width - 1.0f, (float) (y + height) - sliderPos));
}

void BasicLAF::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                                 float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // The editor's own knobs paint themselves.
    if (dynamic_cast<TavrinSlider*> (&slider) != nullptr)
        return;

    const auto& face = getKnobDrawables().knobFace;

    // Without a face drawing the knob is left blank.
    if (face == nullptr)
        return;

    const auto area = juce::Rectangle<int> (x, y, width, height).toFloat();
    // The value maps linearly to the angle: halfway between 4 and 8 radians, the face is turned by
    // 6.
    const auto angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);

    // Restores the context when the method returns, so the rotation does not reach anything drawn
    // later.
    juce::Graphics::ScopedSaveState state (g);
    g.addTransform (juce::AffineTransform::rotation (angle, area.getCentreX(), area.getCentreY()));
    face->drawWithin (g, area, juce::RectanglePlacement::centred, 1.0f);
}

// The slider that asks for the label takes ownership of it. Its colours are copied from the slider
// at this moment, the Label ones for the resting text and the TextEditor ones for the box shown
// while typing.
juce::Label* BasicLAF::createSliderTextBox (juce::Slider& slider)
{
    const auto isBar = slider.isBar();
    auto* label = new juce::Label();

    label->setJustificationType (juce::Justification::centred);
    label->setKeyboardType (juce::TextInputTarget::decimalKeyboard);
    label->setColour (juce::Label::textColourId, slider.findColour (juce::Slider::textBoxTextColourId));
    label->setColour (juce::Label::backgroundColourId,
                      isBar ? Palette::grey : slider.findColour (juce::Slider::textBoxBackgroundColourId));
    label->setColour (juce::Label::outlineColourId, slider.findColour (juce::Slider::textBoxOutlineColourId));
    label->setColour (juce::TextEditor::textColourId, slider.findColour (juce::Slider::textBoxTextColourId));
    // withAlpha replaces the colour's own alpha, so even a transparent background turns solid
    // while typing, or 70 percent opaque over a bar, whose fill then shows through.
    label->setColour (juce::TextEditor::backgroundColourId,
                      slider.findColour (juce::Slider::textBoxBackgroundColourId).withAlpha (isBar ? 0.7f : 1.0f));
    label->setColour (juce::TextEditor::outlineColourId, slider.findColour (juce::Slider::textBoxOutlineColourId));
    label->setColour (juce::TextEditor::highlightColourId, slider.findColour (juce::Slider::textBoxHighlightColourId));
    label->setMinimumHorizontalScale (0.5f);
    return label;
}

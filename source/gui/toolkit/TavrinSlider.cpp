/*
 * Keeps a knob's picture and slider position in step with values that may be stored from other
 * threads, and draws it as an arc or a bar. The setters store their values, then either show them
 * at once on the message thread or raise the shared change count, which lets the editor's clock
 * call poll. Both ways end in showStoredValues, which moves the slider without notifying and
 * repaints only when the picture differs. Painting reads the stored proportions rather than the
 * slider position for its angles and lengths, and the arc is kept in an image between paints.
 */
#include "gui/toolkit/TavrinSlider.h"

#include <cmath>

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
// The track leaves a gap at the bottom: it runs from -144 to 144 degrees, measured clockwise from
// twelve o'clock.
constexpr float trackStart = -0.8f * pi;
constexpr float trackEnd = 0.8f * pi;

float angleOf (float proportion)
{
    // Proportion 0 lands on trackStart, 0.5 on twelve o'clock (angle 0) and 1 on trackEnd, so the
    // factors here must change together with those two constants.
    return proportion * 1.6f * pi - 0.8f * pi;
}

// The ring-shaped region around centre between two radii, spanning the angles
// between a and b (clockwise from twelve o'clock, in either order).
juce::Path band (juce::Point<float> centre, float innerRadius, float outerRadius, float a, float b)
{
    juce::Path path;

    if (outerRadius > 0.0f)
        path.addCentredArc (centre.x, centre.y, outerRadius, outerRadius, 0.0f, a, b, true);
    else
        path.startNewSubPath (centre);

    // The inner arc runs back from b to a and continues the same sub-path, so that closing it
    // gives one piece of ring. Without an inner radius the outline goes to the centre instead and
    // becomes a wedge.
    if (innerRadius > 0.0f)
        path.addCentredArc (centre.x, centre.y, innerRadius, innerRadius, 0.0f, b, a, false);
    else
        path.lineTo (centre);

    path.closeSubPath();
    return path;
}

// Fills path in strips of height stripHeight across area, from full opacity at
// the top of the area to endAlpha at its bottom; neighbouring strips overlap
// by an eighth of a strip, so no seam shows.
void fillWithFadingStrips (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float endAlpha,
                           float stripHeight, juce::Rectangle<float> area)
{
    // Written as negated comparisons so that NaN is turned away too; a zero strip height would
    // otherwise divide by zero below.
    if (! (stripHeight > 0.0f) || ! (area.getHeight() > 0.0f))
        return;

    const auto count = (int) std::ceil (area.getHeight() / stripHeight);
    const auto bottom = area.getBottom();

    for (int i = 0; i < count; ++i)
    {
        // A lone strip takes endAlpha, which also avoids dividing by count - 1 = 0. With four
        // strips and an endAlpha of 0.8 the opacities are 1, 0.933, 0.867 and 0.8.
        const auto alpha = count == 1 ? endAlpha : 1.0f + (endAlpha - 1.0f) * (float) i / (float) (count - 1);
        const auto y = area.getY() + (float) i * stripHeight;
        // The strip that reaches the bottom stops a sixteenth of a strip above it. For an area 100
        // high with strips of 20, the strip at 60 is 22.5 high and the last one, at 80, is 18.75.
        const auto height = bottom < y + 1.0625f * stripHeight ? bottom - y - 0.0625f * stripHeight
                                                               : 1.125f * stripHeight;
        // A remainder thinner than a sixteenth of a strip leaves nothing to fill: an area 50.5
        // high with strips of 10 has a sixth strip of 0.5 - 0.625, below zero.
        if (height <= 0.0f)
            continue;

        // Restores the clip region after each strip, so the caller goes on drawing unclipped.
        const juce::Graphics::ScopedSaveState state (g);
        // The strip's opacity replaces the alpha of the colour passed in; it does not multiply it.
        g.setColour (colour.withAlpha ((juce::uint8) juce::jlimit (0, 255, juce::roundToInt (alpha * 255.0f))));
        g.reduceClipRegion (path);
        g.fillRect (juce::Rectangle<float> (area.getX(), y, area.getWidth(), height));
    }
}

juce::Path rectanglePath (juce::Rectangle<float> area)
{
    juce::Path path;
    path.addRectangle (area);
    return path;
}
} // namespace

TavrinSlider::TavrinSlider (DragAndDropManager& manager, SliderCommunicationInterface& communicationToUse,
                            juce::String name, bool)
    : juce::Slider (name),
      communication (communicationToUse)
{
    destinationId = name;

    // A drop makes a row through a copy of the manager taken now. The knob
    // shows its ring only when a row really reaches it: the matrix makes none
    // for a name it does not know.
    onItemDropped = [this, managerCopy = manager] (juce::String source, juce::String destination)
    {
        if (managerCopy.onDrop)
            managerCopy.onDrop (source, destination);

        if (managerCopy.isDestinationModulated (destination))
            setIsModulated (true);
    };

    setWantsKeyboardFocus (true);
    // The knob listens to itself: sliderValueChanged ends the hold on new bases that valueChanged
    // begins.
    addListener (this);
}

TavrinSlider::~TavrinSlider()
{
    removeListener (this);
}

//==============================================================================
void TavrinSlider::setIsModulated (bool modulated)
{
    isModulated = modulated;
    // Makes paintArc draw its image again even if no angle has moved; paintArc clears the flag.
    needsRedraw = true;
    showIfOnMessageThread();
}

void TavrinSlider::setBaseValue (float value, float proportion)
{
    baseValue = value;
    baseProportion = proportion;
    basePending = true;
    showIfOnMessageThread();
}

// Unlike setBaseValue this leaves basePending alone: modulation moves the ring, never the slider
// itself.
void TavrinSlider::setModulatedValue (float value, float proportion)
{
    modulatedValue = value;
    modulatedProportion = proportion;
    showIfOnMessageThread();
}

float TavrinSlider::getModulatedValue() const noexcept
{
    return isModulated ? modulatedValue.load() : baseValue.load();
}

// The setters call this last. The release increment in note pairs with the acquire load in
// ShownChanges::count, so a tick that sees the new count also sees the values stored before it.
void TavrinSlider::showIfOnMessageThread()
{
    // The editor's own changes (a drag, a popup, a panel) show at once; only
    // other threads wait for the clock.
    if (juce::MessageManager::existsAndIsCurrentThread())
        showStoredValues();
    else
        ShownChanges::note();
}

void TavrinSlider::poll()
{
    // The attachment and the derived knob go first, so that whatever they store is shown in this
    // same tick.
    if (onPoll)
        onPoll();
    pollDerived();
    showStoredValues();
}

void TavrinSlider::showStoredValues()
{
    // Cleared before the read: a base written in between is taken next tick.
    // While a change of the slider's own is on its way, the base it will
    // write is the one to show: an older one waits.
    if (basePending.load() && ! changeInFlight)
    {
        basePending = false;
        // Without a notification neither valueChanged nor the listeners run, so a base that came
        // from the parameter is not written back to it as a user's change.
        setValue (baseValue.load(), juce::dontSendNotification);
    }

    const bool modulated = isModulated.load();
    // The -1 stands for no ring. It lies outside the proportions 0 to 1, and it keeps a modulated
    // value that moves while the knob is unmodulated from causing repaints.
    const Shown now { baseProportion.load(), modulated ? modulatedProportion.load() : -1.0f, modulated };
    if (now != shown)
    {
        shown = now;
        repaint();
    }
}

void TavrinSlider::valueChanged()
{
    // Runs as the value changes; the listeners hear of it now or, for an
    // asynchronous change, later.
    changeInFlight = true;
    repaint();
}

// The tick that the held base asked for may already have passed without showing it. The count has
// to move again, or the gated clock could leave that base waiting.
void TavrinSlider::sliderValueChanged (juce::Slider*)
{
    changeInFlight = false;

    // A base held back while the change was on its way shows at the next tick.
    if (basePending.load())
        ShownChanges::note();
}

void TavrinSlider::resized()
{
    // No text box and nothing to lay out: the knob square follows the size at
    // the next paint.
}

//==============================================================================
void TavrinSlider::openRightClickMenu()
{
    communication.showRightClickMenu (this, (float) getValue(), (float) getMinimum(), (float) getMaximum());
}

bool TavrinSlider::openPopupOnRightPress (const juce::MouseEvent& press)
{
    // Written on every press, so a left press after a right one gives the drag and release back to
    // the slider.
    pressIsForPopup = press.mods.isRightButtonDown();

    if (pressIsForPopup)
        openRightClickMenu();

    return pressIsForPopup;
}

void TavrinSlider::mouseDown (const juce::MouseEvent& event)
{
    grabKeyboardFocus();

    if (! openPopupOnRightPress (event))
        juce::Slider::mouseDown (event);
}

void TavrinSlider::mouseDrag (const juce::MouseEvent& event)
{
    if (! pressIsForPopup)
        juce::Slider::mouseDrag (event);
}

void TavrinSlider::mouseUp (const juce::MouseEvent& event)
{
    if (! pressIsForPopup)
        juce::Slider::mouseUp (event);
}

void TavrinSlider::mouseDoubleClick (const juce::MouseEvent& event)
{
    if (! event.mods.isRightButtonDown())
        juce::Slider::mouseDoubleClick (event);
}

//==============================================================================
void TavrinSlider::paint (juce::Graphics& g)
{
    // Other slider styles draw nothing here, as the base class's paint is not called.
    if (getSliderStyle() != juce::Slider::RotaryHorizontalVerticalDrag)
        return;

    const auto width = (float) getWidth();
    const auto height = (float) getHeight();

    switch (knobStyle)
    {
        case KnobStyle::arc:              paintArc (g, width, height); break;
        case KnobStyle::bar:              paintBar (g, width, height, true); break;
        case KnobStyle::verticalBar:      paintVerticalBar (g, width, height); break;
        case KnobStyle::barNoModulation:  paintBar (g, width, height, false); break;
        // KnobStyle::none ends up here, as does any number outside the enum, since knobStyle is a
        // plain int.
        default: break;
    }
}

void TavrinSlider::paintArc (juce::Graphics& g, float width, float height)
{
    const auto u = EditorContext::scaleOf (*this).unit;
    const auto side = juce::jmin (width, height);
    // The square is inset by u on each side to leave room for the modulation ring outside it. At
    // 60 by 50 with u = 2, side is 50, d is 46 and the square starts at (7, 2); radius 23 plus a
    // ring of 2 just reaches the edge at 25.
    const auto d = juce::jmax (0.0f, side - 2.0f * u);
    const juce::Rectangle<float> knobSquare (width / 2.0f - side / 2.0f + u, height / 2.0f - side / 2.0f + u, d, d);
    const auto valueAngle = angleOf (baseProportion);
    const auto modulationAngle = angleOf (modulatedProportion);
    const bool modulated = isModulated;
    const bool belowHalf = getValue() < 0.5;

    // Drawn at the physical pixel size, so a 2x display gets a sharp arc.
    const auto pixelScale = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    // Rounded up so that a partial last pixel is kept: a width of 33 at scale 1.5 is 49.5 and gets
    // 50 pixels.
    const auto imageWidth = juce::roundToInt (std::ceil (width * pixelScale));
    const auto imageHeight = juce::roundToInt (std::ceil (height * pixelScale));
    if (imageWidth <= 0 || imageHeight <= 0)
        return;

    const bool sizeChanged = knobImage.isNull() || knobImage.getWidth() != imageWidth || knobImage.getHeight() != imageHeight;
    // The image is reused only while all of these match. The three colours and isBipolar itself
    // are not compared, so code that changes them later must set needsRedraw as well.
    const bool unchanged = ! sizeChanged && ! needsRedraw && valueAngle == lastValueAngle
                           && modulationAngle == lastModulationAngle && knobSquare == lastKnobSquare
                           && u == lastUnit && pixelScale == lastPixelScale && modulated == lastModulated
                           && (! isBipolar || belowHalf == lastBelowHalf);

    if (! unchanged)
    {
        if (sizeChanged)
            knobImage = juce::Image (juce::Image::ARGB, imageWidth, imageHeight, true);
        else
            knobImage.clear (knobImage.getBounds());

        juce::Graphics image (knobImage);
        // From here on the drawing uses component units; the transform turns them into image
        // pixels.
        image.addTransform (juce::AffineTransform::scale (pixelScale));
        const auto centre = knobSquare.getCentre();
        const auto radius = d / 2.0f;
        const auto whole = juce::Rectangle<float> (width, height);

        // Drawn first, so that the track and the value arc lie over its inner half: the ring
        // reaches from radius to radius + u, while those two are u wide and centred on radius.
        if (modulated)
            fillWithFadingStrips (image, band (centre, radius, radius + u, valueAngle, modulationAngle),
                                  modulationColour, 0.0f, u, whole);

        if (radius > 0.0f)
        {
            juce::Path track;
            track.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, trackStart, trackEnd, true);
            image.setColour (trackColour);
            image.strokePath (track, juce::PathStrokeType (u, juce::PathStrokeType::mitered,
                                                           juce::PathStrokeType::butt));
        }

        auto from = trackStart, to = valueAngle;
        if (isBipolar)
        {
            // A bipolar arc grows from twelve o'clock towards the value. The small angle e widens
            // it at both ends, so a centred knob still shows a sliver from -e to e; with u = 2, e
            // is 0.015625 radians.
            const auto e = u / 128.0f;
            if (belowHalf)
                from = valueAngle - e, to = e;
            else
                from = -e, to = valueAngle + e;
        }

        fillWithFadingStrips (image, band (centre, radius - u / 2.0f, radius + u / 2.0f, from, to),
                              valueColour, 0.0f, u, whole);

        lastValueAngle = valueAngle;
        lastModulationAngle = modulationAngle;
        lastKnobSquare = knobSquare;
        lastUnit = u;
        lastPixelScale = pixelScale;
        lastModulated = modulated;
        lastBelowHalf = belowHalf;
        needsRedraw = false;
    }

    // Undoes the pixel scale, so the image covers the component at its own size.
    g.drawImageTransformed (knobImage, juce::AffineTransform::scale (1.0f / pixelScale));
}

void TavrinSlider::paintBar (juce::Graphics& g, float width, float height, bool withModulation)
{
    const auto u = EditorContext::scaleOf (*this).unit;
    const auto barHeight = 1.5f * u;
    const auto barTop = (height - barHeight) / 2.0f;
    // Strips are a quarter of the width high, so a wide bar gets just one: at width 80 and u = 4
    // the strip is 20 high against a bar of 6, and the fill has an even opacity of 0.8.
    const auto stripHeight = width / 4.0f;

    if (withModulation && isModulated)
    {
        // The smaller proportion is the left edge, so the span is right whichever way the
        // modulation pulls.
        const auto left = width * juce::jmin (baseProportion.load(), modulatedProportion.load());
        const auto right = width * juce::jmax (baseProportion.load(), modulatedProportion.load());
        // Raised by u, so the layer shows above the bar and only its lowest half unit lies under
        // the track. At height 20 and u = 4 it covers 3 to 9 and the bar 7 to 13.
        const juce::Rectangle<float> span (left, barTop - u, right - left, barHeight);
        fillWithFadingStrips (g, rectanglePath (span), modulationColour, 0.8f, stripHeight, span);
    }

    const juce::Rectangle<float> background (0.0f, barTop, width, barHeight);
    g.setColour (trackColour);
    g.fillRect (background);

    fillWithFadingStrips (g, rectanglePath (background.withWidth (width * baseProportion)), valueColour, 0.8f,
                          stripHeight, background);
}

void TavrinSlider::paintVerticalBar (juce::Graphics& g, float width, float height)
{
    const auto u = EditorContext::scaleOf (*this).unit;
    const auto barWidth = 1.5f * u;
    const auto barHeight = 8.0f * u;
    const juce::Rectangle<float> background ((width - barWidth) / 2.0f, (height - barHeight) / 2.0f, barWidth, barHeight);

    g.setColour (trackColour);
    g.fillRect (background);

    // Clamped, so a proportion outside 0 to 1 cannot draw past the bar's ends.
    const auto heightAt = [&background] (float proportion) { return background.getHeight() * juce::jlimit (0.0f, 1.0f, proportion); };

    if (isModulated)
    {
        const auto low = juce::jmin (heightAt (baseProportion), heightAt (modulatedProportion));
        const auto high = juce::jmax (heightAt (baseProportion), heightAt (modulatedProportion));
        g.setColour (modulationColour);
        // Covers the stretch between the two values, measured up from the bottom. With u = 2 the
        // bar is 16 high; base 0.25 and modulated 0.75 give 4 and 12, so the piece is 8 high and
        // starts 12 above the bottom.
        g.fillRect (background.withTop (background.getBottom() - high).withHeight (high - low));
    }

    g.setColour (valueColour);
    g.fillRect (background.withTop (background.getBottom() - heightAt (baseProportion)));
}

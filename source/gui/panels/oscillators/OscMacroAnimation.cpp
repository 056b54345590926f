/*
 * Turns the oscillators' current values into bars with halos. updateFromParameters() gathers the
 * values into readStates, compares them with shownStates and, on a difference, keeps them and asks
 * for a repaint; paint() then works from shownStates alone. barRectangle() and barColour() hold
 * the geometry and the brightness and depend on nothing but their arguments.
 */
#include "gui/panels/oscillators/OscMacroAnimation.h"

#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/Palette.h"
#include "gui/toolkit/PathHalo.h"
#include "parameters/AudioParameterConnectableValue.h"
#include "parameters/ConnectableValue.h"
#include "processor/ModulatedSpread.h"

namespace
{
// The id has to name an existing parameter. One of another type makes the reference cast throw
// std::bad_cast.
std::shared_ptr<ConnectableValue> valueOf (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    auto& parameter = dynamic_cast<AudioParameterConnectableValue&> (*state.getParameter (id));
    return parameter.getConnectableValue();
}
} // namespace

OscMacroAnimation::OscMacroAnimation (juce::AudioProcessorValueTreeState& state, const ModulatedSpread* spread)
    : parameters (state), modulatedSpread (spread)
{
    for (size_t i = 0; i < sources.size(); ++i)
    {
        // Ids count from 1 while the array counts from 0: sources[0] reads OSC1GAIN, OSC1PAN and
        // so on.
        const auto osc = "OSC" + juce::String (i + 1);
        sources[i] = { valueOf (state, osc + "GAIN"), valueOf (state, osc + "PAN"), valueOf (state, osc + "FINE"),
                       valueOf (state, osc + "COARSE"), state.getRawParameterValue (osc + "ON") };
    }
    setInterceptsMouseClicks (false, false);
}

OscMacroAnimation::~OscMacroAnimation() = default;

bool OscMacroAnimation::updateFromParameters()
{
    // The oscillator's own final value is the fallback: it is handed to the spread, which answers
    // with what is played, and is used as it is when there is no spread.
    const auto played = [this] (ModulatedSpread::Family family, size_t i, const ConnectableValue& own)
    {
        const float value = own.peekFinalValue();
        return modulatedSpread != nullptr ? modulatedSpread->played (family, i, value) : value;
    };

    readStates.resize (sources.size());
    for (size_t i = 0; i < sources.size(); ++i)
    {
        const auto& source = sources[i];
        readStates[i] = { played (ModulatedSpread::gain, i, *source.gain), source.on->load() >= 0.5f,
                          played (ModulatedSpread::pan, i, *source.pan),
                          played (ModulatedSpread::fine, i, *source.fine) + source.fine->displayValue.load(),
                          played (ModulatedSpread::coarse, i, *source.coarse) + source.coarse->displayValue.load() };
    }

    // The first call finds shownStates empty, so the sizes differ and it counts as a change.
    // Switched-off oscillators are compared too, although they draw no bar.
    if (readStates == shownStates)
        return false;

    shownStates = readStates;
    // drawArea is what the last paint() covered. It is empty before the first one, and then this
    // requests nothing.
    repaint (drawArea.getIntersection (getLocalBounds()));
    return true;
}

// The alpha rises linearly from 0.4 at gain 0 (102 of 255) to 1 at gain 2 (255) and is clamped
// beyond that, so a silent oscillator that is on keeps a visible colour.
juce::Colour OscMacroAnimation::barColour (float gain)
{
    const auto a = gain * 0.5f * 0.6f + 0.4f;
    const auto alpha = a <= 0.0f ? 0 : a >= 1.0f ? 0xff : juce::roundToInt (255.0f * a);
    return Palette::cyan.withAlpha ((juce::uint8) alpha);
}

// Positions are cut to whole pixels. In a 200 × 100 area, gain 1 gives a half height of 25 and a
// pitch sum of 50 a rise of 25, so the bar runs from y = 0 to 50. Pan 0 puts x at 100, and pans of
// -1.2 and 1.2 put it at the two edges. The width is 2t, starting half a t left of x.
juce::Rectangle<float> OscMacroAnimation::barRectangle (const OscState& state, int width, int height, float unit)
{
    const auto t = 0.25f * unit;
    const auto halfHeight = height / 2;
    const auto half = (int) (state.gain * (float) height * 0.5f) / 2;
    const auto shift = (int) ((state.fine + state.coarse) / 100.0f * (float) height * 0.5f);
    const auto top = halfHeight - shift - half;
    const auto bottom = halfHeight - shift + half;
    const auto x = (int) ((state.pan / 1.2f + 1.0f) * (float) (width / 2));
    return { (float) x - 0.5f * t, (float) top, 2.0f * t, (float) (bottom - top) };
}

void OscMacroAnimation::paint (juce::Graphics& g)
{
    const auto width = getWidth();
    const auto height = getHeight();
    drawArea = getLocalBounds();
    if (width <= 0 || height <= 0)
        return;

    const auto unit = EditorContext::scaleOf (*this).unit;
    const auto t = 0.25f * unit;
    juce::Image halo (juce::Image::ARGB, width, height, true);

    {
        // This Graphics lives in its own scope so that drawing into the image has ended before its
        // pixels are accessed below.
        juce::Graphics haloGraphics (halo);
        for (const auto& state : shownStates)
        {
            if (! state.isOn)
                continue;

            const auto colour = barColour (state.gain);
            juce::Path bar;
            bar.addRectangle (barRectangle (state, width, height, unit));

            // Bars go straight to the screen, while their halos collect in one shared image that
            // is laid over all the bars at the end.
            g.setColour (colour);
            g.strokePath (bar, juce::PathStrokeType (t, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

            drawPathHalo (haloGraphics, bar, colour.withLightness (0.5f), (int) (2.5f * t), {}, (int) (2.0f * t), t);
            drawPathHalo (haloGraphics, bar, colour.withLightness (5.0f).withAlpha ((juce::uint8) 0x33),
                          (int) (3.5f * t), {}, (int) (3.5f * t), t);
        }
    }

    // Halos never outshine their bars.
    {
        const juce::Image::BitmapData pixels (halo, juce::Image::BitmapData::readWrite);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                auto* pixel = reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y));
                if (pixel->getAlpha() > 0x66)
                    pixel->setAlpha (0x66);
            }
    }

    g.drawImageAt (halo, 0, 0);
}

#include "gui/editor/OutputGainComponent.h"

#include "gui/editor/DisplayBlocks.h"
#include "gui/editor/FillUnderPath.h"
#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/Palette.h"
#include "processor/QuorvaneAudioProcessor.h"

#include <cmath>
#include <cstring>

namespace
{
// How far a bar reaches, as a share of 1.05 × the strip width: the sample in
// dB (−140 for silence), anything at −100 dB or below as nothing, raised to
// the power 0.2 so quiet signals still show. Values beyond full scale (an
// infinite sample included) stop at the strip's right edge.
float barProportion (float sample)
{
    const auto magnitude = std::abs (sample);
    const auto decibels = magnitude == 0.0f ? -140.0f : std::max (20.0f * std::log10 (magnitude), -140.0f);
    const auto gain = decibels > -100.0f ? std::pow (10.0f, decibels / 20.0f) : 0.0f;
    return std::min (std::pow (gain, 0.2f), 1.05f);
}

// One channel's bar from x0 to length between the heights top and bottom,
// outlined from its bottom-left corner, as the bar's pieces are.
void addBar (juce::Path& path, float x0, float length, float top, float bottom)
{
    path.startNewSubPath (x0, bottom);
    path.lineTo (length, bottom);
    path.lineTo (length, top);
    path.lineTo (x0, top);
    path.closeSubPath();
}
} // namespace

OutputGainComponent::OutputGainComponent (juce::AudioProcessorValueTreeState& state, QuorvaneAudioProcessor& p)
    : EffectComponent (state), processor (p)
{
    pacer.setIntervals (drainIntervalMs, renderIntervalMs);
    pacer.setBlockDuration (blockDurationMs ((int) processor.blockSize.load(), processor.getSampleRate()));

    gainSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    gainSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 50, 25);
    gainSlider.setPopupDisplayEnabled (false, false, this, 50);
    gainAttachment = std::make_unique<PolledSliderAttachment> (parameters, "OUTGAIN", gainSlider);

    gainSlider.setLookAndFeel (&sliderLook);
    nameLabel.setLookAndFeel (&nameLook);
    showLevel (0.0f);
    addAndMakeVisible (gainSlider);
    addAndMakeVisible (nameLabel);
}

OutputGainComponent::~OutputGainComponent()
{
    stopTimer (renderTimer);
    stopTimer (drainTimer);
    gainSlider.setLookAndFeel (nullptr);
    nameLabel.setLookAndFeel (nullptr);
}

void OutputGainComponent::prepare (int n)
{
    recordedWidth = getWidth();
    sampleCount = n;

    if (n > 0)
        for (auto* buffer : { &rightBuffer, &leftBuffer })
            if (buffer->getNumChannels() != 1 || buffer->getNumSamples() != n)
                buffer->setSize (1, n, false, true, false);
}

int OutputGainComponent::stripHeight() const
{
    return std::min ((int) (2.0f * EditorContext::scaleOf (*this).unit), getHeight());
}

void OutputGainComponent::timerCallback (int timerID)
{
    pacer.timerCallback (timerID);
}

void OutputGainComponent::stopTicks()
{
    pacer.stopTicks();
}

void OutputGainComponent::drain()
{
    bool tookAny = false;
    const auto take = [this, &tookAny] (AudioBufferFifo& queue, juce::AudioBuffer<float>& newest)
    {
        while (queue.pop (poppedBlock))
        {
            const auto n = poppedBlock.getNumSamples();
            if (n <= 0)
                continue;
            if (n != newest.getNumSamples())
                prepare (n);
            newest.copyFrom (0, 0, poppedBlock, 0, 0, n);
            tookAny = true;
        }
    };
    take (processor.levelQueueRight, rightBuffer);
    take (processor.levelQueueLeft, leftBuffer);

    // No new block (the host stopped processing): the strip on screen already
    // shows what the buffers hold.
    if (! tookAny)
        return;

    hasSignal = holdsSignal (rightBuffer) || holdsSignal (leftBuffer);
    pacer.setBlockDuration (blockDurationMs (rightBuffer.getNumSamples(), processor.getSampleRate()));
    pacer.follow (hasSignal);

    const auto holdsBlocks = [] (const juce::AudioBuffer<float>& b) { return b.getNumChannels() > 0 && b.getNumSamples() > 0; };
    if (holdsBlocks (rightBuffer) && holdsBlocks (leftBuffer))
    {
        prepare (sampleCount);
        if (hadSignal && ! hasSignal)
            clearPending = true;
        hadSignal = hasSignal;
    }
}

void OutputGainComponent::render()
{
    // Most ticks of an idle editor find nothing to draw: they stop here,
    // before any geometry is worked out.
    if (! clearPending && ! hasSignal)
        return;

    const auto strip = getLocalBounds().removeFromBottom (stripHeight());

    // Only the columns whose picture moved: a steady level repaints nothing.
    const auto repaintChanged = [this, strip]
    {
        const auto columns = changedColumns();
        if (! columns.isEmpty())
            repaint (strip.withX (strip.getX() + columns.getStart()).withWidth (columns.getLength()));
    };

    if (clearPending)
    {
        renderMeter();
        repaintChanged();
        showLevel (0.0f);
    }

    if (hasSignal)
    {
        renderMeter();
        repaintChanged();
        hasSignal = false;
    }
}

juce::Range<int> OutputGainComponent::changedColumns() const
{
    if (! meterImage.isValid() && ! previousMeter.isValid())
        return {};

    if (! meterImage.isValid() || ! previousMeter.isValid() || meterImage.getBounds() != previousMeter.getBounds())
        return { 0, getWidth() };

    const juce::Image::BitmapData now (meterImage, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData before (previousMeter, juce::Image::BitmapData::readOnly);
    const auto rowBytes = (size_t) (now.width * now.pixelStride);

    int first = now.width, last = -1;
    for (int y = 0; y < now.height; ++y)
    {
        const auto* a = now.getLinePointer (y);
        const auto* b = before.getLinePointer (y);
        if (std::memcmp (a, b, rowBytes) == 0)
            continue;

        for (int x = 0; x < first; ++x)
            if (std::memcmp (a + x * now.pixelStride, b + x * now.pixelStride, (size_t) now.pixelStride) != 0)
            {
                first = x;
                break;
            }
        for (int x = now.width - 1; x > last; --x)
            if (std::memcmp (a + x * now.pixelStride, b + x * now.pixelStride, (size_t) now.pixelStride) != 0)
            {
                last = x;
                break;
            }
    }

    return last < first ? juce::Range<int>() : juce::Range<int> (first, last + 1);
}

void OutputGainComponent::renderMeter()
{
    // The last picture is kept to find what moved; its image is drawn into
    // next, so two images serve every render.
    std::swap (meterImage, previousMeter);

    if (clearPending)
    {
        if (previousMeter.isValid())
        {
            if (meterImage.getBounds() == previousMeter.getBounds())
                meterImage.clear (meterImage.getBounds());
            else
                meterImage = juce::Image (juce::Image::ARGB, previousMeter.getWidth(), previousMeter.getHeight(), true);
        }
        else
        {
            meterImage = {};
        }
        clearPending = false;
        return;
    }

    const auto width = getWidth();
    const auto height = stripHeight();
    const auto mid = (float) height / 2.0f;

    const auto newest = [this] (const juce::AudioBuffer<float>& buffer)
    {
        return sampleCount > 0 && sampleCount <= buffer.getNumSamples() ? buffer.getSample (0, sampleCount - 1) : 0.0f;
    };
    const auto left = sampleCount > 0 ? barProportion (newest (leftBuffer)) : 0.0f;
    const auto right = sampleCount > 0 ? barProportion (newest (rightBuffer)) : 0.0f;

    smoothedLevel = smoothing * std::max (left, right) + (1.0f - smoothing) * smoothedLevel;
    showLevel (std::min (std::abs (smoothedLevel), 1.0f));

    if (width <= 0 || height <= 0)
    {
        meterImage = {};
        return;
    }

    if (meterImage.getWidth() == width && meterImage.getHeight() == height)
        meterImage.clear (meterImage.getBounds());
    else
        meterImage = juce::Image (juce::Image::ARGB, width, height, true);

    const auto leftLength = left * (float) width / 1.05f;
    const auto rightLength = right * (float) width / 1.05f;
    const auto sandStart = 0.7f * (float) width;
    const auto redStart = 0.9f * (float) recordedWidth;

    // Each colour's part of both bars: the full bars in cyan, over them the
    // parts beyond 70 % in sand and beyond 90 % in red. The striped fill
    // carries on from a path's last point to the strip's bottom edge; the loose
    // ends after the bars (a line back along a sand bar's lower edge, a lone
    // start point on a red bar's) make it carry on from there, so no sliver of
    // an upper bar's colour shows in the lower row.
    const auto bottom = (float) height;
    juce::Path fullLeft, fullRight, sandLeft, sandRight, redLeft, redRight;
    addBar (fullLeft, 0.0f, leftLength, 0.0f, mid);
    addBar (fullRight, 0.0f, rightLength, mid, bottom);
    if (leftLength > sandStart)
        addBar (sandLeft, sandStart, leftLength, 0.0f, mid);
    if (rightLength > sandStart)
        addBar (sandRight, sandStart, rightLength, mid, bottom);
    if (leftLength > redStart)
        addBar (redLeft, redStart, leftLength, 0.0f, mid);
    if (rightLength > redStart)
        addBar (redRight, redStart, rightLength, mid, bottom);

    if (leftLength > sandStart && leftLength <= redStart)
        sandLeft.lineTo (leftLength, mid);
    if (rightLength > sandStart && rightLength <= redStart)
        sandRight.lineTo (rightLength, bottom);
    if (leftLength > redStart)
        redLeft.startNewSubPath (redStart, mid);
    if (rightLength > redStart)
        redRight.startNewSubPath (redStart, bottom);

    const auto pair = [] (juce::Path first, const juce::Path& second)
    {
        first.addPath (second);
        return first;
    };

    juce::Graphics g (meterImage);
    const juce::Rectangle<float> size ((float) width, (float) height);
    const std::pair<juce::Path, juce::Colour> layers[] {
        { pair (fullLeft, fullRight), Palette::cyan.withAlpha ((juce::uint8) 0xcc) },
        { pair (sandLeft, sandRight), Palette::sand.withAlpha ((juce::uint8) 0xff) },
        { pair (redLeft, redRight), Palette::red },
    };
    for (const auto& [path, colour] : layers)
        if (path.getLength() > 0.0f)
            fillUnderPath (g, path, colour, size, EditorContext::scaleOf (*this).unit);
}

void OutputGainComponent::showLevel (float newLevel)
{
    level = newLevel;
    nameLabel.setColour (juce::Label::textColourId, nameColourForLevel (level));
}

juce::Colour OutputGainComponent::nameColourForLevel (float level)
{
    if (level < 0.1f)
        return Palette::grey;

    if (level < 0.4f)
    {
        const auto t = (level - 0.1f) / 0.3f;
        const auto blend = [t] (juce::uint8 from, juce::uint8 to)
        {
            const auto a = from / 255.0f, b = to / 255.0f;
            return (juce::uint8) juce::roundToInt (255.0f * juce::jlimit (0.0f, 1.0f, a + (b - a) * t));
        };
        return juce::Colour (blend (Palette::grey.getRed(), Palette::cyan.getRed()),
                             blend (Palette::grey.getGreen(), Palette::cyan.getGreen()),
                             blend (Palette::grey.getBlue(), Palette::cyan.getBlue()), (juce::uint8) 0xff);
    }

    if (level < 0.7f)
        return Palette::cyan;

    if (level < 0.9f)
        return Palette::sand.withAlpha ((juce::uint8) 0xff);

    return Palette::red;
}

void OutputGainComponent::paint (juce::Graphics& g)
{
    if (meterImage.isValid())
        g.drawImageAt (meterImage, 0, getHeight() - stripHeight());
}

void OutputGainComponent::resized()
{
    const auto x = std::min ((int) (4.0f * EditorContext::scaleOf (*this).unit), getWidth());
    nameLabel.setBounds (x, 0, getWidth() - x, (int) (0.5f * (float) getHeight()));

    const auto strip = stripHeight();
    gainSlider.setBounds (0, getHeight() - strip, getWidth(), strip);
}

#include "gui/panels/modulators/FilterComponent.h"

#include "gui/panels/modulators/PictureFrame.h"
#include "processor/QuorvaneAudioProcessor.h"

#include <cmath>

FilterComponent::FilterComponent (juce::AudioProcessorValueTreeState& parameters, juce::String type, juce::String freq,
                                  juce::String res, juce::String amount, juce::String drive, juce::String mixId,
                                  GlobalSizer&, DragAndDropManager& manager, ModMatrixInterface& matrixInterface,
                                  SliderCommunicationInterface& communication, QuorvaneAudioProcessor& owner)
    : EditorAsyncUpdater (static_cast<juce::Component&> (*this)),
      processor (owner),
      liveCutoffSource (freq == "FILTERFREQ" ? &owner.liveCutoff1 : freq == "FILTER2FREQ" ? &owner.liveCutoff2 : nullptr),
      apvts (parameters),
      typeID (type),
      freqID (freq),
      amountID (amount),
      mixID (mixId),
      overdriveID (drive),
      resID (res),
      freqSlider (manager, freq, matrixInterface, communication, true),
      resSlider (manager, res, matrixInterface, communication, true),
      amountSlider (manager, amount, matrixInterface, communication, true),
      mixSlider (manager, mixId, matrixInterface, communication, true),
      overdriveSlider (manager, drive, matrixInterface, communication, true)
{
    setupRotaryKnob (freqSlider, freqLabel, apvts, freqID, freqAttachment, *this);
    setupRotaryKnob (resSlider, resLabel, apvts, resID, resAttachment, *this);
    setupRotaryKnob (amountSlider, amountLabel, apvts, amountID, amountAttachment, *this);
    // Most envelope amounts in use are small: the knob's centre reads 20.
    // Drag, arc and host values all take this mapping; the host keeps the
    // parameter's linear one.
    {
        juce::NormalisableRange<double> amountRange (0.0, 100.0, 0.01);
        amountRange.setSkewForCentre (20.0);
        amountAttachment->setKnobRange (amountRange);
    }
    setupRotaryKnob (overdriveSlider, overdriveLabel, apvts, overdriveID, overdriveAttachment, *this);
    setupRotaryKnob (mixSlider, mixLabel, apvts, mixID, mixAttachment, *this);

    filterType = (int) raw (typeID);
    typeParameter = filterType;
    cutoff = raw (freqID);
    resonance = raw (resID);
    overdrive = raw (overdriveID);
    mix = raw (mixID);
    filterSelectButton.setFilterType (filterType);

    const auto refresh = [this]
    {
        updateFilterDrawing();
        updateLastState();
    };

    // The picture never shows the knob's live cutoff (a sounding voice's or
    // the knob's own instead): the report only says the picture is due.
    freqChecker = std::make_unique<SliderValueChecker> (freqSlider, [this, refresh] (float) { cutoff = raw (freqID); refresh(); });
    resChecker = std::make_unique<SliderValueChecker> (resSlider, [this, refresh] (float v) { resonance = v; refresh(); });
    mixChecker = std::make_unique<SliderValueChecker> (mixSlider, [this, refresh] (float v) { mix = v; refresh(); });
    overdriveChecker = std::make_unique<SliderValueChecker> (overdriveSlider, [this, refresh] (float v) { overdrive = v; refresh(); });

    typeListener.callback = [this] (const juce::String&, float value)
    {
        typeParameter = (int) value;
        triggerAsyncUpdate();
    };
    apvts.addParameterListener (typeID, &typeListener);

    // The attachments' own handlers write the parameters: keep them first.
    const auto alsoOnValueChange = [] (TavrinSlider& knob, std::function<void()> reaction)
    {
        knob.onValueChange = [attachment = knob.onValueChange, reaction]
        {
            if (attachment)
                attachment();
            reaction();
        };
    };
    alsoOnValueChange (freqSlider, [this, refresh] { cutoff = (float) freqSlider.getValue(); refresh(); });
    alsoOnValueChange (resSlider, [this, refresh] { resonance = (float) resSlider.getValue(); refresh(); });
    alsoOnValueChange (overdriveSlider, [this, refresh] { overdrive = (float) overdriveSlider.getValue(); refresh(); });
    alsoOnValueChange (mixSlider, [this, refresh] { mix = (float) mixSlider.getValue(); refresh(); });

    addAndMakeVisible (filterSelectButton);
    updateFilterDrawing();

    filterSelectButton.onFilterTypeChanged = [this] (int t)
    {
        // Only the user's choice goes to the host; a type that came from the
        // parameter is not sent back.
        if (applyingTypeParameter)
            return;

        filterType = t;
        if (auto* parameter = apvts.getParameter (typeID))
            parameter->setValueNotifyingHost ((float) t / 10.0f);
    };
}

FilterComponent::~FilterComponent()
{
    apvts.removeParameterListener (typeID, &typeListener);
    cancelPendingUpdate();
}

float FilterComponent::raw (const juce::String& id) const
{
    auto* value = apvts.getRawParameterValue (id);
    return value != nullptr ? value->load() : 0.0f;
}

void FilterComponent::updateFilterDrawing()
{
    triggerAsyncUpdate();
}

void FilterComponent::setFilterOn (bool on)
{
    if (on == filterOn)
        return;

    filterOn = on;
    updateFilterDrawing();
}

float FilterComponent::shownLiveCutoff() const
{
    return filterOn ? liveCutoff : 0.0f;
}

void FilterComponent::applyTypeParameter()
{
    const auto type = typeParameter.load();
    if (type == filterType)
        return;

    filterType = type;
    const juce::ScopedValueSetter<bool> fromParameter (applyingTypeParameter, true);
    filterSelectButton.setFilterType (filterType);
    updateLastState();
}

void FilterComponent::handleAsyncUpdate()
{
    applyTypeParameter();

    // A sounding voice's cutoff wins while the filter runs. With none
    // sounding (the processor reports 0), or the filter switched off, the
    // picture shows the knob's own cutoff: a modulated knob's live value is
    // only what the last voice left, 0 before the first note and again in
    // silence, and would collapse the curve to the lowest frequency.
    const auto live = shownLiveCutoff();
    const auto shownCutoff = live != 0.0f ? live : cutoff;

    // A broken value keeps the last good picture.
    if (! std::isfinite (shownCutoff) || ! std::isfinite (resonance) || ! std::isfinite (mix) || ! std::isfinite (overdrive))
        return;

    {
        const juce::ScopedValueSetter<bool> fromParameter (applyingTypeParameter, true);
        filterSelectButton.setFilterState (shownCutoff, resonance, mix, overdrive, filterType);
    }
    filterSelectButton.repaint();
}

void FilterComponent::updateLastState()
{
    const auto differs = [] (float a, float b) { return ! (a == b); };

    if (differs (cutoff, lastState.cutoff) || differs (resonance, lastState.resonance) || differs (mix, lastState.mix)
        || differs (overdrive, lastState.overdrive) || filterType != lastState.filterType)
    {
        lastState = { cutoff, resonance, mix, overdrive, filterType };
        curveDirty = true;
    }
}

void FilterComponent::poll()
{
    if (liveCutoffSource != nullptr)
        liveCutoff = liveCutoffSource->load();

    // Only a moved cutoff is worth a picture (the last voice falling silent
    // is one: the knob's cutoff shows again); an idle editor, or one whose
    // filter is off, repaints nothing.
    if (const auto live = shownLiveCutoff(); ! (live == lastLiveCutoff))
    {
        lastLiveCutoff = live;
        updateFilterDrawing();
        lastState = { cutoff, resonance, mix, overdrive, filterType };
        curveDirty = true;
    }

    if (! curveDirty)
        return;

    filterSelectButton.repaint();
    curveDirty = false;
}

void FilterComponent::paint (juce::Graphics& g)
{
    PictureFrame::paintRuledLines (g, linesArea.toFloat(), EditorContext::scaleOf (*this).unit);
}

void FilterComponent::resized()
{
    const auto scale = EditorContext::scaleOf (*this);
    const auto u = scale.unit;
    const auto W = getWidth(), H = getHeight();
    const auto m = (int) (2.0f * u);

    const auto x = juce::jmin (W, m), y = juce::jmin (H, m);
    linesArea = { x, y, (W - x) - juce::jmin (W - x, m), juce::jmin (H - y, (int) (H * 0.25)) };
    filterSelectButton.setBounds (linesArea);

    using Track = juce::Grid::TrackInfo;
    using Px = juce::Grid::Px;
    juce::Grid grid;
    grid.templateColumns = { Track (juce::Grid::Fr (1)), Track (juce::Grid::Fr (1)) };
    grid.templateRows = { Track (Px (2 * u)), Track (Px (7 * u)), Track (Px (u)), Track (Px (2 * u)),
                          Track (Px (7 * u)), Track (Px (u)), Track (Px (2 * u)), Track (Px (7 * u / 3)) };
    grid.columnGap = Px (0.5f * u);

    const auto caption = [] (juce::Component& c) { return juce::GridItem (c).withAlignSelf (juce::GridItem::AlignSelf::end); };
    const auto knob = [] (juce::Component& c) { return juce::GridItem (c).withAlignSelf (juce::GridItem::AlignSelf::start); };
    grid.items = { caption (freqLabel), caption (resLabel),
                   knob (freqSlider), knob (resSlider),
                   juce::GridItem(), juce::GridItem(),
                   caption (amountLabel), caption (overdriveLabel),
                   knob (amountSlider), knob (overdriveSlider),
                   juce::GridItem(), juce::GridItem(),
                   caption (mixLabel), juce::GridItem(),
                   juce::GridItem (mixSlider).withWidth (10 * u).withJustifySelf (juce::GridItem::JustifySelf::center)
                       .withAlignSelf (juce::GridItem::AlignSelf::start),
                   juce::GridItem() };
    grid.performLayout ({ linesArea.getX(), linesArea.getBottom(), linesArea.getWidth(), juce::jmax (0, H - linesArea.getBottom()) });
}

/*
 * Shows a filter's response curve above its five knobs and keeps curve, type button and parameters
 * in step. Changes arrive by three routes: a knob's onValueChange, the type listener through a
 * posted update, and poll, which fetches the live cutoff. They meet in showCurrentValues, which
 * gathers the values and redraws when they differ from those last drawn. applyingTypeParameter
 * marks type changes made by this code, so that onFilterTypeChanged passes on just those the user
 * makes.
 */
#include "gui/panels/modulators/FilterComponent.h"

#include "gui/panels/modulators/PictureFrame.h"
#include "gui/toolkit/EmbeddedFont.h"
#include "processor/QuorvaneAudioProcessor.h"

#include <cmath>

// The frequency ID picks which live cutoff of the processor is followed. Another ID leaves
// liveCutoffSource null, and poll then skips the fetch.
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
        // Half of the knob's travel reads 20, a quarter reads 4 and three quarters about 51. This
        // has to follow setupRotaryKnob, since amountAttachment is used here.
        amountRange.setSkewForCentre (20.0);
        amountAttachment->setKnobRange (amountRange);
    }
    setupRotaryKnob (overdriveSlider, overdriveLabel, apvts, overdriveID, overdriveAttachment, *this);
    setupRotaryKnob (mixSlider, mixLabel, apvts, mixID, mixAttachment, *this);
    // The captions read as one set: "ADSR2 AMOUNT" narrows rather than stand
    // smaller than "FILTER FREQ" above it.
    for (auto* caption : { &freqLabel, &resLabel, &amountLabel, &overdriveLabel, &mixLabel })
        keepCaptionHeight (*caption);

    filterType = (int) raw (typeID);
    // Starting both equal means the first posted update finds no type change to apply.
    typeParameter = filterType;
    filterSelectButton.setFilterType (filterType);

    // May run on another thread, so it just stores the type and posts an update; the button is
    // changed in applyTypeParameter.
    typeListener.callback = [this] (const juce::String&, float value)
    {
        typeParameter = (int) value;
        triggerAsyncUpdate();
    };
    apvts.addParameterListener (typeID, &typeListener);

    // A gesture shows at once rather than at the next tick. The attachments'
    // own handlers write the knobs' values: keep them first.
    for (auto* knob : { &freqSlider, &resSlider, &overdriveSlider, &mixSlider })
    {
        knob->onValueChange = [attachment = knob->onValueChange, this]
        {
            if (attachment)
                attachment();
            showCurrentValues();
        };
    }

    addAndMakeVisible (filterSelectButton);
    showCurrentValues();

    // Set after the calls above that put the first type and values into the button, so opening the
    // component sends nothing to the host.
    filterSelectButton.onFilterTypeChanged = [this] (int t)
    {
        // Only the user's choice goes to the host; a type that came from the
        // parameter is not sent back.
        if (applyingTypeParameter)
            return;

        // Stored first, so that the same type coming back from the parameter is not applied a
        // second time. The host gets it as a fraction of 10: type 3 goes out as 0.3.
        filterType = t;
        if (auto* parameter = apvts.getParameter (typeID))
            parameter->setValueNotifyingHost ((float) t / 10.0f);
    };
}

FilterComponent::~FilterComponent()
{
    // Removed before the cancel, so that the listener cannot post another update afterwards.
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

// Switches the curve between live and knob values; an unchanged state posts nothing.
void FilterComponent::setFilterOn (bool on)
{
    if (on == filterOn)
        return;

    filterOn = on;
    updateFilterDrawing();
}

void FilterComponent::applyTypeParameter()
{
    const auto type = typeParameter.load();
    if (type == filterType)
        return;

    filterType = type;
    // Restores the flag when the scope ends, so the user's next choice goes out again.
    const juce::ScopedValueSetter<bool> fromParameter (applyingTypeParameter, true);
    filterSelectButton.setFilterType (filterType);
}

void FilterComponent::handleAsyncUpdate()
{
    // The type comes first, because showCurrentValues reads filterType for the curve.
    applyTypeParameter();
    showCurrentValues();
}

bool FilterComponent::showsLiveValues() const
{
    // The processor reports 0 while no voice sounds (a NaN counts as
    // sounding, and its picture is refused below).
    return filterOn && liveCutoff != 0.0f;
}

// Takes the whole set from one side: live values while a voice sounds and the filter is on,
// otherwise the knobs' base values.
FilterComponent::CurveValues FilterComponent::currentValues() const
{
    const auto live = showsLiveValues();
    const auto valueOf = [live] (const TavrinSlider& knob) { return live ? knob.getModulatedValue() : knob.baseValue.load(); };
    // The voice's own cutoff, not the knob's live value: it also carries the
    // filter envelope, which no row on the knob shows.
    return { live ? liveCutoff : freqSlider.baseValue.load(), valueOf (resSlider), valueOf (mixSlider),
             valueOf (overdriveSlider), filterType };
}

void FilterComponent::showCurrentValues()
{
    const auto values = currentValues();

    // A broken value keeps the last good picture.
    for (const auto v : { values.cutoff, values.resonance, values.mix, values.overdrive })
        if (! std::isfinite (v))
            return;

    if (drawn == values)
        return;

    drawn = values;
    {
        // Setting the state includes the type, so a type change the button reports from inside
        // this call is kept from the host.
        const juce::ScopedValueSetter<bool> fromParameter (applyingTypeParameter, true);
        filterSelectButton.setFilterState (values.cutoff, values.resonance, values.mix, values.overdrive, values.filterType);
    }
    filterSelectButton.repaint();
}

// Meant to be called repeatedly; when nothing has changed, showCurrentValues returns without a
// repaint.
void FilterComponent::poll()
{
    if (liveCutoffSource != nullptr)
        liveCutoff = liveCutoffSource->load();

    showCurrentValues();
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
    // With unit 10, width 200 and height 400 this is 160 by 100 at (20, 20): two units of margin
    // on the left, top and right, and a quarter of the full height.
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
    // Sixteen items fill eight rows of two in order. The empty ones hold the spacer rows and the
    // cells beside the mix knob; without the first pair, the amount and overdrive captions would
    // slide up into the one-unit spacer row.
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
    // The grid gets the space below the picture, or a height of 0 when none is left.
    grid.performLayout ({ linesArea.getX(), linesArea.getBottom(), linesArea.getWidth(), juce::jmax (0, H - linesArea.getBottom()) });
}

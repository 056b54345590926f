/*
 * Feeds the filter curve from two sources, the parameters and the knobs' live values, through a
 * set of atomics. A callback stores its value, schedules applyCurve on the message thread and
 * marks the curve dirty if something differs from the values last seen. applyCurve passes the
 * atomics to the button, and the tick repaints the button once for however many changes came since
 * the last one. A type chosen in the menu goes to the parameter and comes back through its
 * listener.
 */
#include "gui/panels/effects/FxFilterComponent.h"

#include "gui/panels/effects/RuledLines.h"
#include "parameters/EditorChange.h"
#include "parameters/VocabularyTables.h"

#include <algorithm>
#include <cmath>

using Px = juce::Grid::Px;
using Fr = juce::Grid::Fr;

namespace
{
// Indexes the knobs, captions, ids, attachments, listeners, checkers and the table in store, so
// all of them must keep this order. The constructor's arguments differ: there overdrive comes
// before mix.
enum Field { cutoffField, resonanceField, mixField, overdriveField };
} // namespace

FxFilterComponent::FxFilterComponent (juce::AudioProcessorValueTreeState& state, juce::String typeId, juce::String freqId,
                                      juce::String resId, juce::String overdriveId, juce::String mixId,
                                      DragAndDropManager& manager, ModMatrixInterface& matrix,
                                      SliderCommunicationInterface& communication)
    : EffectComponent (state),
      freqSlider (manager, freqId, matrix, communication, true),
      resSlider (manager, resId, matrix, communication, true),
      mixSlider (manager, mixId, matrix, communication, true),
      overdriveSlider (manager, overdriveId, matrix, communication, true),
      typeID (std::move (typeId)),
      valueIds { freqId, resId, mixId, overdriveId },
      tick (*this, [this]
      {
          // The flag is cleared before the repaint, so a change arriving afterwards marks it again
          // for the next tick.
          if (curveDirty.exchange (false))
              filterSelectButton.repaint();
      })
{
    TavrinSliderWithMatrix* knobs[] = { &freqSlider, &resSlider, &mixSlider, &overdriveSlider };
    TavrinLabel* captions[] = { &freqLabel, &resLabel, &mixLabel, &overdriveLabel };
    for (const auto field : { cutoffField, resonanceField, overdriveField, mixField })
        setupRotaryKnob (*knobs[field], *captions[field], state, valueIds[(size_t) field], attachments[(size_t) field],
                         *this);

    // Listeners report only later changes, so the starting values are read here.
    if (const auto* type = state.getRawParameterValue (typeID))
        filterType = (int) type->load();
    for (size_t field = 0; field < valueIds.size(); ++field)
        if (const auto* value = state.getRawParameterValue (valueIds[field]))
            store ((int) field, value->load());

    // Shown silently: only a choice in the menu writes the type.
    filterSelectButton.filterType = filterType;

    typeListener.callback = [this] (const juce::String&, float value)
    {
        // Converting a NaN or infinite float to int is undefined, so such a value becomes type 0.
        filterType = std::isfinite (value) ? (int) value : 0;
        updateFilterDrawing();
        updateLastState();
    };
    // Registered only once the callback is set, as another thread may change the parameter right
    // away.
    state.addParameterListener (typeID, &typeListener);

    for (size_t field = 0; field < valueListeners.size(); ++field)
    {
        valueListeners[field].callback = [this, field] (const juce::String&, float value)
        {
            store ((int) field, value);
            updateFilterDrawing();
            updateLastState();
        };
        state.addParameterListener (valueIds[field], &valueListeners[field]);
    }

    // A checker's live value goes into the same atomic as the parameter's, so whichever reported
    // last is drawn.
    for (size_t field = 0; field < checkers.size(); ++field)
        checkers[field] = std::make_unique<SliderValueChecker> (*knobs[field], [this, field] (float live)
        {
            store ((int) field, live);
            updateFilterDrawing();
            updateLastState();
        });

    addAndMakeVisible (filterSelectButton);
    setTitle ("FILTER");
    // Called directly, so the first curve does not wait for a scheduled update.
    applyCurve();

    filterSelectButton.onFilterTypeChanged = [this] (int type)
    {
        // The type is scaled by ten for the parameter: type 3 is written as 0.3.
        if (auto* parameter = parameters.getParameter (typeID))
            EditorChange::setFromEditor (*parameter, (float) type / 10.0f);
    };
}

// The listeners' callbacks use this object, so they are removed before any member goes.
FxFilterComponent::~FxFilterComponent()
{
    parameters.removeParameterListener (typeID, &typeListener);
    for (size_t field = 0; field < valueListeners.size(); ++field)
        parameters.removeParameterListener (valueIds[field], &valueListeners[field]);
}

void FxFilterComponent::store (int field, float value)
{
    std::atomic<float>* fields[] = { &cutoff, &resonance, &mix, &overdrive };
    fields[field]->store (value);
}

void FxFilterComponent::updateFilterDrawing()
{
    curveUpdate();
}

// Records the current values and marks the curve only on a difference: a cutoff going from 2000 to
// 2500 marks it, a second report of 2500 does not.
void FxFilterComponent::updateLastState()
{
    const float now[] = { cutoff, resonance, mix, overdrive };
    bool changed = lastType.exchange (filterType) != filterType;
    // The exchange stands left of the ||, so it runs for every field; on the right it would be
    // skipped after the first change, leaving old values recorded.
    for (size_t field = 0; field < lastValues.size(); ++field)
        changed = (lastValues[field].exchange (now[field]) != now[field]) || changed;

    if (changed)
        curveDirty = true;
}

void FxFilterComponent::applyCurve()
{
    // Loaded once, so the text and the curve show the same type even if another thread changes it
    // meanwhile.
    const auto type = filterType.load();
    filterSelectButton.setButtonText (juce::isPositiveAndBelow (type, filterModelNames.size()) ? filterModelNames[type]
                                                                                                : juce::String());

    if (! filterSelectButton.isVisible())
        return;

    const float values[] = { cutoff, resonance, mix, overdrive };
    // One value that is not finite skips the update, and the button keeps its previous state.
    if (! std::all_of (std::begin (values), std::end (values), [] (float v) { return std::isfinite (v); }))
        return;

    // The type goes in as the shown one, so taking it calls no type change back.
    filterSelectButton.filterType = type;
    filterSelectButton.setFilterState (values[0], values[1], values[2], values[3], type);
    repaint();
}

void FxFilterComponent::paint (juce::Graphics& g)
{
    paintRuledLines (g, linesArea, EditorContext::scaleOf (*this).unit);
}

// The jmin calls keep sizes from going negative in a tiny editor. With a width of 300, a height of
// 400 and a unit of 10, the curve is 240 by 100 at (30, 40), and the knobs start at y 140.
void FxFilterComponent::resized()
{
    const auto u = EditorContext::scaleOf (*this).unit;
    const auto width = getWidth(), height = getHeight();

    const auto top = juce::jmin (height, (int) (4.0f * u));
    const auto margin = (int) (3.0f * u);
    const auto afterRight = width - juce::jmin (width, margin);
    const auto left = juce::jmin (afterRight, margin);
    const auto innerWidth = afterRight - left;

    linesArea = { left, top, innerWidth, juce::jmin (height - top, (int) (0.25f * (float) height)) };
    filterSelectButton.setBounds (linesArea);

    const juce::Rectangle<int> knobArea (left, top + linesArea.getHeight(), innerWidth,
                                         height - top - linesArea.getHeight());
    juce::Grid grid;
    grid.templateColumns = { Fr (1), Fr (1) };
    grid.templateRows = { Px (2.0f * u), Px (7.0f * u), Px (2.0f * u), Px (7.0f * u) };
    // The grid fills row by row, so each pair of captions must come just before its pair of knobs.
    grid.items = { juce::GridItem (freqLabel), juce::GridItem (resLabel), juce::GridItem (freqSlider),
                   juce::GridItem (resSlider), juce::GridItem (mixLabel), juce::GridItem (overdriveLabel),
                   juce::GridItem (mixSlider), juce::GridItem (overdriveSlider) };
    grid.performLayout (knobArea);
}

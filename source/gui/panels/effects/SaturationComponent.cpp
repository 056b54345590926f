/*
 * Ties six knobs and a band drawing to the parameter tree. The drawing's frequency, amount and
 * resonance are fed along two paths: parameter listeners leave a value and a flag in reported,
 * which applyReported later hands to takeReportedValues, while the slider checkers write the field
 * directly. Both paths use the index order of Field, so listenedIds, reported, listeners and
 * checkers must keep that order too. A type choice travels the other way, from the drawing's menu
 * to the parameter.
 */
#include "gui/panels/effects/SaturationComponent.h"

#include "gui/panels/effects/RuledLines.h"
#include "gui/toolkit/EditorContext.h"
#include "parameters/EditorChange.h"

using Px = juce::Grid::Px;
using Fr = juce::Grid::Fr;

SaturationComponent::SaturationComponent (juce::AudioProcessorValueTreeState& state, juce::String inputId,
                                          juce::String outputId, juce::String frequencyId, juce::String amountId,
                                          juce::String qId, juce::String type, DragAndDropManager& manager,
                                          ModMatrixInterface& matrix, SliderCommunicationInterface& communication)
    : EffectComponent (state),
      inputKnob (manager, inputId, matrix, communication, true),
      outputKnob (manager, outputId, matrix, communication, true),
      frequencyKnob (manager, frequencyId, matrix, communication, true),
      amountKnob (manager, amountId, matrix, communication, true),
      resonanceKnob (manager, qId, matrix, communication, true),
      dryWetKnob (manager, "SATDRYWET", matrix, communication, true),
      typeId (std::move (type)),
      listenedIds { frequencyId, amountId, qId }
{
    // The table's order decides which attachment slot a knob gets. The loop runs over attachments,
    // so a knob added here needs that array enlarged as well.
    const std::pair<TavrinSliderWithMatrix*, TavrinLabel*> knobs[] = {
        { &inputKnob, &inputCaption },         { &outputKnob, &outputCaption }, { &frequencyKnob, &frequencyCaption },
        { &amountKnob, &amountCaption },       { &resonanceKnob, &resonanceCaption }, { &dryWetKnob, &dryWetCaption }
    };
    for (size_t i = 0; i < attachments.size(); ++i)
    {
        setupRotaryKnob (*knobs[i].first, *knobs[i].second, state, knobs[i].first->parameterId, attachments[i], *this);
        knobs[i].second->setBorderSize ({ 0, 0, 0, 0 });
    }

    // Without such a parameter the pointer is null and the drawing keeps its default type.
    if (const auto* typeValue = state.getRawParameterValue (typeId))
        drawing.saturationType = (int) typeValue->load();

    drawing.onTypeChosen = [this] (int chosen)
    {
        // Choices 1 to 5 are passed on as fifths: type 1 as 0.2, type 3 as 0.6, type 5 as 1.0.
        if (auto* parameter = parameters.getParameter (typeId))
            EditorChange::setFromEditor (*parameter, (float) chosen / (float) SaturationDrawing::numTypes);
    };

    for (size_t i = 0; i < listeners.size(); ++i)
    {
        listeners[i].callback = [this, i] (const juce::String&, float value)
        {
            // The value is stored before the flag is raised, so whoever sees the flag also finds
            // this value or a newer one.
            reported[i].value = value;
            reported[i].fresh = true;
            applyReported();
        };
        // The callback is already set, since a report may arrive as soon as the listener is
        // registered. Reading the current value only afterwards means a change in between is not
        // missed.
        state.addParameterListener (listenedIds[i], &listeners[i]);

        if (const auto* value = state.getRawParameterValue (listenedIds[i]))
            drawingField ((Field) i) = value->load();
    }

    addAndMakeVisible (drawing);

    // Must follow the order of Field, because the index is cast to it: element 1 is the amount
    // knob, so its live value lands in drawing.amount.
    TavrinSliderWithMatrix* watched[] = { &frequencyKnob, &amountKnob, &resonanceKnob };
    for (size_t i = 0; i < checkers.size(); ++i)
        checkers[i] = std::make_unique<SliderValueChecker> (*watched[i], [this, i] (float live)
        {
            drawingField ((Field) i) = live;
            drawing.repaint();
        });

    setTitle ("SATURATION");
}

// The body runs before the members are destroyed, so the listeners leave the tree while they and
// reported still exist.
SaturationComponent::~SaturationComponent()
{
    for (size_t i = 0; i < listeners.size(); ++i)
        parameters.removeParameterListener (listenedIds[i], &listeners[i]);
}

float& SaturationComponent::drawingField (Field field)
{
    switch (field)
    {
        case frequency: return drawing.frequency;
        case amount:    return drawing.amount;
        case resonance: break;
    }
    return drawing.resonance;
}

void SaturationComponent::takeReportedValues()
{
    // The flag is cleared before the value is read. A report arriving in between raises it again,
    // so at worst one value is applied twice. Several reports before one call collapse into the
    // latest.
    for (size_t i = 0; i < reported.size(); ++i)
        if (reported[i].fresh.exchange (false))
            drawingField ((Field) i) = reported[i].value;

    drawing.repaint();
}

void SaturationComponent::paint (juce::Graphics& g)
{
    // A parent paints before its children, so the rules end up behind the drawing, which covers
    // the same area.
    paintRuledLines (g, drawingArea, EditorContext::scaleOf (*this).unit);
}

void SaturationComponent::resized()
{
    const auto u = EditorContext::scaleOf (*this).unit;
    auto area = getLocalBounds();
    area.removeFromTop ((int) (4.0f * u));
    area.removeFromBottom ((int) u);
    area.removeFromLeft ((int) (3.0f * u));
    area.removeFromRight ((int) (3.0f * u));

    // A block is a caption row of 2 units over a knob row of 7. At a unit of 10 that is 90 pixels,
    // and the drawing gets the same height.
    const auto blockHeight = (int) (7.0f * u + 2.0f * u);
    const auto upper = area.removeFromTop (blockHeight);
    drawingArea = area.removeFromTop (blockHeight);
    const auto lower = area;
    drawing.setBounds (drawingArea);

    // The grid fills row by row over three columns, so the list must name three captions first and
    // then their knobs in the same order.
    const auto layBlock = [u] (juce::Rectangle<int> block, std::initializer_list<juce::Component*> children)
    {
        juce::Grid grid;
        grid.templateColumns = { Fr (1), Fr (1), Fr (1) };
        grid.templateRows = { Px (2.0f * u), Px (7.0f * u) };
        grid.columnGap = Px (0.75f * u);
        for (auto* child : children)
            grid.items.add (juce::GridItem (*child));
        grid.performLayout (block);
    };

    // The knobs' columns reach further out than the picture: every caption
    // has its column's whole width (margins left to the gaps between them),
    // which "DRY/WET" needs to be set at its neighbours' height.
    const auto wider = (int) (3.0f * u) - (int) (2.0f * u);
    // At a unit of 10, wider is 30 - 20 = 10: the side margin of 30 shrinks to 20 for the knobs,
    // while the drawing keeps 30.
    layBlock (upper.expanded (wider, 0), { &inputCaption, &outputCaption, &dryWetCaption, &inputKnob, &outputKnob, &dryWetKnob });
    layBlock (lower.expanded (wider, 0), { &frequencyCaption, &amountCaption, &resonanceCaption, &frequencyKnob,
                                           &amountKnob, &resonanceKnob });
    repaint();
}

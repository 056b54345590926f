/*
 * Binds one oscillator's controls to its parameters and lays them out in a row. A waveform change
 * made elsewhere is stored by the listener and reaches the selector and the shape bar at the next
 * poll(). A pick in the menu goes the other way: chooseWaveform() updates the bar at once and then
 * sets the parameter. The switch's state is kept in isOn, which resized() turns into the row's
 * dimming.
 */
#include "gui/panels/oscillators/OscComponent.h"

#include "gui/panels/oscillators/WaveformIcons.h"
#include "gui/toolkit/Palette.h"
#include "parameters/EditorChange.h"

namespace
{
constexpr float dimmedAlpha = 0.2f;
}

// The id arguments taken by move are empty afterwards, so the later initialisers read the members
// onId and shapeId instead. That relies on the ids being declared before the knobs and the switch
// in the class.
OscComponent::OscComponent (juce::AudioProcessorValueTreeState& state, juce::String number, juce::String waveId,
                            juce::String coarseId, juce::String fineId, juce::String gainId, juce::String onOffId,
                            juce::String shapeParameterId, juce::String panId, DragAndDropManager& dragAndDropManager,
                            ModMatrixInterface& matrixInterface, SliderCommunicationInterface& communication)
    : parameters (state),
      waveformId (std::move (waveId)),
      onId (std::move (onOffId)),
      shapeId (std::move (shapeParameterId)),
      coarseKnob (dragAndDropManager, coarseId, matrixInterface, communication, true),
      fineKnob (dragAndDropManager, fineId, matrixInterface, communication, true),
      gainKnob (dragAndDropManager, gainId, matrixInterface, communication, true),
      shapeKnob (dragAndDropManager, shapeId, matrixInterface, communication, true),
      panKnob (dragAndDropManager, panId, matrixInterface, communication, true),
      onToggle ("OSC_ON", state, onId),
      numberText (std::move (number)),
      numberLabel (numberText)
{
    addAndMakeVisible (numberLabel);
    numberLabel.setText (numberText, juce::dontSendNotification);

    // The listener reports changes alone, so the starting waveform is read here.
    currentWaveform = (int) parameters.getRawParameterValue (waveformId)->load();
    waveSelector.waveform = currentWaveform;

    // The functions go in before the registrations: the listeners may be
    // called on another thread as soon as they are registered.
    waveformListener.callback = [this] (const juce::String&, float value)
    {
        // The value is stored before the flag is raised: a poll() that sees the flag also sees
        // this waveform or a newer one.
        currentWaveform = (int) value;
        waveformChanged = true;
    };
    parameters.addParameterListener (waveformId, &waveformListener);
    addAndMakeVisible (waveSelector);

    for (auto* knob : { (TavrinSlider*) &coarseKnob, (TavrinSlider*) &fineKnob, (TavrinSlider*) &gainKnob,
                        (TavrinSlider*) &panKnob })
        knob->isBipolar = true;

    setupRotaryKnob (coarseKnob, pitchCaption, parameters, coarseId, coarseAttachment, *this);
    setupRotaryKnob (fineKnob, tuneCaption, parameters, fineId, fineAttachment, *this);
    setupRotaryKnob (gainKnob, ampCaption, parameters, gainId, gainAttachment, *this);
    setupRotaryKnob (shapeKnob, shapeCaption, parameters, shapeId, shapeAttachment, *this);
    setupRotaryKnob (panKnob, panCaption, parameters, panId, panAttachment, *this);
    shapeKnob.knobStyle = TavrinSlider::verticalBar;

    onToggle.onColour = Palette::accentRed;
    onToggle.offColour = Palette::accentRed.withAlpha ((juce::uint8) 0x33);
    addAndMakeVisible (onToggle);

    waveSelector.shapeValue = shape.value();
    waveSelector.onWaveformChosen = [this] (int waveform) { chooseWaveform (waveform); };
    // isOn still holds its initial true here, so this sets the waveform's own alpha; the switch's
    // real state is applied by the first resized().
    setShapeBarAlpha (listenerShapeAlpha (currentWaveform));

    // The hook holds isOn by shared ownership and the row by a safe pointer, never a bare this, so
    // it can still store the state when the row is gone.
    onToggle.onStateChange = [on = isOn, row = juce::Component::SafePointer<OscComponent> (this)] (bool state)
    {
        *on = state;
        juce::MessageManager::callAsync ([row]
        {
            if (auto* target = row.getComponent())
                target->resized();
        });
    };
    *isOn = onToggle.state.load();
}

OscComponent::~OscComponent()
{
    // The parameters hold a plain pointer to the listener, a member, so it has to be withdrawn
    // before the members are destroyed.
    parameters.removeParameterListener (waveformId, &waveformListener);
}

float OscComponent::listenerShapeAlpha (int waveform)
{
    return WaveformIcons::shapeControlAlpha (waveform, 0.2f);
}

// Differs from listenerShapeAlpha() by passing 0.1 instead of 0.2. After a pick this alpha lasts
// until poll() handles the parameter's change and sets the listener's.
float OscComponent::menuShapeAlpha (int waveform)
{
    return WaveformIcons::shapeControlAlpha (waveform, 0.1f);
}

void OscComponent::chooseWaveform (int waveform)
{
    currentWaveform = waveform;
    setShapeBarAlpha (menuShapeAlpha (waveform));

    // The parameter takes a normalised value: waveforms 0 to 8 map to 0 to 1, so waveform 2 is
    // sent as 0.25.
    if (auto* parameter = parameters.getParameter (waveformId))
        EditorChange::setFromEditor (*parameter, (float) waveform / 8.0f);

    waveSelector.setButtonText (WaveformIcons::waveformName (waveform));
    waveSelector.repaint();
}

void OscComponent::setShapeBarAlpha (float waveformAlpha)
{
    // A switched-off oscillator shows its whole row dimmed, shape bar included.
    shapeKnob.setAlpha (*isOn ? waveformAlpha : dimmedAlpha);
}

// The number and the switch are left out and stay at full strength, so a switched-off row can
// still be read and switched on again.
void OscComponent::applyDimming()
{
    const auto alpha = *isOn ? 1.0f : dimmedAlpha;
    for (auto* control : std::initializer_list<juce::Component*> { &waveSelector, &coarseKnob, &fineKnob, &gainKnob,
                                                                   &shapeKnob, &panKnob })
        control->setAlpha (alpha);

    // Has to follow the loop, which gave the shape bar the row's plain alpha: with the oscillator
    // on, that 1.0 is replaced here by the waveform's own.
    setShapeBarAlpha (listenerShapeAlpha (currentWaveform));
}

void OscComponent::poll()
{
    // Taken before the waveform flag is looked at, so both changes are consumed in the same poll
    // and cost one repaint.
    auto redraw = shape.takeChange();
    // The flag is cleared before the waveform is read. A change landing in between raises it
    // again, and the next poll repeats the update.
    if (waveformChanged.exchange (false))
    {
        waveSelector.waveform = currentWaveform;
        setShapeBarAlpha (listenerShapeAlpha (currentWaveform));
        redraw = true;
    }

    if (redraw)
    {
        waveSelector.shapeValue = shape.value();
        waveSelector.repaint();
    }
}

void OscComponent::paint (juce::Graphics& g)
{
    // A unit of zero would keep the line loop below from ever advancing; the negated test turns
    // away NaN as well.
    const auto unit = EditorContext::scaleOf (*this).unit;
    if (! (unit > 0.0f))
        return;

    const auto area = waveSelector.getBounds().toFloat();
    g.setColour (Palette::grey.withAlpha ((juce::uint8) 0x33));
    for (auto y = area.getY() + unit; y < area.getBottom(); y += unit)
        g.drawLine (area.getX(), y, area.getRight(), y, 0.25f * unit);
}

void OscComponent::resized()
{
    using Track = juce::Grid::TrackInfo;
    using juce::Grid;
    const auto scale = EditorContext::scaleOf (*this);
    const auto g = scale.unit;

    auto area = getLocalBounds();
    area.removeFromLeft (juce::jmin (getWidth(), (int) g));

    Grid grid;
    // The fixed columns take 16 units and the seven gaps 7 more; the rest is split into 9
    // fractions. With a unit of 10 and a width of 690, 680 remain after the left margin and 450
    // after the fixed parts: 50 for the switch's column, 100 for each knob.
    grid.templateColumns = { Track (Grid::Px (2.0f * g)), Track (Grid::Fr (1)), Track (Grid::Px (12.0f * g)),
                             Track (Grid::Px (2.0f * g)), Track (Grid::Fr (2)), Track (Grid::Fr (2)),
                             Track (Grid::Fr (2)), Track (Grid::Fr (2)) };
    grid.templateRows = { Track (Grid::Fr (1)) };
    grid.columnGap = Grid::Px (g);
    grid.rowGap = Grid::Px (0);

    using Item = juce::GridItem;
    // Items fill the columns in this order. The number is 4 units wide in a 2-unit column and,
    // being centred, reaches one unit into the margin on its left and one into the gap on its
    // right.
    grid.items = { Item (numberLabel).withWidth (4.0f * g).withHeight (2.0f * g)
                       .withJustifySelf (Item::JustifySelf::center).withAlignSelf (Item::AlignSelf::center),
                   Item (onToggle).withWidth (2.0f * g).withHeight (2.0f * g)
                       .withJustifySelf (Item::JustifySelf::center).withAlignSelf (Item::AlignSelf::center),
                   Item (waveSelector),
                   Item (shapeKnob).withWidth (2.0f * g).withHeight (scale.unitTimes7)
                       .withJustifySelf (Item::JustifySelf::start).withAlignSelf (Item::AlignSelf::center),
                   Item (coarseKnob), Item (fineKnob), Item (panKnob), Item (gainKnob) };
    grid.performLayout (area);

    // Read after performLayout(), which sets the bounds; the order is pitch, tune, pan, amp.
    knobRectangles = { coarseKnob.getBounds(), fineKnob.getBounds(), panKnob.getBounds(), gainKnob.getBounds() };

    // The switch's hook asks for a layout rather than for dimming, so this call is what makes a
    // switch change visible.
    applyDimming();
    repaint();
}

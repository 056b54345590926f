/*
 * Runs the macro controls for all oscillators, the detune and pan lock, and the live animation
 * below them. Listeners leave waveform and lock changes in pendingWaveform and lockStateChanged,
 * and poll() applies them to the components. Edits made here go to the parameters through
 * EditorChange, which is also how the lock's listener recognises a change it should mirror.
 * resized() places the controls first, then the captions measured from them, and last renders the
 * background, which is drawn around the final bounds.
 */
#include "gui/panels/oscillators/OscMacroSection.h"

#include "gui/panels/oscillators/WaveformIcons.h"
#include "gui/toolkit/Palette.h"
#include "parameters/EditorChange.h"
#include "processor/QuorvaneAudioProcessor.h"

namespace
{
// Despite the names, shapeId holds the waveform's number, and pulseId is the parameter of the bar
// captioned as shape.
const juce::String detuneId { "MACROOSCDETUNE" }, panSpreadId { "MACROOSCPANSPREAD" }, lockId { "MACRODETUNEPANLOCK" },
    shapeId { "MACROOSCSHAPE" }, pulseId { "MACROOSCPULSE" };

} // namespace

OscMacroSection::OscMacroSection (juce::AudioProcessorValueTreeState& state, QuorvaneAudioProcessor& processor,
                                  GlobalSizer&, DragAndDropManager& dragAndDropManager,
                                  SliderCommunicationInterface& communication)
    : parameters (state),
      animation (state, &processor.macros.modulatedSpread()),
      detuneKnob (dragAndDropManager, detuneId, processor.modMatrixInterface, communication, true),
      panSpreadKnob (dragAndDropManager, panSpreadId, processor.modMatrixInterface, communication, true),
      mixKnob (dragAndDropManager, "MACROOSCMIX", processor.modMatrixInterface, communication, true),
      gainKnob (dragAndDropManager, "MACROOSCGAIN", processor.modMatrixInterface, communication, true),
      pulseKnob (dragAndDropManager, pulseId, processor.modMatrixInterface, communication, true),
      pitchKnob (dragAndDropManager, "MACROOSCPITCH", processor.modMatrixInterface, communication, true)
{
    oscillatorCount.setTextBoxStyle (juce::Slider::TextBoxAbove, true, 50, 20);
    oscillatorCount.setPopupDisplayEnabled (false, false, nullptr);
    oscillatorCount.setRepaintsOnMouseActivity (true);
    oscillatorCountAttachment = std::make_unique<PolledSliderAttachment> (parameters, "MACROOSCNUM", oscillatorCount);

    for (auto* label : { &numberLabel, &oscillatorsLabel })
    {
        label->setColour (juce::Label::textColourId, juce::Colours::white);
        label->setFont (juce::Font (10.0f, juce::Font::plain));
        label->setJustificationType (juce::Justification::centred);
    }
    for (auto* label : { &waveLabel, &selectLabel, &detuneSpreadLabel, &panSpreadLabel, &detuneLabel, &panLabel })
        label->setJustificationType (juce::Justification::centred);

    addAndMakeVisible (oscillatorCount);
    addAndMakeVisible (numberLabel);
    addAndMakeVisible (oscillatorsLabel);

    setupRotaryKnob (detuneKnob, detuneLabel, parameters, detuneId, detuneAttachment, *this);
    setupRotaryKnob (panSpreadKnob, panLabel, parameters, panSpreadId, panSpreadAttachment, *this);
    setupRotaryKnob (mixKnob, mixLabel, parameters, "MACROOSCMIX", mixAttachment, *this);
    setupRotaryKnob (gainKnob, gainLabel, parameters, "MACROOSCGAIN", gainAttachment, *this);
    setupRotaryKnob (pulseKnob, shapeLabel, parameters, pulseId, pulseAttachment, *this);
    setupRotaryKnob (pitchKnob, pitchLabel, parameters, "MACROOSCPITCH", pitchAttachment, *this);

    for (auto* knob : std::initializer_list<TavrinSlider*> { &detuneKnob, &panSpreadKnob, &mixKnob, &gainKnob, &pitchKnob })
        knob->isBipolar = true;
    pulseKnob.knobStyle = TavrinSlider::verticalBar;

    // Every listener's function goes in before its registration: it may be
    // called on another thread as soon as it is registered.
    // The lock ties the two knobs, not the two parameters: only a change made
    // in this editor is mirrored. A restored state, a loaded preset or the
    // host's automation sets both values itself, and mirroring it would
    // overwrite the value it gave the other one (and the sound would depend
    // on whether the editor is open).
    lockListener.callback = [this] (const juce::String& parameterId, float value)
    {
        // A change arriving on another thread is left alone even while an edit is in progress
        // here. The mirrored write comes back through this same callback, and mirror() ends that
        // round trip.
        if (EditorChange::inProgress() && juce::MessageManager::existsAndIsCurrentThread())
            mirror (parameterId, value);
    };
    // Changing the registrations and the padlock is left to poll(); this callback may run on any
    // thread and raises a flag at most.
    lockStateListener.callback = [this] (const juce::String&, float) { lockStateChanged = true; };
    parameters.addParameterListener (lockId, &lockStateListener);
    // Comes after lockListener's callback is set, because a lock that is already on registers that
    // listener right here.
    setLocked (parameters.getRawParameterValue (lockId)->load() != 0.0f);
    lockButton.onClick = [this] { lockPanDetune (parameters.getParameter (lockId)); };
    addAndMakeVisible (lockButton);

    // The dash is as narrow as the padlock under it: the usual side margins
    // would leave it no room at the editor's smallest size.
    lockLabel.setBorderSize ({ 1, 0, 1, 0 });
    for (auto* label : { &detuneSpreadLabel, &panSpreadLabel, &waveLabel, &selectLabel, &shapeLabel, &lockLabel })
        addAndMakeVisible (label);

    // Fills the animation's states before it is first shown, so its first paint already has bars
    // to draw.
    animation.updateFromParameters();
    addAndMakeVisible (animation);

    showWaveform ((int) parameters.getRawParameterValue (shapeId)->load());
    // One slot that later changes overwrite: several changes between two polls show as the last
    // one. Waveform 0 is a real choice, so -1 stands for nothing pending.
    shapeListener.callback = [this] (const juce::String&, float value) { pendingWaveform = (int) value; };
    parameters.addParameterListener (shapeId, &shapeListener);

    waveSelector.shapeValue = pulse.value();
    waveSelector.onWaveformChosen = [this] (int waveform) { chooseWaveform (waveform); };
    addAndMakeVisible (waveSelector);
}

OscMacroSection::~OscMacroSection()
{
    parameters.removeParameterListener (shapeId, &shapeListener);
    parameters.removeParameterListener (lockId, &lockStateListener);
    // Withdraws the lock's listener from both knobs' parameters if it was registered. The lock
    // parameter itself is not written, so closing the editor leaves the lock as the user set it.
    setLocked (false);
}

float OscMacroSection::pulseAlpha (int waveform)
{
    return WaveformIcons::shapeControlAlpha (waveform, 0.2f);
}

// Touches components directly, so it belongs on the message thread; that is why the waveform's
// listener does not call it.
void OscMacroSection::showWaveform (int waveform)
{
    pulseKnob.setAlpha (pulseAlpha (waveform));
    waveSelector.waveform = waveform;
    waveSelector.setButtonText (WaveformIcons::waveformName (waveform));
    waveSelector.repaint();
}

// The display is updated without waiting for the parameter. The listener then reports the same
// waveform and the next poll shows it once more, which changes nothing. The factor maps 0 to 8
// onto 0 to 1: waveform 3 is sent as 0.375.
void OscMacroSection::chooseWaveform (int waveform)
{
    showWaveform (waveform);
    if (auto* parameter = parameters.getParameter (shapeId))
        EditorChange::setFromEditor (*parameter, (float) waveform * 0.125f);
}

void OscMacroSection::lockPanDetune (juce::RangedAudioParameter* lockParameter)
{
    if (lockParameter == nullptr)
        return;

    // The gesture brackets the change so that the host can record the click as one complete edit.
    lockParameter->beginChangeGesture();
    EditorChange::setFromEditor (*lockParameter, locked ? 0.0f : 1.0f);
    lockParameter->endChangeGesture();
    // The state is read back from the parameter instead of assumed. The listener has raised its
    // flag as well, but the next poll then finds the lock already in that state and setLocked()
    // returns at once.
    setLocked (parameters.getRawParameterValue (lockId)->load() != 0.0f);
}

// Follows the lock parameter and never writes it. Locking does not align the two knobs either:
// they keep their different values until one of them is next moved in the editor. The early return
// keeps additions and removals of the listener in pairs.
void OscMacroSection::setLocked (bool shouldLock)
{
    if (shouldLock == locked)
        return;

    // A registration per parameter while locked, none while open.
    for (const auto& id : { detuneId, panSpreadId })
    {
        if (shouldLock)
            parameters.addParameterListener (id, &lockListener);
        else
            parameters.removeParameterListener (id, &lockListener);
    }

    locked = shouldLock;
    lockButton.showLocked (locked);
}

void OscMacroSection::mirror (const juce::String& parameterId, float value)
{
    if (! locked)
        return;

    // With the lock on, moving detune to 0.5 sets pan spread to 0.5. That write calls back with
    // pan spread's id, the other side is now detune, it already holds 0.5, and the exchange stops
    // there.
    const auto& otherId = parameterId == detuneId ? panSpreadId : detuneId;
    auto* other = parameters.getParameter (otherId);

    // The other side already holds the value when the change was its own echo.
    if (other == nullptr || parameters.getRawParameterValue (otherId)->load() == value)
        return;

    // The listener delivers the plain value while the setter takes a normalised one, so it is
    // converted with the other parameter's own range.
    EditorChange::setFromEditor (*other, other->convertTo0to1 (value));
}

// Carries what the listeners left behind over to the components, so it has to run on the message
// thread.
void OscMacroSection::poll()
{
    if (pulse.takeChange())
    {
        waveSelector.shapeValue = pulse.value();
        waveSelector.repaint();
    }

    // Reading and clearing are one atomic step, so a waveform stored by another thread meanwhile
    // is kept for the next poll instead of being wiped.
    if (const auto waveform = pendingWaveform.exchange (-1); waveform >= 0)
        showWaveform (waveform);

    // This is how a lock changed by the host or a preset reaches the padlock. The parameter is
    // read now, so after several quick changes the final state counts.
    if (lockStateChanged.exchange (false))
        setLocked (parameters.getRawParameterValue (lockId)->load() != 0.0f);

    // Reading every oscillator costs more than the flags above, so the animation is updated once
    // in ticksPerAnimationUpdate polls.
    if (++ticksSinceAnimation >= ticksPerAnimationUpdate)
    {
        ticksSinceAnimation = 0;
        animation.updateFromParameters();
    }
}

void OscMacroSection::resized()
{
    using Track = juce::Grid::TrackInfo;
    using juce::Grid;
    const auto scale = EditorContext::scaleOf (*this);
    const auto g = scale.unit;
    const auto gi = (int) g;
    const auto g2i = (int) (2.0f * g);
    const auto width = getWidth();
    const auto height = getHeight();

    // Each part is limited to what the ones before it left, so no size turns negative in a very
    // low panel. With g = 10, unitTimes2 = 20 and a height of 500, top is 20, gap 80 and rowHeight
    // 100: the row spans y = 100 to 200.
    const auto top = juce::jmin (height, g2i);
    const auto gap = juce::jmin (height - top, (int) (4.0f * scale.unitTimes2));
    const auto rowHeight = juce::jmin (height - top - gap, (int) (0.2f * (float) height));
    const auto left = juce::jmin (width, gi);
    const auto right = juce::jmin (width - left, gi);

    Grid grid;
    // The controls take their height from this track. rowHeight does not stretch them; it decides
    // where the animation below begins.
    grid.templateRows = { Track (Grid::Px (scale.unitTimes7)) };
    const auto px = [] (int pixels) { return Track (Grid::Px ((float) pixels)); };
    const auto fr = [] (int fraction) { return Track (Grid::Fr (fraction)); };
    // The count's column is wider than its square box: its caption's second
    // line, "OSCILLATORS", needs the room at the captions' height. PITCH and
    // GAIN, short words over knobs no wider than the row is high, give it.
    grid.templateColumns = { px (12 * gi), fr (1), px (5 * gi), fr (1), fr (5), px (2 * gi), fr (3),
                             px (gi), fr (4), px (3 * gi), fr (4), px (gi), fr (4), fr (3) };
    using Item = juce::GridItem;
    // One item per column, in column order; the empty ones hold the spacer columns, and dropping
    // one would shift everything after it. Fixed columns take 24 gi and the rest is shared by 25
    // fractions: with gi = 10 and a width of 760, 740 lie inside the margins and 500 are shared at
    // 20 each, so the count's column is 100 wide, pitch 60 and detune 80.
    grid.items = { Item (waveSelector).withWidth ((float) (12 * gi)).withHeight (scale.unitTimes7)
                       .withJustifySelf (Item::JustifySelf::end).withAlignSelf (Item::AlignSelf::center),
                   Item(),
                   Item (pulseKnob).withWidth ((float) (2 * gi)).withHeight (scale.unitTimes7)
                       .withJustifySelf (Item::JustifySelf::start).withAlignSelf (Item::AlignSelf::center),
                   Item(), Item (oscillatorCount), Item(), Item (pitchKnob), Item(), Item (detuneKnob),
                   Item (lockButton), Item (panSpreadKnob), Item(), Item (mixKnob), Item (gainKnob) };
    grid.performLayout ({ left, top + gap, width - left - right, rowHeight });

    // The count's box is square in the middle of its column.
    const auto countColumn = oscillatorCount.getBounds();
    // countColumn is a copy from before this narrowing, and the captions below still need the full
    // column width. With unitTimes7 at 70, a column of 100 leaves 15 on each side of the box.
    oscillatorCount.setBounds (countColumn.withSizeKeepingCentre (std::min (countColumn.getWidth(), (int) scale.unitTimes7),
                                                                  countColumn.getHeight()));

    // Leaves four units free on all sides. In the example with a height of 500 it starts at y =
    // 240 and is 220 high, ending 40 above the bottom.
    animation.setBounds (4 * gi, top + gap + rowHeight + 4 * gi, juce::jmax (0, width - 8 * gi),
                         juce::jmax (0, height - top - gap - rowHeight - 8 * gi));

    // renderBackground() keeps a picture whose size still fits, so it is dropped here: the
    // controls may have moved although the panel's size is the same.
    backgroundImage = {};

    // Offsets count upwards from the control's top edge, and a caption is two units high. For a
    // control at y = 100 and g = 10, offsets 6 and 4 stack two lines at 40 to 60 and 60 to 80,
    // while a single line at 5 takes 50 to 70, level with the middle of such a pair.
    const auto above = [g, g2i] (juce::Label& label, juce::Component& control, float unitsAbove, int x, int w)
    {
        label.setBounds (x, (int) ((float) control.getY() - unitsAbove * g), w, g2i);
    };
    const auto& selector = waveSelector.getBounds();
    above (waveLabel, waveSelector, 6.0f, selector.getX(), selector.getWidth());
    above (selectLabel, waveSelector, 4.0f, selector.getX(), selector.getWidth());
    // The shape bar is too narrow to size its caption, so the caption starts at the selector's
    // right edge and takes 0.8 of the selector's width: 96 for 120.
    above (shapeLabel, waveSelector, 5.0f, selector.getRight(), (int) (0.8f * (float) selector.getWidth()));
    // The two lines over the count, centred on it, across its column and a
    // unit and a half beyond on each side (the gaps beside it are empty).
    const auto& count = oscillatorCount.getBounds();
    const auto captionWidth = countColumn.getWidth() + 3 * gi;
    for (auto [label, unitsAbove] : { std::pair { &numberLabel, 6.0f }, std::pair { &oscillatorsLabel, 4.0f } })
        above (*label, oscillatorCount, unitsAbove, count.getCentreX() - captionWidth / 2, captionWidth);
    above (detuneLabel, detuneKnob, 6.0f, detuneKnob.getX(), detuneKnob.getWidth());
    above (detuneSpreadLabel, detuneKnob, 4.0f, detuneKnob.getX(), detuneKnob.getWidth());
    above (panLabel, panSpreadKnob, 6.0f, panSpreadKnob.getX(), panSpreadKnob.getWidth());
    above (panSpreadLabel, panSpreadKnob, 4.0f, panSpreadKnob.getX(), panSpreadKnob.getWidth());
    for (auto [label, knob] : { std::pair<juce::Label*, juce::Component*> { &mixLabel, &mixKnob },
                                { &gainLabel, &gainKnob }, { &pitchLabel, &pitchKnob }, { &lockLabel, &lockButton } })
        above (*label, *knob, 5.0f, knob->getX(), knob->getWidth());

    renderBackground();
}

void OscMacroSection::renderBackground()
{
    // A valid picture of the right size is reused even when the background is marked dirty. To
    // have it redrawn at the same size, empty backgroundImage first, as resized() does.
    if (backgroundImage.isValid() && backgroundImage.getBounds() == getLocalBounds())
    {
        backgroundDirty = false;
        return;
    }

    backgroundDirty = false;
    // An image needs at least one pixel each way. The flag is already cleared, so an empty panel
    // does not try again at every paint; the next layout does.
    if (getWidth() <= 0 || getHeight() <= 0)
    {
        backgroundImage = {};
        return;
    }

    const auto d = EditorContext::scaleOf (*this).unit;
    const auto t = 0.25f * d;
    const auto h = 0.5f * t;
    const auto a = animation.getBounds().toFloat();

    juce::Image image (juce::Image::ARGB, getWidth(), getHeight(), true);
    juce::Graphics g (image);

    g.setColour (Palette::grey);
    // Two strokes per corner form a bracket one unit outside the animation. The offset h is half a
    // stroke and makes the outer corners meet flush: with d = 8, t is 2 and h is 1, so for an
    // animation at x = 100 the upright covers x = 91 to 93 and the horizontal stroke starts at 91.
    const juce::Line<float> corners[] {
        { a.getX() - d - h, a.getY() - d, a.getX() - h, a.getY() - d },
        { a.getX() - d, a.getY() - d - h, a.getX() - d, a.getY() - h },
        { a.getRight() + h, a.getY() - d, a.getRight() + d + h, a.getY() - d },
        { a.getRight() + d, a.getY() - d - h, a.getRight() + d, a.getY() - h },
        { a.getX() - d - h, a.getBottom() + d, a.getX() - h, a.getBottom() + d },
        { a.getX() - d, a.getBottom() + h, a.getX() - d, a.getBottom() + d + h },
        { a.getRight() + h, a.getBottom() + d, a.getRight() + d + h, a.getBottom() + d },
        { a.getRight() + d, a.getBottom() + h, a.getRight() + d, a.getBottom() + d + h },
    };
    for (const auto& line : corners)
        g.drawLine (line, t);

    // With a unit of zero the lines would never advance. They start one unit below the top and
    // stop short of the bottom: an area 220 high with d = 10 gets 21 lines.
    if (d > 0.0f)
    {
        g.setColour (Palette::grey.withAlpha ((juce::uint8) 0x33));
        for (const auto area : { waveSelector.getBounds().toFloat(), a })
            for (auto y = area.getY() + d; y < area.getBottom(); y += d)
                g.drawLine (area.getX(), y, area.getRight(), y, t);
    }

    backgroundImage = image;
}

void OscMacroSection::paint (juce::Graphics& g)
{
    // Normally the picture is ready from resized(); this renders it when the background was marked
    // dirty since then.
    if (backgroundDirty)
        renderBackground();

    if (backgroundImage.isValid())
        g.drawImageAt (backgroundImage, 0, 0);
}

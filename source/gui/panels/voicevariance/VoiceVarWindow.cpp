#include "gui/panels/voicevariance/VoiceVarWindow.h"

#include "gui/panels/voicevariance/VoiceVarBar.h"
#include "gui/toolkit/CallbackRelay.h"
#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/EmbeddedFont.h"
#include "gui/toolkit/Palette.h"
#include "gui/toolkit/RandomSeed.h"

#include <cmath>

namespace
{
enum class Group
{
    red,
    oscillator,
    ampEnvelope,
    filterEnvelope
};

struct Column
{
    const char* title;
    int recordIndex;   // the column's entry in a voice row
    const char* distroId;
    const char* limitId;
    Group group;
};

// Display order. The IDs are stored by hosts and preset files as spelled.
const std::array<Column, VoiceVarWindow::numColumns> columns { {
    { "DETUNE", 1, "RANDMASTDETUNEDISTRO", "RANDMASTDETUNEMINMAX", Group::red },
    { "CUTOFF", 9, "RANDCUTOFFDISTRO", "RANDCUTOFFMINMAX", Group::red },
    { "RESONANCE", 10, "RANDMRESODISTRO", "RANDRESOMINMAX", Group::red },
    { "OSC1", 2, "RANDOMOSC1DISTRO", "RANDOMOSC1MINMAX", Group::oscillator },
    { "OSC2", 3, "RANDOMOSC2DISTRO", "RANDOMOSC2MINMAX", Group::oscillator },
    { "OSC3", 4, "RANDOMOSC3DISTRO", "RANDOMOSC3MINMAX", Group::oscillator },
    { "OSC4", 5, "RANDOMOSC4DISTRO", "RANDOMOSC4MINMAX", Group::oscillator },
    { "OSC5", 6, "RANDOMOSC5DISTRO", "RANDOMOSC5MINMAX", Group::oscillator },
    { "OSC6", 7, "RANDOMOSC6DISTRO", "RANDOMOSC6MINMAX", Group::oscillator },
    { "OSC7", 8, "RANDOMOSC7DISTRO", "RANDOMOSC7MINMAX", Group::oscillator },
    { "AMP A", 11, "RANDAMPADISTRO", "RANDAMPAMINMAX", Group::ampEnvelope },
    { "AMP D", 12, "RANDAMPDDISTRO", "RANDAMPDMINMAX", Group::ampEnvelope },
    { "AMP S", 13, "RANDAMPSDISTRO", "RANDAMPSMINMAX", Group::ampEnvelope },
    { "AMP R", 14, "RANDAMPRDISTRO", "RANDAMPRMINMAX", Group::ampEnvelope },
    { "FIL A", 15, "RANDFILADISTRO", "RANDFILAMINMAX", Group::filterEnvelope },
    { "FIL D", 16, "RANDFILDDISTRO", "RANDFILDMINMAX", Group::filterEnvelope },
    { "FIL S", 17, "RANDFILSDISTRO", "RANDFILSMINMAX", Group::filterEnvelope },
    { "FIL R", 18, "RANDFILRDISTRO", "RANDFILRMINMAX", Group::filterEnvelope },
} };

const juce::String voiceCountId { "NUMVOICES" };

// The switch of oscillator 1 to 7 (index 0 to 6).
juce::String oscillatorSwitchId (size_t index)
{
    return "OSC" + juce::String ((int) index + 1) + "ON";
}

constexpr int firstOscillatorColumn = 3;
constexpr int firstEnvelopeColumn = 10;
constexpr int ampAttackColumn = 10;
constexpr int filterAttackColumn = 14;

juce::Colour groupColour (Group group)
{
    switch (group)
    {
        case Group::red: return Palette::red;
        case Group::ampEnvelope: return Palette::sand;
        case Group::oscillator:
        case Group::filterEnvelope: break;
    }
    return Palette::cyan;
}

void setBarColours (juce::Slider& bar, juce::Colour group, juce::uint8 track, juce::uint8 background, juce::uint8 outline,
                    juce::uint8 text)
{
    bar.setColour (juce::Slider::trackColourId, group.withAlpha (track));
    bar.setColour (juce::Slider::backgroundColourId, group.withAlpha (background));
    bar.setColour (juce::Slider::textBoxOutlineColourId, Palette::grey.withAlpha (outline));
    bar.setColour (juce::Slider::textBoxTextColourId, juce::Colours::white.withAlpha (text));
}
} // namespace

VoiceVarWindow::VoiceVarWindow (juce::AudioProcessorValueTreeState& voiceVarParameters, PresetManager& presetManager,
                                DragAndDropManager& dragAndDropManager, SliderCommunicationInterface& communication,
                                juce::AudioProcessorValueTreeState& parameters)
    : EditorAsyncUpdater (static_cast<juce::Component&> (*this)),
      randomDevice ([] { return randomSeed(); }),
      presetBar (presetManager),
      adsrSlopKnob (dragAndDropManager, communication, "ADSRSLOP", false),
      filterAdsrSlopKnob (dragAndDropManager, communication, "FILTERADSRSLOP", false),
      mainParameters (parameters)
{
    for (int v = 0; v < numVoices; ++v)
        voiceRows[(size_t) v] = std::make_unique<VoiceVarComponent> (voiceVarParameters, juce::String (v + 1),
                                                                      VoiceVarComponent::parameterIdsOfVoice (v + 1));

    closeButton.setButtonText ("CLOSE");
    closeButton.onClick = [this]
    {
        setVisible (false);
        if (closeHook)
            closeHook();
    };
    closeButton.setLookAndFeel (&buttonLook);
    addAndMakeVisible (closeButton);

    addAndMakeVisible (presetBar);
    presetBar.isVariation = true;

    setupRotaryKnob (adsrSlopKnob, adsrSlopLabel, parameters, "ADSRSLOP", slopAttachments[0], *this);
    setupRotaryKnob (filterAdsrSlopKnob, filterAdsrSlopLabel, parameters, "FILTERADSRSLOP", slopAttachments[1], *this);
    adsrSlopKnob.knobStyle = TavrinSlider::bar;
    filterAdsrSlopKnob.knobStyle = TavrinSlider::bar;
    // "FILTER ADSR SLOP" narrows rather than stand smaller than "ADSR SLOP".
    keepCaptionHeight (adsrSlopLabel);
    keepCaptionHeight (filterAdsrSlopLabel);

    randomizeAllButton.onClick = [this] { randomizeAll(); };
    addAndMakeVisible (randomizeAllButton);
    randomizeAllButton.setLookAndFeel (&buttonLook);

    for (int c = 0; c < numColumns; ++c)
    {
        const auto& column = columns[(size_t) c];
        auto& distro = distroBars[(size_t) c];
        auto& limit = limitBars[(size_t) c];
        distro.setUp (entryLook, *this, voiceVarParameters, column.distroId, distroAttachments[(size_t) c], 0, 0);
        limit.setUp (entryLook, *this, voiceVarParameters, column.limitId, limitAttachments[(size_t) c], 0, 0);

        // The oscillator columns' bars follow the switches at every layout.
        if (column.group != Group::oscillator)
            for (auto* bar : { &distro, &limit })
                setBarColours (*bar, groupColour (column.group), 0x66, 0x2e, 0xcc, 0xff);

        auto& title = columnLabels[(size_t) c];
        title.setText (column.title, juce::dontSendNotification);
        title.setName (column.title);
        // Centred over its column, as the values below it and the icon pair
        // under it are: a left-set short title would sit beside its icons.
        title.setJustificationType (juce::Justification::centred);
        // The titles read as one row: a long one narrows rather than stand
        // smaller than the others.
        keepCaptionHeight (title);
        addAndMakeVisible (title);

        const auto iconColour = (column.group == Group::red ? Palette::accentRed : groupColour (column.group))
                                    .withAlpha ((juce::uint8) 0x99);
        randomButtons[(size_t) c].setIconColour (iconColour);
        randomButtons[(size_t) c].onClick = [this, c] { randomizeColumnFromItsBars (c); };
        addAndMakeVisible (randomButtons[(size_t) c]);
        clearButtons[(size_t) c].setIconColour (iconColour);
        clearButtons[(size_t) c].onClick = [this, c] { clearColumn (c); };
        addAndMakeVisible (clearButtons[(size_t) c]);
    }

    addAndMakeVisible (distroHeader);
    addAndMakeVisible (limitHeader);
    for (auto& row : voiceRows)
        addAndMakeVisible (*row);

    // A column's eight voices read alike; a spread or a limit is a column of its own.
    for (int c = 0; c < numColumns; ++c)
    {
        std::vector<VoiceVarBar*> voices;
        for (int v = 0; v < numVoices; ++v)
            voices.push_back (&entryOf (v, c));
        valueColumns.add (std::move (voices));
        valueColumns.add ({ &distroBars[(size_t) c] });
        valueColumns.add ({ &limitBars[(size_t) c] });
    }

    presetBar.onPresetSelected = relayTo (presetLoadedHook);

    // Its function goes in before its registration: the host may call it on
    // its own thread as soon as it is registered. The update reads the state
    // itself, so a burst of changes to several of them shows once, as they
    // all stand by then.
    patchListener.callback = [this] (const juce::String&, float) { triggerAsyncUpdate(); };
    mainParameters.addParameterListener (voiceCountId, &patchListener);
    for (size_t i = 0; i < oscillatorOn.size(); ++i)
        mainParameters.addParameterListener (oscillatorSwitchId (i), &patchListener);
}

VoiceVarWindow::~VoiceVarWindow()
{
    mainParameters.removeParameterListener (voiceCountId, &patchListener);
    for (size_t i = 0; i < oscillatorOn.size(); ++i)
        mainParameters.removeParameterListener (oscillatorSwitchId (i), &patchListener);
    cancelPendingUpdate();
    closeButton.setLookAndFeel (nullptr);
    randomizeAllButton.setLookAndFeel (nullptr);
    for (auto* bars : { &distroBars, &limitBars })
        for (auto& bar : *bars)
            bar.setLookAndFeel (nullptr);
}

VoiceVarBar& VoiceVarWindow::entryOf (int voice, int column)
{
    return voiceRows[(size_t) voice]->entry (columns[(size_t) column].recordIndex);
}

float VoiceVarWindow::drawRandomOffset (float lower, float upper, float spread) const
{
    // A fresh seed for every value: no generator or history outlives a draw.
    const auto seed = randomDevice ? randomDevice() : randomSeed();
    if (! (spread > 0.0f))
        return upper;

    constexpr std::uint64_t modulus = 2147483647;
    auto state = (std::uint64_t) seed % modulus;
    if (state == 0)
        state = 1;
    const auto y = (48271 * state) % modulus;
    const auto u = (float) (y - 1) * (1.0f / 2147483648.0f);
    const auto g = (float) ((double) spread * std::tan (3.141592653589793 * (double) u));

    if (g > upper)
        return upper;
    if (g < lower)
        return lower;
    return g;
}

void VoiceVarWindow::randomizeColumn (int column, float spread, float limit)
{
    const auto lower = column < firstEnvelopeColumn ? -limit : 0.0f;
    for (int v = 0; v < numVoices; ++v)
        entryOf (v, column).setValue ((double) drawRandomOffset (lower, limit, spread), juce::sendNotificationAsync);
}

void VoiceVarWindow::clearColumn (int column)
{
    for (int v = 0; v < numVoices; ++v)
        entryOf (v, column).setValue (0.0, juce::sendNotificationAsync);
}

void VoiceVarWindow::randomizeColumnFromItsBars (int column)
{
    randomizeColumn (column, (float) distroBars[(size_t) column].getValue(), (float) limitBars[(size_t) column].getValue());
}

void VoiceVarWindow::randomizeAll()
{
    for (int c = 0; c < numColumns; ++c)
        randomizeColumnFromItsBars (c);
}

bool VoiceVarWindow::hitTest (int x, int y)
{
    return x >= 0 && y >= 0 && x < getWidth() && y < getHeight();
}

void VoiceVarWindow::paint (juce::Graphics& g)
{
    g.fillAll (Palette::nearBlack);
}

void VoiceVarWindow::resized()
{
    const auto scale = EditorContext::scaleOf (*this);
    const auto u = scale.unit;
    const auto s = (int) (2.0f * u);
    const auto whole = (int) u;

    // The header sits at the window's offset in the editor (the editor insets
    // the window), not at its own origin.
    const auto x0 = (float) getX(), y0 = (float) getY(), right = (float) getRight();
    closeButton.setBounds ((int) (right - 16.0f * u), (int) (y0 + 2.0f * u), (int) (12.0f * u), (int) (8.0f * u));
    // Wide enough that a note of a variation that did not load, between SAVE
    // VAR and OPEN VAR, reads at their height.
    presetBar.setBounds ((int) (x0 + u), (int) (y0 + 2.0f * u), (int) (38.0f * u), (int) (8.0f * u));
    randomizeAllButton.setBounds ((int) (x0 + 68.0f * u), (int) (y0 + 2.0f * u), (int) (15.0f * u), (int) (8.0f * u));

    auto rowArea = getLocalBounds();
    rowArea.removeFromBottom (std::min (whole, rowArea.getHeight()));
    rowArea.removeFromTop (std::min ((int) (30.0f * u), rowArea.getHeight()));
    rowArea.removeFromLeft (std::min (whole, rowArea.getWidth()));

    juce::Grid grid;
    using Track = juce::Grid::TrackInfo;
    for (int i = 0; i < numVoices; ++i)
        grid.templateRows.add (Track (juce::Grid::Fr (1)));
    grid.templateColumns = { Track (juce::Grid::Fr (1)) };
    for (auto& row : voiceRows)
        grid.items.add (juce::GridItem (*row));
    grid.performLayout (rowArea);

    const auto& firstRow = *voiceRows[0];
    const auto y1 = firstRow.getY();
    const auto& e = firstRow.entryBounds;
    const auto fontHeight = juce::jmax (1.0f, scale.unitTimes2);
    // Over the column's entry in voice row 1, at this top.
    const auto columnBox = [&] (int index, int top)
    {
        return juce::Rectangle<int> (e[(size_t) index].getX() + whole, top, e[(size_t) index].getWidth(),
                                     e[(size_t) index].getHeight());
    };
    const auto overEntry = [&] (juce::Component& c, int index, int top) { c.setBounds (columnBox (index, top)); };

    for (auto* header : { &distroHeader, &limitHeader })
    {
        header->setFont (header->getFont().withHeight (fontHeight));
        header->setBorderSize ({ 0, 0, 0, 0 });
    }
    overEntry (distroHeader, 0, (int) ((float) y1 - 5.5f * (float) s));
    overEntry (limitHeader, 0, (int) ((float) y1 - 3.5f * (float) s));

    for (int c = 0; c < numColumns; ++c)
    {
        const auto index = columns[(size_t) c].recordIndex;
        auto& title = columnLabels[(size_t) c];
        title.setFont (title.getFont().withHeight (fontHeight));
        title.setBorderSize ({ 0, 0, 0, 0 });
        const auto titleBox = columnBox (index, y1 - 8 * s);

        // Titles read as columns: between two titles at least a space of
        // their font, and twice the space inside a title that has one
        // ("AMP A AMP D"). The title narrows about its column's centre, and
        // its text fits the narrower width.
        const auto pitch = (float) titleBox.getWidth() + VoiceVarComponent::entryGapUnits * u;
        const auto textWidth = title.getFont().getStringWidthFloat (title.getText());
        const auto between = (title.getText().containsChar (' ') ? 2.0f : 1.0f) * title.getFont().getStringWidthFloat (" ");
        const auto titleWidth = juce::jmin (titleBox.getWidth(), (int) (pitch * textWidth / (textWidth + between)));
        title.setBounds (titleBox.withSizeKeepingCentre (titleWidth, titleBox.getHeight()));

        // Stacked by the bars' own height where rounding makes them taller
        // than the step, so the spread bar never covers the limit bar.
        const auto limitTop = y1 - 2 * s;
        overEntry (limitBars[(size_t) c], index, limitTop);
        overEntry (distroBars[(size_t) c], index, std::min (y1 - 4 * s, limitTop - e[(size_t) index].getHeight()));

        // The pair sits below its title, in the middle of the free space
        // above the spread bar: over the title it would hide its letters.
        const auto size = std::min (titleBox.getWidth(), (int) ((float) titleBox.getHeight() / 1.5f));
        const auto x = (int) ((float) (titleBox.getX() + titleBox.getWidth() / 2 - size) - 0.1f * u);
        const auto y = titleBox.getBottom() + std::max (0, (distroBars[(size_t) c].getY() - titleBox.getBottom() - size) / 2);
        randomButtons[(size_t) c].setBounds (x, y, size, size);
        clearButtons[(size_t) c].setBounds (x + size, y, size, size);
    }

    // The longest title ends its group: rather than be set smaller than the
    // others, it runs on over the gap after its column to half a space
    // before the next group's first title (its buttons stay centred under
    // the column), which with the glyphs' own sides keeps their letters
    // apart.
    {
        const auto last = (size_t) firstOscillatorColumn - 1;
        auto& title = columnLabels[last];
        const auto& next = columnLabels[last + 1];
        const auto drawn = getCustomFont (fontHeight, 0.1f);   // as the editor's look sets captions
        const auto nextText = std::min ((float) next.getWidth(), drawn.getStringWidthFloat (next.getText()));
        const auto end = (float) next.getBounds().getCentreX() - nextText / 2.0f - 0.5f * drawn.getStringWidthFloat (" ");
        title.setSize (std::max (title.getWidth(), (int) end - title.getX()), title.getHeight());
    }

    // Above the first column of each envelope, placed from its title's column.
    const auto placeSlop = [&] (juce::Label& caption, TavrinSlider& knob, int column, float captionWidths)
    {
        const auto a = columnBox (columns[(size_t) column].recordIndex, y1 - 8 * s);
        caption.setBounds ((int) ((float) a.getX() - 0.75f * u), (int) ((float) a.getY() - 8.0f * u),
                           (int) (captionWidths * (float) a.getWidth()), (int) (4.0f * u));
        knob.setBounds (a.getX(), (int) ((float) a.getY() - 6.0f * u), 2 * a.getWidth(), (int) (4.0f * u));
    };
    placeSlop (adsrSlopLabel, adsrSlopKnob, ampAttackColumn, 2.0f);
    placeSlop (filterAdsrSlopLabel, filterAdsrSlopKnob, filterAttackColumn, 2.5f);

    // The bars' colours first: a colour change makes a bar's value box anew,
    // which the columns then size.
    showOscillatorsInUse();
    valueColumns.layOut (fontHeight);
    showVoicesInUse();
    presetBar.setAlwaysOnTop (true);
}

void VoiceVarWindow::readSwitchesAndVoiceCount()
{
    const auto rawValueOf = [this] (const juce::String& id, float otherwise)
    {
        const auto* value = mainParameters.getRawParameterValue (id);
        return value != nullptr ? value->load() : otherwise;
    };
    for (size_t i = 0; i < oscillatorOn.size(); ++i)
        oscillatorOn[i] = rawValueOf (oscillatorSwitchId (i), 1.0f);
    voiceCount = (int) rawValueOf (voiceCountId, (float) numVoices);
}

void VoiceVarWindow::showOscillatorsInUse()
{
    for (auto& row : voiceRows)
        row->setOscillatorOn (oscillatorOn);

    for (int c = 0; c < numColumns; ++c)
    {
        auto alpha = 1.0f;
        if (c >= firstOscillatorColumn && c < firstEnvelopeColumn)
        {
            const auto on = oscillatorOn[(size_t) (c - firstOscillatorColumn)] == 1.0f;
            alpha = on ? 1.0f : 0.2f;
            columnLabels[(size_t) c].setAlpha (alpha);
            for (auto* bar : { &distroBars[(size_t) c], &limitBars[(size_t) c] })
                on ? setBarColours (*bar, Palette::cyan, 0x66, 0x2e, 0xcc, 0xff)
                   : setBarColours (*bar, Palette::cyan, 0x1a, 0x03, 0x1a, 0x1a);
        }
        randomButtons[(size_t) c].setAlpha (alpha);
        clearButtons[(size_t) c].setAlpha (alpha);
    }
}

void VoiceVarWindow::showVoicesInUse()
{
    // A count outside 1..8 is no count a voice can be in: every row dims.
    const auto inUse = voiceCount >= 1 && voiceCount <= numVoices ? voiceCount : 0;
    for (int v = 0; v < numVoices; ++v)
        voiceRows[(size_t) v]->setAlpha (v < inUse ? 1.0f : 0.2f);
}

void VoiceVarWindow::handleAsyncUpdate()
{
    readSwitchesAndVoiceCount();
    showOscillatorsInUse();
    showVoicesInUse();
}

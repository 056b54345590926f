/*
 * Lays out and drives six modulator pages, each tied to a tab button and an on/off switch. The
 * table that tabs() returns fixes their order, and pageAlphas, tabLines and tabColours share its
 * index. A tab click goes to selectTab, which changes visibility, outline colours and title; a
 * switch only stores an alpha, which applyPageAlphas puts on the page. The layout in resized
 * leaves behind frameBounds, tabLines and the title's bounds, and paint draws from these, so it
 * depends on a layout having run.
 */
#include "gui/editor/RightBottomSection.h"

#include "gui/toolkit/CallbackRelay.h"
#include "gui/editor/SectionFrame.h"
#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/EmbeddedFont.h"
#include "gui/toolkit/Palette.h"
#include "processor/QuorvaneAudioProcessor.h"

#include <algorithm>

namespace
{
constexpr float dimmedAlpha = 0.2f;

const juce::Colour selectedTabColour = Palette::white;
// The explicit alpha makes the grey opaque whatever alpha the palette entry carries.
const juce::Colour otherTabColour = Palette::gridGrey.withAlpha (1.0f);

// The point of a tab's (or a button's) own coordinates in the section's,
// through the screen.
juce::Point<float> inSection (const juce::Component& section, const juce::Component& child, juce::Point<int> point)
{
    return section.getLocalPoint (&child, point).toFloat();
}
} // namespace

RightBottomSection::RightBottomSection (GlobalSizer&, juce::AudioProcessorValueTreeState& parameters,
                                        QuorvaneAudioProcessor& processor, DragAndDropManager& dragAndDropManager,
                                        SliderCommunicationInterface& communication)
    : EditorAsyncUpdater (static_cast<juce::Component&> (*this)),
      lfoOnOffButton1 ("LFO1ONOFF", parameters, "LFO1ONOFF"),
      lfoOnOffButton2 ("LFO2ONOFF", parameters, "LFO2ONOFF"),
      lfoOnOffButton3 ("LFO3ONOFF", parameters, "LFO3ONOFF"),
      adsrOnOffButton1 ("ADSR1ONOFF", parameters, "ADSR1ONOFF"),
      adsrOnOffButton2 ("ADSR2ONOFF", parameters, "ADSR2ONOFF"),
      adsrOnOffButton3 ("ADSR3ONOFF", parameters, "ADSR3ONOFF"),
      lfoPanel1 (processor, parameters, "I", "LFO1RETRIGGER", "LFO1WAVETYPE", "LFO1FREQ", "LFO1SYNCMULT", "LFO1AMP",
                 "LFO1PHASE", "LFO1SYNC", "LFO1GLOBAL", dragAndDropManager, processor.modMatrixInterface, communication),
      lfoPanel2 (processor, parameters, "II", "LFO2RETRIGGER", "LFO2WAVETYPE", "LFO2FREQ", "LFO2SYNCMULT", "LFO2AMP",
                 "LFO2PHASE", "LFO2SYNC", "LFO2GLOBAL", dragAndDropManager, processor.modMatrixInterface, communication),
      lfoPanel3 (processor, parameters, "III", "LFO3RETRIGGER", "LFO3WAVETYPE", "LFO3FREQ", "LFO3SYNCMULT", "LFO3AMP",
                 "LFO3PHASE", "LFO3SYNC", "LFO3GLOBAL", dragAndDropManager, processor.modMatrixInterface, communication),
      adsrPanel1 ("ADSR1", parameters, processor, "ATTACK", "DECAY", "SUSTAIN", "RELEASE", "ADSR1SHAPE",
                  dragAndDropManager, processor.modMatrixInterface, communication),
      adsrPanel2 ("ADSR2", parameters, processor, "FILTERATTACK", "FILTERDECAY", "FILTERSUSTAIN", "FILTERRELEASE",
                  "FILTERADSRSHAPE", dragAndDropManager, processor.modMatrixInterface, communication),
      adsrPanel3 ("ADSR3", parameters, processor, "ATTACK3", "DECAY3", "SUSTAIN3", "RELEASE3", "ADSR3SHAPE",
                  dragAndDropManager, processor.modMatrixInterface, communication)
{
    // Filled before any switch callback is installed: the first one called below runs
    // applyPageAlphas, which reads all six entries, not just its own.
    for (auto& alpha : pageAlphas)
        alpha = 1.0f;

    // The owner can assign the open... callbacks only once this constructor has returned, so they
    // are still empty here and a plain copy of them would stay empty.
    lfoPanel1.onShapeMenuRequested = relayTo (openLfoMenu1);
    lfoPanel2.onShapeMenuRequested = relayTo (openLfoMenu2);
    lfoPanel3.onShapeMenuRequested = relayTo (openLfoMenu3);
    adsrPanel1.onShapeMenuRequested = relayTo (openAdsrMenu1);
    adsrPanel2.onShapeMenuRequested = relayTo (openAdsrMenu2);
    adsrPanel3.onShapeMenuRequested = relayTo (openAdsrMenu3);

    const auto allTabs = tabs();
    // Indices into tabs(): 3 to 5 are the LFOs, 0 to 2 the envelopes. Children added later lie in
    // front, so the separate loops stack switches, then pages, then tab buttons.
    const size_t lfosFirst[] = { 3, 4, 5, 0, 1, 2 };

    for (const auto index : lfosFirst)
    {
        auto& toggle = allTabs[index].toggle;
        addAndMakeVisible (toggle);
        // Captures the index by value and no Tab, because allTabs is a local that is gone when the
        // callback runs later.
        toggle.onStateChange = [this, index] (bool on)
        {
            pageAlphas[index] = on ? 1.0f : dimmedAlpha;
            // Components may be touched only on the message thread. Any other thread just leaves
            // its value in the atomic array and asks for an update.
            if (juce::MessageManager::existsAndIsCurrentThread())
                applyPageAlphas();
            else
                triggerAsyncUpdate();
        };
        // Both states use the same red; 0x33 of 0xff is 0.2, the same share as dimmedAlpha.
        toggle.onColour = Palette::accentRed.withAlpha ((juce::uint8) 0xff);
        toggle.offColour = Palette::accentRed.withAlpha ((juce::uint8) 0x33);
        // Called once by hand with the present state, so a page whose switch is already off starts
        // faint instead of at the 1.0 filled in above.
        toggle.onStateChange (toggle.state.load());
    }

    for (const auto index : lfosFirst)
        addAndMakeVisible (allTabs[index].page);
    for (const auto index : lfosFirst)
        addAndMakeVisible (allTabs[index].button);

    // Clicks on the bare parts of the section pass through to what lies behind it, while its
    // children still receive theirs.
    setInterceptsMouseClicks (false, true);

    for (auto& tab : allTabs)
    {
        tab.button.setLookAndFeel (&tabLookAndFeel);
        // The tab's line colour is kept in the button's ComboBox outline colour, where
        // copyTabColours picks it up. ADSR 1 starts as the selected tab, in step with the page
        // shown below and the title's initial text.
        tab.button.setColour (juce::ComboBox::outlineColourId, &tab.button == &adsrButton1 ? selectedTabColour : otherTabColour);
    }
    copyTabColours();

    const auto dragRelay = relayTo (onSourceDragStarted);
    for (const auto index : lfosFirst)
        allTabs[index].button.dragStartCallback = dragRelay;
    for (auto* label : { &velocityLabel, &aftertouchLabel, &modWheelLabel, &keyTrackLabel })
        label->onMouseDragged = dragRelay;

    // Has to come after the addAndMakeVisible calls, which would make every page visible again.
    for (auto& tab : allTabs)
        tab.page.setVisible (&tab.page == &adsrPanel1);

    addAndMakeVisible (titleLabel);

    for (size_t i = 0; i < allTabs.size(); ++i)
        allTabs[i].button.clickCallback = [this, i] { selectTab (i); };

    // The four sources read as one row of captions: each has room in
    // proportion to its text and the row's gaps between them, rather than
    // margins of its own, and the row keeps the captions' height.
    for (auto* label : { &modWheelLabel, &keyTrackLabel, &velocityLabel, &aftertouchLabel })
    {
        label->setBorderSize ({ 0, 0, 0, 0 });
        keepCaptionHeight (*label);
        addAndMakeVisible (*label);
    }
}

// The buttons must let go of tabLookAndFeel here: it is declared after them, so it is destroyed
// first and they would be left pointing at it. Cancelling the update keeps a queued one from
// reaching the pages during destruction.
RightBottomSection::~RightBottomSection()
{
    cancelPendingUpdate();
    for (auto& tab : tabs())
        tab.button.setLookAndFeel (nullptr);
}

// Builds a fresh table of references on each call, so changes through an entry reach the members
// themselves. The order is relied on elsewhere: the constructor's index list and the per-tab
// arrays would go wrong if the rows were moved.
std::array<RightBottomSection::Tab, 6> RightBottomSection::tabs()
{
    return { { { adsrButton1, adsrOnOffButton1, adsrPanel1 },
               { adsrButton2, adsrOnOffButton2, adsrPanel2 },
               { adsrButton3, adsrOnOffButton3, adsrPanel3 },
               { lfoButton1, lfoOnOffButton1, lfoPanel1 },
               { lfoButton2, lfoOnOffButton2, lfoPanel2 },
               { lfoButton3, lfoOnOffButton3, lfoPanel3 } } };
}

// Shows one page and hides the other five, so index 4 leaves only lfoPanel2 visible and gives
// lfoButton2 the selected colour. The index must be below 6, as it is used unchecked for the
// title. The switches and page alphas are not touched.
void RightBottomSection::selectTab (size_t index)
{
    auto allTabs = tabs();
    for (size_t i = 0; i < allTabs.size(); ++i)
        allTabs[i].page.setVisible (i == index);
    for (size_t i = 0; i < allTabs.size(); ++i)
        allTabs[i].button.setColour (juce::ComboBox::outlineColourId, i == index ? selectedTabColour : otherTabColour);
    // Must follow the colour changes and come before the repaint, since paint draws from this copy
    // and not from the buttons.
    copyTabColours();

    // The title keeps the width of the last layout until the next one.
    titleLabel.setText (allTabs[index].button.getButtonText(), juce::dontSendNotification);
    repaint();
}

void RightBottomSection::copyTabColours()
{
    auto allTabs = tabs();
    for (size_t i = 0; i < allTabs.size(); ++i)
        tabColours[i] = allTabs[i].button.findColour (juce::ComboBox::outlineColourId);
}

void RightBottomSection::handleAsyncUpdate()
{
    applyPageAlphas();
}

// An update does not say which switch changed, so every page gets its latest stored alpha. Message
// thread only.
void RightBottomSection::applyPageAlphas()
{
    auto allTabs = tabs();
    for (size_t i = 0; i < allTabs.size(); ++i)
        allTabs[i].page.setAlpha (pageAlphas[i].load());
}

// A source component that has been deleted reads as null here, and the cast of null gives null, so
// such a drag is turned down.
bool RightBottomSection::isInterestedInDragSource (const SourceDetails& details)
{
    return dynamic_cast<ModSourceButton*> (details.sourceComponent.get()) != nullptr;
}

void RightBottomSection::itemDropped (const SourceDetails& details)
{
    auto* button = dynamic_cast<ModSourceButton*> (details.sourceComponent.get());
    if (button == nullptr || button->getParentComponent() != this)
        return;

    // The drop position is in the section's coordinates and is converted to the button's before
    // the test. A tab let go anywhere else in the section selects nothing.
    if (button->getLocalBounds().contains (button->getLocalPoint (this, details.localPosition)))
        button->triggerClick();
}

void RightBottomSection::resized()
{
    const auto g = EditorContext::scaleOf (*this).unit;
    const auto width = getWidth(), height = getHeight();

    // The tab column takes 30 percent, rounded down, and the frame the rest: a width of 505 gives
    // 151 and 354.
    const auto columnWidth = std::min (width, (int) (0.3 * (double) width));
    frameBounds = { columnWidth, 0, width - columnWidth, height };

    const auto top = std::min ((int) (1.5 * (double) g), height);
    juce::Grid tabGrid;
    using Track = juce::Grid::TrackInfo;
    // The switch gets one tenth of the column and the tab nine. Six rows of 4 units with five gaps
    // of 2 make 34 units, so a unit of 10 needs 340 pixels below the top margin of 15.
    tabGrid.templateColumns = { Track (juce::Grid::Fr (1)), Track (juce::Grid::Fr (9)) };
    for (int row = 0; row < 6; ++row)
        tabGrid.templateRows.add (Track (juce::Grid::Px (4.0f * g)));
    tabGrid.rowGap = juce::Grid::Px (2.0f * g);
    for (auto& tab : tabs())
    {
        // The grid places items row by row in the order they are added, so switch and tab must
        // alternate.
        tabGrid.items.add (juce::GridItem (tab.toggle));
        tabGrid.items.add (juce::GridItem (tab.button));
    }
    tabGrid.performLayout ({ 0, top, columnWidth, std::max (0, height - top) });

    for (auto& tab : tabs())
        tab.button.setLookAndFeel (&tabLookAndFeel);

    const auto unit = (int) g;
    auto pageArea = frameBounds.reduced (unit);
    // Leaves five units free under the page for the caption row. Hidden pages get the same bounds
    // as the shown one, so selectTab needs no new layout.
    pageArea.removeFromBottom ((int) ((float) (int) (4.0f * g) + g));
    for (auto& tab : tabs())
        tab.page.setBounds (pageArea);

    // The captions' typeface sets every character alike wide.
    juce::Grid labelGrid;
    labelGrid.templateRows = { Track (juce::Grid::Fr (1)) };
    labelGrid.columnGap = juce::Grid::Px (g);
    for (auto* label : { &modWheelLabel, &keyTrackLabel, &velocityLabel, &aftertouchLabel })
    {
        // Shares go by character count: a caption of 10 letters beside three of 8 gets 10/34 of
        // the space left after the gaps. The minimum of 1 keeps a column for an empty text.
        labelGrid.templateColumns.add (Track (juce::Grid::Fr (std::max (1, label->getText().length()))));
        labelGrid.items.add (juce::GridItem (*label));
    }
    // Five units up from the bottom, cut to whole pixels at each step. With height 400 and a unit
    // of 10 the steps give 380, 360 and 350, so the row starts 10 below the pages, which end at
    // 340.
    const auto stripY = (int) ((float) (int) ((float) (int) ((float) height - 2.0f * g) - 2.0f * g) - g);
    // A quarter of a unit in from the frame's sides, so the row's first and
    // last letters stand clear of its lines.
    labelGrid.performLayout ({ (int) ((float) columnWidth + 2.25f * g), stripY,
                               std::max (0, (int) ((float) (width - columnWidth) - 4.5f * g)),
                               std::max (0, (int) (4.0f * g)) });

    // Needs the tab bounds the grid has just set. Each line runs at mid-height from the tab's
    // right edge inwards: a tab 100 wide gives (int) 15.789 = 15, so it goes from x 100 to x 85
    // before conversion to the section's coordinates.
    auto allTabs = tabs();
    for (size_t i = 0; i < allTabs.size(); ++i)
    {
        const auto& button = allTabs[i].button;
        const auto w = button.getWidth(), h = button.getHeight();
        const auto start = inSection (*this, button, { w, h / 2 });
        const auto end = inSection (*this, button, { w - std::min (w, (int) (0.15789f * (float) w)), h / 2 });
        tabLines[i] = { start, end };
    }

    const auto font = titleLabel.getFont();
    const auto textWidth = std::ceil (font.getStringWidthFloat (titleLabel.getText()));
    const auto titleHeight = font.getHeight();
    // Starts about three units right of the column and is centred on 1.5 units: with a unit of 10
    // and a font 20 high, y is 15 - 10 = 5. The width is the measured text plus two units.
    titleLabel.setBounds ((int) (g + (float) ((int) ((float) columnWidth + g) + unit)),
                          (int) ((float) (unit + unit / 2) - titleHeight / 2.0f),
                          (int) (2.0f * g + textWidth), (int) titleHeight);
}

void RightBottomSection::paint (juce::Graphics& g)
{
    // The section fills no ground: the editor's background shows through.
    const auto unit = EditorContext::scaleOf (*this).unit;
    const auto fx = (float) frameBounds.getX(), fy = (float) frameBounds.getY();
    // The frame is inset one unit at the left and top but two at the right and bottom. For
    // frameBounds at x 150 and 350 wide with a unit of 10, it runs from 160 to 480.
    const auto left = (int) (fx + unit);
    const auto top = (int) (fy + unit);
    const auto right = (int) (fx + (float) frameBounds.getWidth() - unit - unit);
    const auto bottom = (int) (fy + (float) frameBounds.getHeight() - unit - unit);
    paintSectionFrame (g, { left, top, right - left, bottom - top }, (int) unit,
                       (int) ((float) titleLabel.getRight() + unit), tabLines, tabColours, unit);
}

/*
 * Keeps the effect list, the six editors and the position parameters in one order. A reload takes
 * positions from the chain, places the editors by position, rebuilds the names from them, then
 * derives positions, on flags and the highlight from those names. A dropped row enters at the
 * names instead and goes on to write the parameters. Apart from the relay's count, the state is
 * touched on the message thread. Arrays indexed by effect follow the order of editors(), while
 * editorAtPosition, the names and the flags are indexed by position; mixing the two breaks the
 * mapping.
 */
#include "gui/panels/effects/FXPanel.h"

#include "effects/EffectChain.h"
#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/Palette.h"
#include "parameters/EditorChange.h"

#include <cmath>

namespace
{
// The order in which a new order is written: flutter before chorus, so a
// reorder reaches its last distinct write in the same place every time.
constexpr int writeOrder[] = { 0, 1, 3, 2, 4, 5 };

float alphaFor (bool on)
{
    return on ? 1.0f : 0.2f;
}
} // namespace

FXPanel::FXPanel (juce::AudioProcessorValueTreeState& parameters, EffectChain& chain, DragAndDropManager manager,
                  ModMatrixInterface& matrix, SliderCommunicationInterface& communication)
    : EditorAsyncUpdater (static_cast<juce::Component&> (*this)),
      listData (&chain),
      listModel (effectListBox, listData, parameters),
      apvts (parameters),
      reverbEditor (parameters, "REVERBDRYWET", "REVERBLP", "REVERBHP", "REVERBDELAY", "REVERBDELMULT",
                    "REVERBFEEDBACK", "REVERBPREDELAY", "REVERBMODDEPTH", "REVERBMODFREQ", manager, matrix,
                    communication),
      delayEditor (parameters, "DELAYRATEL", "DELAYRATER", "DELAYSYNCRATEL", "DELAYSYNCRATER", "DELAYDRYWET",
                   "DELAYLPF", "DELAYHPF", "DELAYFEEDBACK", manager, matrix, communication),
      chorusEditor (parameters, "CHORUSMIX", "CHORUSLP", "CHORUSHP", "CHORUSFEEDBACK", "CHORUSOSC1SHAPE",
                    "CHORUSOSC1FREQ", "CHORUSOSC1DEPTH", "CHORUSOSC1PHASE", "CHORUSOSC2SHAPE", "CHORUSOSC2FREQ",
                    "CHORUSOSC2DEPTH", "CHORUSOSC2PHASE", manager, matrix, communication),
      flutterEditor (parameters, "FLUTTERLP", "FLUTTERHP", "FLUTTERFEEDBACK", "FLUTTEROSC1SHAPE", "FLUTTEROSC1FREQ",
                     "FLUTTEROSC1DEPTH", "FLUTTEROSC1PHASE", "FLUTTEROSC2SHAPE", "FLUTTEROSC2FREQ",
                     "FLUTTEROSC2DEPTH", "FLUTTEROSC2PHASE", "FLUTTERTOTALDEPTH", manager, matrix, communication),
      saturationEditor (parameters, "SATIN", "SATOUT", "SATFREQ", "SATAMOUNT", "SATQ", "SATTYPE", manager, matrix,
                        communication),
      filterEditor (parameters, "FXFILTERTYPE", "FXFILTERFREQ", "FXFILTERRES", "FXFILTEROVERDRIVE", "FXFILTERMIX", manager,
                    matrix, communication),
      effectChain (chain)
{
    const auto all = editors();

    // Index e means the same effect in all, bypassRows and EffectChain::parameterIds.
    for (size_t e = 0; e < bypassRows.size(); ++e)
    {
        const auto& ids = EffectChain::parameterIds[e];
        const auto* position = apvts.getRawParameterValue (ids.positionId);
        bypassRows[e] = std::make_unique<FxListComponent> (effectListBox, listData,
                                                           position != nullptr ? (int) position->load() : 0, apvts,
                                                           ids.onSwitchId, all[e]->getTitle());
        // Hidden, but inside the panel, so the editor's clock carries its
        // switch's changes from other threads.
        addChildComponent (*bypassRows[e]);
    }

    for (auto* editor : std::initializer_list<juce::Component*> { &reverbEditor, &delayEditor, &chorusEditor,
                                                                  &flutterEditor, &filterEditor, &saturationEditor })
        addAndMakeVisible (editor);

    effectListBox.setColour (juce::ListBox::backgroundColourId, Palette::nearBlack.withAlpha ((juce::uint8) 0));
    effectListBox.setRowSelectedOnMouseDown (true);

    // The bypass callbacks are not attached yet, so the starting opacity is read straight from the
    // switches.
    for (size_t e = 0; e < all.size(); ++e)
    {
        const auto* onSwitch = apvts.getRawParameterValue (EffectChain::parameterIds[e].onSwitchId);
        all[e]->setAlpha (alphaFor (onSwitch != nullptr && onSwitch->load() != 0.0f));
    }

    setCallbacks();
    addAndMakeVisible (effectListBox);
    addAndMakeVisible (titleLabel);

    // This fills the names, which nameAt (0) below depends on.
    reloadOrder();
    // The highlight starts on the effect whose editor is shown, whatever the
    // saved order puts first.
    listData.selectedIndex = 0;
    // Later updates find the highlighted row again by this name, so it has to be set along with
    // the index.
    listData.selectedName = listData.nameAt (0);
    updateOrder (false);

    showEditorAt (0);
    // Attached last, so that the list box builds its rows from names, flags and a selection that
    // are already filled in.
    effectListBox.setModel (&listModel);
}

FXPanel::~FXPanel()
{
    // After this the chain's callback never reaches the panel, whatever thread it runs on.
    orderRelay->remove (*this);
    // Withdrawing stops new updates, but one scheduled earlier may still be waiting, so it is
    // cancelled second.
    cancelPendingUpdate();
    effectListBox.setModel (nullptr);
}

// The order must match EffectChain::parameterIds: with two entries swapped here, each of the two
// effects would write its position to the other's parameter.
std::array<EffectComponent*, 6> FXPanel::editors()
{
    return { &saturationEditor, &filterEditor, &chorusEditor, &flutterEditor, &delayEditor, &reverbEditor };
}

// Looks at each editor's own visible flag, so the answer does not depend on whether the panel
// itself is on screen.
EffectComponent* FXPanel::shownEditor()
{
    for (auto* editor : editors())
        if (editor->isVisible())
            return editor;
    return nullptr;
}

void FXPanel::setCallbacks()
{
    listData.onEffectSelected = [this]
    {
        showEditorAt (listData.selectedIndex);
        repaintRows();
    };

    listModel.onRowDoubleClicked = [this] { showEditorAt (listModel.doubleClickedRow); };

    // The panel shares ownership of the relay, so it can still withdraw from it in the destructor.
    orderRelay = EffectOrderRelay::of (effectChain);
    orderRelay->add (*this);
    // Read before the constructor's first reload: a change counted on another thread after this
    // point makes the counts differ, and the next tick reloads.
    reloadedAtChange = orderRelay->changeCount();

    // Only this path, a reorder made in the list, writes the parameters; reloads pass false, so an
    // order taken from the chain is not written back to it.
    listData.onOrderChanged = [this] { updateOrder (true); };

    const auto all = editors();
    for (size_t e = 0; e < bypassRows.size(); ++e)
    {
        // The effect's index is captured, not its row: positions[e] is looked up at each call, so
        // the flag lands on the right row after a reorder.
        bypassRows[e]->onBypassChanged = [this, editor = all[e], e] (int state)
        {
            const auto alpha = alphaFor (state != 0);
            if (editor->getAlpha() != alpha)
                editor->setAlpha (alpha);

            // The reverb's switch does not reorder the chain, so no reload
            // brings its flag: keep the flags here too.
            if (juce::isPositiveAndBelow (positions[e], (int) listData.activeFlags.size()))
                listData.activeFlags[(size_t) positions[e]] = state != 0;
        };
    }
}

// Runs as the scheduled update and also directly from orderTick. The count is stored before the
// positions are read, so a change arriving during the reload is seen as new at the next tick;
// stored afterwards, it could be missed.
void FXPanel::handleAsyncUpdate()
{
    reloadedAtChange = orderRelay->changeCount();
    reloadOrder();
}

// Takes a position in the list, not an effect index. All editors are hidden first, so a position
// out of range or an empty slot leaves none shown.
void FXPanel::showEditorAt (int position)
{
    for (auto* editor : editors())
        editor->setVisible (false);

    if (juce::isPositiveAndBelow (position, (int) editorAtPosition.size()) && editorAtPosition[(size_t) position] != nullptr)
        editorAtPosition[(size_t) position]->setVisible (true);
}

// The list box has no component for a row that is out of view, hence the null check.
void FXPanel::repaintRows()
{
    for (int row = 0; row < numEffects; ++row)
        if (auto* component = effectListBox.getComponentForRowNumber (row))
            component->repaint();
}

// An empty slot still adds an empty name, so that a name's index stays equal to its position.
void FXPanel::rebuildNameList()
{
    listData.effectNames.clear();
    for (auto* editor : editorAtPosition)
        listData.effectNames.add (editor != nullptr ? editor->getTitle() : juce::String());
}

// Slots are overwritten, not cleared first. If saturation and filter both report 0 where they
// stood at 0 and 1, filter, the later one, takes slot 0 and also keeps slot 1; saturation then has
// no name and gets position −1 until a later reload. The shown editor does not change here, only
// the row that is highlighted.
void FXPanel::reloadOrder()
{
    const auto chainPositions = effectChain.getPositions();
    const auto all = editors();

    for (size_t e = 0; e < all.size(); ++e)
        if (juce::isPositiveAndBelow (chainPositions[e], (int) editorAtPosition.size()))
            editorAtPosition[(size_t) chainPositions[e]] = all[e];

    const auto namesBefore = listData.effectNames;
    rebuildNameList();
    updateOrder (false);

    // A drop has refreshed the list already; a reload that finds the order
    // it shows leaves the rows alone.
    if (listData.effectNames != namesBefore)
        effectListBox.updateContent();
}

// The names decide everything here. If filter is dropped before saturation, the names begin with
// filter, so positions[0] (saturation) becomes 1 and positions[1] (filter) becomes 0.
void FXPanel::updateOrder (bool writeToParameters)
{
    const auto all = editors();

    for (size_t e = 0; e < all.size(); ++e)
        positions[e] = listData.effectNames.indexOf (all[e]->getTitle());

    // A position of −1 (a title missing while a preset's positions collide)
    // takes no part: it names no row.
    for (size_t e = 0; e < all.size(); ++e)
        if (juce::isPositiveAndBelow (positions[e], (int) editorAtPosition.size()))
            editorAtPosition[(size_t) positions[e]] = all[e];

    // The flags belong to rows, so they are read again from the switches after every change of
    // order.
    for (size_t e = 0; e < all.size(); ++e)
        if (juce::isPositiveAndBelow (positions[e], (int) listData.activeFlags.size()))
        {
            const auto* onSwitch = apvts.getRawParameterValue (EffectChain::parameterIds[e].onSwitchId);
            listData.activeFlags[(size_t) positions[e]] = onSwitch != nullptr && onSwitch->load() != 0.0f;
        }

    if (writeToParameters)
    {
        // The parameters change one at a time: when saturation and filter swap 0 and 1, both stand
        // at 1 until filter is written.
        for (const auto e : writeOrder)
        {
            const auto position = positions[(size_t) e];
            if (position < 0)
                continue;
            // Positions 0 to 5 are scaled to the range 0 to 1, so position 3 is written as 0.6.
            if (auto* parameter = apvts.getParameter (EffectChain::parameterIds[(size_t) e].positionId))
                EditorChange::setFromEditor (*parameter, (float) position / 5.0f);
        }
    }

    // The highlight follows the effect and not the row: a selected effect moved from row 1 to row
    // 4 gets index 4. If its name is missing, the old index stays.
    if (const auto selected = listData.effectNames.indexOf (listData.selectedName); selected >= 0)
        listData.selectedIndex = selected;

    // Comes after the flags and the selected index are settled.
    listData.updateRowStates();
    repaintRows();
}

// With a width of 500, a height of 400 and a unit of 10, the list is 200 wide and starts at y 20,
// leaving it 380 high. Rows are then 60 high; six rows take at most 96 percent of the list's
// height, so they fit without scrolling.
void FXPanel::resized()
{
    const auto u = EditorContext::scaleOf (*this).unit;
    const auto width = getWidth(), height = getHeight();

    const auto listWidth = juce::jmin (width, (int) ((float) width * 0.4f));
    editorArea = { listWidth, 0, width - listWidth, height };
    const auto top = juce::jmin (height, (int) (2.0f * u));
    listArea = { 0, top, listWidth, height - top };
    effectListBox.setBounds (listArea);
    effectListBox.setRowHeight (juce::jmax (1, (int) ((float) listArea.getHeight() * 0.16f)));
    listData.textHeight = 2.0f * u;

    const auto font = titleLabel.getFont();
    const auto fontHeight = font.getHeight();
    const auto textWidth = std::ceil (font.getStringWidthFloat (titleLabel.getText()));
    // Centres the title on the frame's top line and starts it one unit right of the corner square:
    // in the same example x is 230, the square ends at 220 and the line lies at y 15.
    titleLabel.setBounds ((int) (u + (float) ((int) ((float) listWidth + u) + (int) u)),
                          (int) ((float) ((int) u + (int) u / 2) - fontHeight / 2.0f),
                          (int) (2.0f * u + textWidth), (int) fontHeight);

    // All six share one area, as showEditorAt leaves at most one visible.
    for (auto* editor : editors())
        editor->setBounds (editorArea);

    // Equals the right edge of the right-hand corner squares in paint: 490 for a width of 500 and
    // a unit of 10.
    frameRight = (int) ((float) width - u);
    repaintRows();
    repaint();
}

void FXPanel::paint (juce::Graphics& g)
{
    const auto u = EditorContext::scaleOf (*this).unit;
    const auto hu = (int) u, hh = hu / 2;
    const auto ex = (float) editorArea.getX(), ey = (float) editorArea.getY();
    const auto x1 = (int) (ex + u), y1 = (int) (ey + u);
    // Two units are taken off, one for the margin and one for the square itself, since x2 and y2
    // are the square's top left corner.
    const auto x2 = (int) (ex + (float) editorArea.getWidth() - u - u);
    const auto y2 = (int) (ey + (float) editorArea.getHeight() - u - u);
    const auto line = [&g] (int fromX, int fromY, int toX, int toY)
    {
        g.drawLine ((float) fromX, (float) fromY, (float) toX, (float) toY);
    };

    g.setColour (Palette::outlineGrey);
    // The top line begins one unit after the title, leaving a gap for it; the lines run through
    // the middle of the corner squares.
    line ((int) ((float) titleLabel.getRight() + u), y1 + hh, x2 + hh, y1 + hh);
    line (x2 + hh, y1 + hh, x2 + hh, y2 + hh);
    line (x2 + hh, y2 + hh, x1 + hh, y2 + hh);
    line (x1 + hh, y2 + hh, x1 + hh, y1 + hh);

    g.setColour (Palette::white.withAlpha ((juce::uint8) 0x99));
    for (const auto& corner : std::initializer_list<juce::Point<int>> { { x1, y1 }, { x2, y1 }, { x2, y2 }, { x1, y2 } })
        g.fillRect (corner.x, corner.y, hu, hu);
}

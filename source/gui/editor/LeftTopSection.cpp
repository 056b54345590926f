/*
 * Shows one of five pages at a time, with a column of tab buttons at the left and a titled frame
 * around the page. A tab click goes to selectPage, which switches visibility, colours and title
 * and then runs the layout again. resized places the tabs and the title and stores the frame, the
 * title's right edge and one line per tab. paint draws from these stored values, the copied tab
 * colours and frameRightX, which the owner sets after laying this section out.
 */
#include "gui/editor/LeftTopSection.h"

#include "gui/editor/SectionFrame.h"
#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/Palette.h"
#include "processor/QuorvaneAudioProcessor.h"

#include <algorithm>
#include <cmath>

LeftTopSection::LeftTopSection (GlobalSizer& sizer, juce::AudioProcessorValueTreeState& parameters,
                                QuorvaneAudioProcessor& processor, DragAndDropManager& dragAndDropManager,
                                SliderCommunicationInterface& communication)
    : settingsPanel (sizer, parameters, processor, dragAndDropManager, communication),
      oscPanel (parameters, processor.modMatrixInterface, sizer, dragAndDropManager, communication),
      oscMacroSection (parameters, processor, sizer, dragAndDropManager, communication),
      synthControls (parameters, processor, dragAndDropManager, communication),
      modMatrixPanel (parameters, dragAndDropManager, communication, processor.modMatrixInterface)
{
    for (auto* panel : std::initializer_list<juce::Component*> { &oscMacroSection, &oscPanel, &synthControls,
                                                                 &modMatrixPanel, &settingsPanel, &titleLabel })
        addAndMakeVisible (panel);
    // The macro page is the one left visible, matching the tab that gets the cyan outline below.
    for (auto* panel : std::initializer_list<juce::Component*> { &oscPanel, &synthControls, &modMatrixPanel, &settingsPanel })
        panel->setVisible (false);

    auto allPages = pages();
    for (auto& page : allPages)
        page.tab.setColour (juce::ComboBox::outlineColourId, &page.tab == &oscMacroTab ? Palette::cyan : Palette::grey);

    for (auto& page : allPages)
    {
        page.tab.setLookAndFeel (&tabLookAndFeel);
        addAndMakeVisible (page.tab);
    }
    copyTabColours();

    for (size_t i = 0; i < allPages.size(); ++i)
        allPages[i].tab.onClick = [this, i] { selectPage (i); };

    // JUCE calls resized only when the size changes, so the first layout is asked for by hand.
    resized();
}

LeftTopSection::~LeftTopSection()
{
    // The tabs point at tabLookAndFeel, a member like them, so the link is cut before the members
    // are destroyed.
    for (auto& page : pages())
        page.tab.setLookAndFeel (nullptr);
}

// The array is built anew on each call, but its entries refer to the members themselves. Its order
// is that of the tabs from top to bottom, and its index is shared by selectPage, tabColours and
// tabLines.
std::array<LeftTopSection::Page, 5> LeftTopSection::pages()
{
    return { { { oscMacroTab, oscMacroSection, "OSCILLATOR MACROS" },
               { oscillatorsTab, oscPanel, "OSCILLATORS" },
               { voiceControlTab, synthControls, "V. CONTROL" },
               { modMatrixTab, modMatrixPanel, "MOD MATRIX" },
               { settingsTab, settingsPanel, "SETTINGS" } } };
}

// index must be below 5, as the access to allPages is not checked. The colours are copied after
// they are set, and resized comes last because a new title has another width.
void LeftTopSection::selectPage (size_t index)
{
    auto allPages = pages();
    for (size_t i = 0; i < allPages.size(); ++i)
        allPages[i].panel.setVisible (i == index);
    for (size_t i = 0; i < allPages.size(); ++i)
        allPages[i].tab.setColour (juce::ComboBox::outlineColourId, i == index ? Palette::cyan : Palette::grey);

    titleLabel.setText (allPages[index].title, juce::dontSendNotification);

    // The matrix page lists what the matrix holds now, changed or not.
    if (&allPages[index].panel == &modMatrixPanel)
        modMatrixPanel.refreshUI();

    copyTabColours();
    resized();
}

// paint uses these copies, so they must be refreshed after a tab's outline colour changes.
void LeftTopSection::copyTabColours()
{
    auto allPages = pages();
    for (size_t i = 0; i < allPages.size(); ++i)
        tabColours[i] = allPages[i].tab.findColour (juce::ComboBox::outlineColourId);
}

void LeftTopSection::resized()
{
    const auto g = EditorContext::scaleOf (*this).unit;
    const auto width = getWidth(), height = getHeight();

    // Five tabs and a spacer: the spacer's row has no height but adds a last
    // gap, so the tabs end 2g above the grid's bottom.
    const auto tabWidth = std::min (width, (int) ((float) width * 0.1757f));
    // With g = 5 the grid runs from 10 to 150: five gaps of 10 leave 90, so each tab is 18 high
    // and the last ends at 140.
    const auto gridBottom = (int) (30.0f * g);
    const auto gridTop = std::min ((int) (2.0f * g), gridBottom);
    juce::Grid tabGrid;
    using Track = juce::Grid::TrackInfo;
    tabGrid.justifyItems = juce::Grid::JustifyItems::stretch;
    tabGrid.alignItems = juce::Grid::AlignItems::stretch;
    tabGrid.justifyContent = juce::Grid::JustifyContent::stretch;
    tabGrid.alignContent = juce::Grid::AlignContent::stretch;
    tabGrid.autoFlow = juce::Grid::AutoFlow::row;
    tabGrid.templateColumns = { Track (juce::Grid::Fr (1)) };
    for (int row = 0; row < 5; ++row)
        tabGrid.templateRows.add (Track (juce::Grid::Fr (1)));
    tabGrid.columnGap = juce::Grid::Px (2.0f * g);
    tabGrid.rowGap = juce::Grid::Px (2.0f * g);
    for (auto& page : pages())
        tabGrid.items.add (juce::GridItem (page.tab));
    tabGrid.items.add (juce::GridItem (spacerLabel));
    tabGrid.performLayout ({ 0, gridTop, tabWidth, gridBottom - gridTop });

    frameBounds = { tabWidth, 0, width - tabWidth, height };

    // The title sits in a gap of the frame's top edge, re-measured for its text.
    const auto font = titleLabel.getFont();
    const auto textWidth = font.getStringWidthFloat (titleLabel.getText());
    const auto fontHeight = font.getHeight();
    // paint works out the frame's corner by the same sums, so the two must stay in step. With g =
    // 5.5 and tabs 175 wide, x0 is 180, s is 5 and the title starts at 190.
    const auto x0 = (int) ((float) frameBounds.getX() + g);
    const auto y0 = (int) ((float) frameBounds.getY() + g);
    const auto s = (int) g;
    titleCentreY = y0 + s / 2;
    const auto titleX = (int) ((float) (x0 + s) + g);
    const auto titleWidth = (int) std::ceil (textWidth);
    titleLabel.setBounds (titleX, (int) ((float) titleCentreY - fontHeight * 0.5f), titleWidth, (int) fontHeight);
    titleRight = titleX + titleWidth;

    // Only the height shrinks, to 97 %; the title depends on the top left corner alone and stays
    // where it is.
    frameBounds = { tabWidth, 0, width - tabWidth, std::min (height, (int) ((float) height * 0.97f)) };

    const juce::Rectangle<int> pageBounds { tabWidth + 10, 10, std::max (0, frameBounds.getWidth() - 20),
                                            std::max (0, frameBounds.getHeight() - 20) };
    auto allPages = pages();
    for (auto& page : allPages)
        page.panel.setBounds (pageBounds);

    for (size_t i = 0; i < allPages.size(); ++i)
    {
        const auto& tab = allPages[i].tab;
        const auto w = tab.getWidth(), h = tab.getHeight();
        // The tabs must have their bounds by now. For a tab 175 wide the line runs from its right
        // edge 27 pixels inwards at half height, in this section's coordinates.
        tabLines[i] = { getLocalPoint (&tab, juce::Point<int> { w, h / 2 }).toFloat(),
                        getLocalPoint (&tab, juce::Point<int> { w - std::min (w, (int) (0.15789f * (float) w)), h / 2 }).toFloat() };
    }

    repaint();
}

void LeftTopSection::paint (juce::Graphics& g)
{
    const auto unit = EditorContext::scaleOf (*this).unit;
    const auto x0 = (int) ((float) frameBounds.getX() + unit);
    const auto y0 = (int) ((float) frameBounds.getY() + unit);
    const auto y1 = (int) ((float) frameBounds.getBottom() - unit - unit);
    paintSectionFrame (g, { x0, y0, frameRightX - x0, y1 - y0 }, (int) unit, titleRight, tabLines, tabColours, unit);
}

/*
 * Shows two filter editors in the same place, one at a time, chosen by two tab buttons that each
 * have an on/off switch beside them. Choosing a tab only changes what is visible; whether a filter
 * runs depends on its switch. A switch stores its state in an atomic flag and posts an update, and
 * handleAsyncUpdate passes the flags on to the editors. The frame and connecting lines in paint
 * use the area, lines and colours that resized and showFilter stored earlier.
 */
#include "gui/panels/modulators/FilterPanel.h"

#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/Palette.h"
#include "processor/QuorvaneAudioProcessor.h"

#include <cmath>

FilterPanel::FilterPanel (juce::AudioProcessorValueTreeState& parameters, GlobalSizer& sizer,
                          DragAndDropManager& dragAndDropManager, ModMatrixInterface& matrixInterface,
                          SliderCommunicationInterface& communication, QuorvaneAudioProcessor& processor)
    : EditorAsyncUpdater (static_cast<juce::Component&> (*this)),
      apvts (parameters),
      filter1 (parameters, "FILTERTYPE", "FILTERFREQ", "FILTERRES", "AMOUNT", "FILTEROVERDRIVE", "FILTERMIX", sizer,
               dragAndDropManager, matrixInterface, communication, processor),
      filter2 (parameters, "FILTER2TYPE", "FILTER2FREQ", "FILTER2RES", "AMOUNT2", "FILTER2OVERDRIVE", "FILTER2MIX", sizer,
               dragAndDropManager, matrixInterface, communication, processor),
      filter1Toggle ("FILTER1ONOFF", parameters, "FILTER1ONOFF"),
      filter2Toggle ("FILTER2ONOFF", parameters, "FILTER2ONOFF")
{
    titleLabel.setName ("FILTERS");
    addAndMakeVisible (filter1);
    addAndMakeVisible (filter2);
    addAndMakeVisible (titleLabel);
    filter2.setVisible (false);

    for (auto* button : { &filter1Button, &filter2Button })
    {
        button->setLookAndFeel (&buttonLAF);
        addAndMakeVisible (*button);
    }

    filter1Button.onClick = [this] { showFilter (1); };
    filter2Button.onClick = [this] { showFilter (2); };
    showFilter (1);

    const auto isOn = [&parameters] (const char* id)
    {
        // A missing parameter counts as off, and so does any value other than exactly 1.
        auto* value = parameters.getRawParameterValue (id);
        return value != nullptr && value->load() == 1.0f;
    };

    struct Switch
    {
        // These are references, so the copies made by the loop below still reach the panel's own
        // members.
        QuorToggleButton& toggle;
        FilterComponent& editor;
        std::atomic<bool>& on;
        const char* id;
    };

    for (auto s : { Switch { filter1Toggle, filter1, filter1On, "FILTER1ONOFF" },
                    Switch { filter2Toggle, filter2, filter2On, "FILTER2ONOFF" } })
    {
        // The editors get their first state directly, since the callback set below only hears of
        // later changes.
        s.on = isOn (s.id);
        showSwitch (s.editor, s.on);
        addAndMakeVisible (s.toggle);
        // The switch reports from whichever thread changed its parameter.
        s.toggle.onStateChange = [this, &on = s.on] (bool state)
        {
            // This is the panel's atomic, not part of the loop's temporary Switch, so it stays
            // valid after the constructor. It is stored before the post so that the update finds
            // the new state.
            on = state;
            triggerAsyncUpdate();
        };
        s.toggle.onColour = Palette::accentRed;
        s.toggle.offColour = Palette::accentRed.withAlpha ((juce::uint8) 0x33);
    }
}

FilterPanel::~FilterPanel()
{
    // The order matters: without callbacks the switches have no way to post again after the
    // pending update is cancelled. The buttons then let go of buttonLAF before the members are
    // destroyed.
    filter1Toggle.onStateChange = nullptr;
    filter2Toggle.onStateChange = nullptr;
    cancelPendingUpdate();
    filter1Button.setLookAndFeel (nullptr);
    filter2Button.setLookAndFeel (nullptr);
}

void FilterPanel::handleAsyncUpdate()
{
    // Several switch changes can merge into one update, so both flags are read again whichever of
    // them changed.
    showSwitch (filter1, filter1On);
    showSwitch (filter2, filter2On);
}

void FilterPanel::showSwitch (FilterComponent& editor, bool on)
{
    // Switching off dims the editor but leaves it usable, and also stops its picture from
    // following live values.
    editor.setAlpha (alphaFor (on));
    editor.setFilterOn (on);
}

void FilterPanel::showFilter (int filter)
{
    filter1.setVisible (filter == 1);
    filter2.setVisible (filter == 2);
    const auto grey = Palette::gridGrey.withAlpha (1.0f);
    filter1Button.setColour (juce::ComboBox::outlineColourId, filter == 1 ? Palette::cyan : grey);
    filter2Button.setColour (juce::ComboBox::outlineColourId, filter == 2 ? Palette::cyan : grey);
    // paint draws the connecting lines in these stored colours, so they have to be refreshed after
    // each change of outline.
    storeButtonColours();
    repaint();
}

void FilterPanel::storeButtonColours()
{
    filter1ButtonColour = filter1Button.findColour (juce::ComboBox::outlineColourId);
    filter2ButtonColour = filter2Button.findColour (juce::ComboBox::outlineColourId);
}

void FilterPanel::resized()
{
    const auto u = EditorContext::scaleOf (*this).unit;
    const auto W = getWidth(), H = getHeight();
    // The tabs take about 35% of the width: 351 of 1000.
    const auto L = juce::jmin (W, (int) (2.0 * 0.1757 * W));

    using Track = juce::Grid::TrackInfo;
    juce::Grid tabs;
    tabs.templateRows = { Track (juce::Grid::Fr (1)), Track (juce::Grid::Fr (1)) };
    tabs.templateColumns = { Track (juce::Grid::Fr (1)), Track (juce::Grid::Fr (5)) };
    tabs.rowGap = juce::Grid::Px (2.0f * u);
    const auto toggleItem = [u] (juce::Component& toggle)
    {
        return juce::GridItem (toggle).withSize (2.0f * u, 2.0f * u)
            .withJustifySelf (juce::GridItem::JustifySelf::end)
            .withAlignSelf (juce::GridItem::AlignSelf::center);
    };
    tabs.items = { toggleItem (filter1Toggle), juce::GridItem (filter1Button), toggleItem (filter2Toggle),
                   juce::GridItem (filter2Button) };
    const auto G = (int) (12.0f * u);
    const auto y0 = juce::jmin (G, (int) (2.0f * u));
    // With a unit of 10, the grid starts at 20 and is 100 high; less the gap of 20, each row gets
    // 40.
    tabs.performLayout ({ 0, y0, L, G - y0 });

    filterArea = { L, 0, juce::jmax (0, W - L), H };

    const auto font = titleLabel.getLookAndFeel().getLabelFont (titleLabel);
    const auto tw = std::ceil (font.getStringWidthFloat (titleLabel.getText()));
    const auto fh = titleLabel.getFont().getHeight();
    const auto iu = (int) u;
    // Centres the title on the top line of the frame that paint draws. With a unit of 10, that
    // line lies at 10 + 5 = 15, so a font 16 high starts at 7.
    titleLabel.setBounds ((int) (u + (float) (int) ((float) L + u) + (float) iu), (int) ((float) iu + (float) (iu / 2) - 0.5f * fh),
                          (int) (2.0f * u + tw), (int) fh);

    // The hidden editor is laid out as well, so showFilter can swap the two without a new layout.
    filter1.setBounds (filterArea);
    filter2.setBounds (filterArea);

    const auto lineOf = [this] (juce::Button& button)
    {
        // Needs the bounds performLayout has just set. The line runs from the middle of the
        // button's right edge inwards, 45 pixels for a button 290 wide, in the panel's
        // coordinates.
        const auto bw = button.getWidth(), bh = button.getHeight();
        const auto start = getLocalPoint (&button, juce::Point<int> (bw, bh / 2));
        const auto end = getLocalPoint (&button, juce::Point<int> (bw - juce::jmin (bw, (int) (0.15789 * bw)), bh / 2));
        return juce::Line<float> (start.toFloat(), end.toFloat());
    };
    filter1ButtonLine = lineOf (filter1Button);
    filter2ButtonLine = lineOf (filter2Button);

    storeButtonColours();
    repaint();
}

void FilterPanel::paint (juce::Graphics& g)
{
    const auto u = EditorContext::scaleOf (*this).unit;
    const auto& a = filterArea;
    // Half a corner square, added to the frame's coordinates so that its lines pass through the
    // middle of the squares.
    const auto h = (float) ((int) u / 2);
    const auto left = (float) (int) ((float) a.getX() + u), top = (float) (int) ((float) a.getY() + u);
    const auto right = (float) (int) ((float) (a.getX() + a.getWidth()) - u - u);
    const auto bottom = (float) (int) ((float) (a.getY() + a.getHeight()) - u - u);

    g.setColour (Palette::outlineGrey);
    // Starts at the title's right edge, which leaves the title standing in a gap of the top line.
    g.drawLine ((float) titleLabel.getRight(), top + h, right + h, top + h, 1.0f);
    g.drawLine (right + h, top + h, right + h, bottom + h, 1.0f);
    g.drawLine (right + h, bottom + h, left + h, bottom + h, 1.0f);
    g.drawLine (left + h, bottom + h, left + h, top + h, 1.0f);

    g.setColour (Palette::white.withAlpha ((juce::uint8) 0x99));
    const auto side = (float) (int) u;
    for (auto [x, y] : { std::pair { left, top }, std::pair { right, top }, std::pair { right, bottom }, std::pair { left, bottom } })
        g.fillRect (x, y, side, side);

    g.setColour (filter1ButtonColour);
    // Joins the tab's right edge to the left side of the frame at the button's middle height, in
    // the colour of the button's outline.
    g.drawLine (filter1ButtonLine.getStartX(), filter1ButtonLine.getEndY(), left + 0.5f * u, filter1ButtonLine.getEndY(), 1.0f);
    g.setColour (filter2ButtonColour);
    g.drawLine (filter2ButtonLine.getStartX(), filter2ButtonLine.getEndY(), left + 0.5f * u, filter2ButtonLine.getEndY(), 1.0f);
}

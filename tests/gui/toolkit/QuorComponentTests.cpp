/*
 * Checks what the base classes of the editor's panels do by themselves. Three of them must take
 * part in drag and drop by accepting a source and then doing nothing with it, while an effect
 * panel must not be a drop target at all and must refer to the processor's own parameter state.
 * The last test paints a bare component and finds its frame, background and centred name from the
 * pixels.
 */
#include "gui/GuiTestSupport.h"
#include "gui/toolkit/EffectComponent.h"
#include "gui/toolkit/QuorComponent.h"
#include "gui/toolkit/QuorPanel.h"
#include "gui/toolkit/QuorSection.h"
#include "processor/QuorvaneAudioProcessor.h"

#include <gtest/gtest.h>

TEST (PanelBases, PanelsAcceptEveryDraggedSourceAndIgnoreTheDrop)
{
    QuorComponent component;
    QuorPanel panel;
    QuorSection section;
    juce::Component someSource;

    const std::pair<const char*, juce::Component*> bases[] { { "QuorComponent", &component },
                                                             { "QuorPanel", &panel },
                                                             { "QuorSection", &section } };

    for (auto [name, base] : bases)
    {
        SCOPED_TRACE (name);
        auto* target = dynamic_cast<juce::DragAndDropTarget*> (base);
        ASSERT_NE (target, nullptr);

        // The second source has no description and no component, so accepting it shows that the
        // answer does not depend on what is dragged, and that the handlers cope with a null
        // source.
        for (const juce::DragAndDropTarget::SourceDetails& details :
             { juce::DragAndDropTarget::SourceDetails ("LFO1", &someSource, { 5, 5 }),
               juce::DragAndDropTarget::SourceDetails ({}, nullptr, { 0, 0 }) })
        {
            EXPECT_TRUE (target->isInterestedInDragSource (details));
            target->itemDragEnter (details);
            target->itemDragMove (details);
            target->itemDragExit (details);
            target->itemDropped (details);
        }

        EXPECT_EQ (base->getNumChildComponents(), 0);
        EXPECT_TRUE (target->shouldDrawDragImageWhenOver());
    }
}

TEST (PanelBases, AnEffectPanelIsNoDropTargetAndKeepsTheParameterState)
{
    struct Panel : EffectComponent
    {
        using EffectComponent::EffectComponent;
        juce::AudioProcessorValueTreeState& state() { return parameters; }
    };

    // Declared before the panel so that it outlives it, as the panel refers to its parameters.
    QuorvaneAudioProcessor processor;
    Panel panel (processor.parameters);
    EXPECT_EQ (dynamic_cast<juce::DragAndDropTarget*> (static_cast<juce::Component*> (&panel)), nullptr);
    EXPECT_EQ (&panel.state(), &processor.parameters);
}

TEST (PanelBases, ABareQuorComponentPaintsAFramedPlaceholderWithItsName)
{
    guitest::ScopedEditorLook look;
    QuorComponent component;
    const auto image = guitest::snapshot (component, 240, 80);
    const auto background = look.look.findColour (juce::ResizableWindow::backgroundColourId);

    EXPECT_TRUE (guitest::pixelNear (image, 5, 5, background, 2));
    EXPECT_TRUE (guitest::pixelNear (image, 235, 70, background, 2));

    // Points on all four edges; the last column is 239 and the last row 79.
    for (auto [x, y] : { std::pair { 0, 0 }, { 120, 0 }, { 239, 40 }, { 120, 79 }, { 0, 40 } })
        EXPECT_TRUE (guitest::pixelNear (image, x, y, juce::Colour (0xff808080), 2));

    // The name is white, centred both ways, in a 14-pixel font.
    const auto isWhite = [] (juce::Colour c) { return c.getRed() > 220 && c.getGreen() > 220 && c.getBlue() > 220; };
    juce::Rectangle<int> ink;

    // Starts one pixel in and stops one short, which leaves the frame out of the search.
    for (int y = 1; y < 79; ++y)
        for (int x = 1; x < 239; ++x)
            if (isWhite (image.getPixelAt (x, y)))
                ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });

    ASSERT_FALSE (ink.isEmpty());
    EXPECT_NEAR (ink.getCentreX(), 120, 3);
    EXPECT_NEAR (ink.getCentreY(), 40, 3);
    EXPECT_GE (ink.getHeight(), 8);
    EXPECT_LE (ink.getHeight(), 15);
    EXPECT_GT (ink.getWidth(), 60);
}

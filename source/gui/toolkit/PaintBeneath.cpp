/*
 * Rebuilds the picture behind a component by walking from the outermost ancestor down to its
 * parent, painting in the window's back-to-front order. Each level shifts the origin to that
 * ancestor and restores it afterwards.
 */
#include "gui/toolkit/PaintBeneath.h"

#include <vector>

void paintWhatLiesBeneath (juce::Component& component, juce::Graphics& g)
{
    // The branch from the window's top down to component.
    std::vector<juce::Component*> branch;
    // A component without a parent leaves the branch empty, and nothing is painted.
    for (auto* c = &component; c->getParentComponent() != nullptr; c = c->getParentComponent())
        branch.insert (branch.begin(), c);

    for (auto* child : branch)
    {
        auto& parent = *child->getParentComponent();
        const auto origin = parent.getLocalPoint (&component, juce::Point<int>());

        juce::Graphics::ScopedSaveState state (g);
        // With component at (30, 20) in parent, the origin moves by (-30, -20).
        g.setOrigin (-origin);
        g.reduceClipRegion (parent.getLocalBounds());
        if (g.isClipEmpty())
            return;

        {
            juce::Graphics::ScopedSaveState own (g);
            parent.paint (g);
        }

        for (int i = 0; i < parent.getNumChildComponents(); ++i)
        {
            auto* sibling = parent.getChildComponent (i);
            // Later siblings lie in front of the branch.
            if (sibling == child)
                break;
            if (! sibling->isVisible() || ! sibling->getBounds().intersects (parent.getLocalArea (&component, component.getLocalBounds())))
                continue;

            juce::Graphics::ScopedSaveState under (g);
            // Clipped before the origin moves, as the bounds are in parent's coordinates.
            g.reduceClipRegion (sibling->getBounds());
            g.setOrigin (sibling->getPosition());
            sibling->paintEntireComponent (g, false);
        }
    }
}

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <vector>

// The modulation cable: a transparent child over the whole editor that draws
// a sagging curve from where a source drag started to the pointer while the
// drag lasts. The curve bends against the pointer's recent motion, smoothed
// over up to maxPoints earlier bends, so it swings behind the pointer like a
// cable. The editor feeds it one pointer sample at a time (addPoint, at most
// every 32 ms) and empties it when the drag ends. It never takes a mouse
// event, so drops reach the knobs under it. Message thread.
class LineComponent : public juce::Component
{
public:
    LineComponent();

    void paint (juce::Graphics&) override;
    void resized() override {}

    // One pointer sample: the cable now runs from start to point. The trail
    // keeps the newest maxPoints samples; the bend of the curve is worked out
    // here, once per sample, so that paint only draws.
    void addPoint (juce::Point<int> startPoint, juce::Point<int> point);

    // Forgets the trail and the earlier bends.
    void clearPoints();

    // The control point of the quadratic curve as the next paint draws it.
    juce::Point<int> getControlPoint() const noexcept { return lastControl; }

    juce::Point<int> start;
    std::vector<juce::Point<int>> controlPoints;
    std::vector<juce::Point<int>> trail;
    size_t maxPoints = 30;
    juce::Point<int> lastControl;
    juce::Point<int> averageControl;

private:
    void updateControlPoint();
    juce::Path makeCable() const;
    // Where the curve is drawn now: a new sample repaints only the old and
    // the new curve.
    juce::Rectangle<int> cableArea() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LineComponent)
};

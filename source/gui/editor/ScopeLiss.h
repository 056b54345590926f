#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

// The oscilloscope's square X-Y view: the right channel across, the left
// channel down (positive values to the right and downwards), drawn as a cyan
// trace with two soft halos over a circular grid. It paints only when its
// owner, the Scope, repaints it after rendering a frame, and then only the
// area the old and the new trace with their halos cover (getPaintedArea); the
// grid is rendered once per size into an image that each paint copies from
// where it is asked to draw. Everything is confined to the grid's circle; the
// circle's coverage is rendered with the grid, so the halos are masked by it
// and a trace that keeps clear of the rim is drawn without a path clip. Before the first frame the grid shows until the
// view is resized or cleared after its first paint.
//
// The trace follows the last 100 … 500 samples: the busier the middle signal
// (any zero crossing among its last ten values, or a large variance), the
// fewer points, so a steady sound draws a long, calm figure and a lively one a
// short, clean one. Each point is joined to its nearest neighbour among the
// points just before it rather than to its predecessor, which keeps dense
// figures from turning into a scribble. Message thread only.
class ScopeLiss : public juce::Component
{
public:
    static constexpr int ringSize = 400;
    static constexpr int minPoints = 100;
    static constexpr int maxPoints = 500;
    static constexpr int midValuesKept = 10;

    ScopeLiss();
    ~ScopeLiss() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Appends the copied blocks to the sample rings and builds the trace from
    // them; does nothing while the view has no size.
    void renderTrace();

    // Renders the grid for the view's current size.
    void rebuildBackground();

    // Makes the view opaque: it keeps a copy of what its window shows beneath
    // it (with the grid over it), made once per size, scale and place, and
    // draws that first, so nothing beneath it repaints with it. Without this
    // the view is transparent.
    void setDrawsWhatLiesBeneath (bool shouldDraw);
    bool drawsWhatLiesBeneath() const noexcept { return beneathOn; }

    // Drops the trace: from the next paint on only the grid shows (nothing,
    // before the first frame, once the view has been painted).
    void clearTrace();

    // What the view was last given by its scope: copies of the newest blocks,
    // their length and the view's size at that moment (all trace geometry
    // uses this size).
    juce::AudioBuffer<float> right, left;
    int sampleCount = 0;
    int recordedWidth = 0, recordedHeight = 0;

    juce::Rectangle<int> getTraceArea() const noexcept { return { 0, 0, recordedWidth, recordedHeight }; }

    // Where the current trace and its halos may draw, within the view (empty
    // without a trace): what a new trace must repaint, together with the new
    // one's area.
    juce::Rectangle<int> getPaintedArea() const;
    int getNumPoints() const noexcept { return numPoints; }
    const juce::Path& getTrace() const noexcept { return trace; }
    const juce::Image& getBackground() const noexcept { return background; }
    bool hasRenderedFrame() const noexcept { return frameRendered; }

    // The trace's colour, and that of its inner halo (the same colour at half
    // lightness, opaque).
    static juce::Colour traceColour();
    static juce::Colour innerHaloColour();

private:
    void updatePointCount();
    void buildTrace (int windowCapacity);

    // One halo's blur radius and spread for the trace's thickness.
    struct Halo
    {
        int radius, spread;
    };
    static Halo innerHaloFor (float thickness) noexcept;
    static Halo outerHaloFor (float thickness) noexcept;
    float traceThickness() const;
    juce::Rectangle<float> circleBounds (int width, int height) const;
    void drawBase (juce::Graphics&, bool withGrid);

    // What lies beneath the view, at the display's scale, and the same with
    // the grid over it; remade when the key changes.
    struct BeneathKey
    {
        float scale = 0.0f;
        juce::Rectangle<int> bounds;   // the view within its window's top component
        juce::Rectangle<int> top;   // the top component's size
        bool operator== (const BeneathKey& other) const noexcept
        {
            return scale == other.scale && bounds == other.bounds && top == other.top;
        }
    };
    bool beneathOn = false;
    BeneathKey beneathKey;
    juce::Image beneath, beneathWithGrid;

    std::array<float, ringSize> rightRing {}, leftRing {};
    int rightIndex = 0, leftIndex = 0;

    // The latest mid values (right + left) / 2, oldest first from recentStart.
    std::array<float, midValuesKept> recentMid {};
    int recentStart = 0, recentCount = 0;

    int numPoints = 400;
    juce::Path trace;
    std::vector<juce::Point<float>> window;   // earlier points of the trace being built, a ring
    juce::Image background;
    juce::Image circleCoverage;   // the circle's antialiased coverage, one channel, the grid's size
    bool traceInsideCircle = false;   // no stroke of the trace reaches the circle's rim
    bool paintedOnce = false, frameRendered = false;
    bool gridBeforeFrame = true;   // the picture before the first frame shows the grid

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScopeLiss)
};

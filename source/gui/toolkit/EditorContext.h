#pragma once

#include "gui/toolkit/EditorClock.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The size unit of one editor's layout: every length, margin, line width and
// font height is a multiple of unit, which follows that editor's width. Two
// editors open at different sizes each draw with their own.
struct EditorScale
{
    float unit = 0.0f;         // editor width × 0.0055
    float unitTimes7 = 0.0f;   // a second, larger standard length
    float unitTimes2 = 0.0f;   // the general font height
    int dpi = 0;               // point-sized fonts are scaled by dpi / 72

    static EditorScale forWidth (int editorWidth, int dpi);

    // The height of a font given in points on this editor's display.
    float pointsToFontHeight (float points) const noexcept { return points * (float) dpi / 72.0f; }

    bool operator== (const EditorScale&) const = default;
};

// What a component of the interface needs of the editor it sits in: that
// editor's scale and its clock. The editor derives from it; a component finds
// it by walking up its parents (test frames derive from it too). Message
// thread. List it before juce::Component among the bases, so it outlives the
// component's teardown, which still tells the children they left it.
class EditorContext
{
public:
    virtual ~EditorContext() = default;

    EditorScale editorScale;
    EditorClock editorClock;

    // The context of the editor the component sits in (the component itself
    // when it is one), or nullptr while it sits in none.
    static EditorContext* of (const juce::Component& component);

    // The scale of the component's editor; before it sits in one, the last
    // layout's process-wide values (GuiScale.h).
    static EditorScale scaleOf (const juce::Component& component);
};

// A tick function of a component, registered with the clock of the editor the
// component sits in, for as long as both exist. It follows the component when
// it is moved into another editor (or into none) and never calls it after
// this object is destroyed: hold it as a member declared after what the tick
// reads. With a change count it runs only in passes where that count moved
// (EditorClock::ChangeCount). Message thread.
class EditorTick : private juce::ComponentListener
{
public:
    EditorTick (juce::Component& owner, EditorClock::Tick tick, EditorClock::ChangeCount runsWhenMoved = nullptr);
    ~EditorTick() override;

    // The clock it is registered with now, if any.
    EditorClock* clock() const noexcept { return registeredClock; }

private:
    void componentParentHierarchyChanged (juce::Component&) override;
    void componentBeingDeleted (juce::Component&) override;
    void attach();
    void detach();

    juce::Component* owner;
    EditorClock::Tick tickFunction;
    EditorClock::ChangeCount gate;
    EditorClock* registeredClock = nullptr;
    EditorClock::Id registration = 0;

    JUCE_DECLARE_NON_COPYABLE (EditorTick)
};

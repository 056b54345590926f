/*
 * Links a component to the editor around it, found by walking up the parents. Without an editor,
 * scaleOf falls back to process-wide values, while an EditorTick stays unregistered until a
 * hierarchy change brings a clock within reach.
 */
#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/GuiScale.h"

EditorScale EditorScale::forWidth (int editorWidth, int dotsPerInch)
{
    // An editor 1000 wide, for example, gets unit 5.5, unitTimes7 38.5 and unitTimes2 11.
    const auto unit = (float) ((double) editorWidth * 0.0055);
    return { unit, 7.0f * unit, unit + unit, dotsPerInch };
}

EditorContext* EditorContext::of (const juce::Component& component)
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (auto* context = dynamic_cast<EditorContext*> (const_cast<juce::Component*> (c)))
            return context;

    return nullptr;
}

EditorScale EditorContext::scaleOf (const juce::Component& component)
{
    if (auto* context = of (component))
        return context->editorScale;

    return { globalSize, globalSizeTimes7, globalSizeTimes2, displayDpi };
}

EditorTick::EditorTick (juce::Component& ownerToFollow, EditorClock::Tick tick, EditorClock::ChangeCount runsWhenMoved)
    : owner (&ownerToFollow), tickFunction (std::move (tick)), gate (runsWhenMoved)
{
    owner->addComponentListener (this);
    attach();
}

EditorTick::~EditorTick()
{
    detach();
    if (owner != nullptr)
        owner->removeComponentListener (this);
}

void EditorTick::componentParentHierarchyChanged (juce::Component&)
{
    attach();
}

void EditorTick::componentBeingDeleted (juce::Component&)
{
    detach();
    owner->removeComponentListener (this);
    // Cleared so that the destructor, which may run later, does not touch the deleted component.
    owner = nullptr;
}

void EditorTick::attach()
{
    auto* context = owner != nullptr ? EditorContext::of (*owner) : nullptr;
    auto* clock = context != nullptr ? &context->editorClock : nullptr;

    // A move within the same editor keeps the registration, and with it the place in the tick
    // order.
    if (clock == registeredClock)
        return;

    detach();
    if (clock != nullptr)
    {
        registeredClock = clock;
        // The clock gets a copy, so tickFunction remains for registering with another editor's
        // clock later.
        registration = clock->add (tickFunction, gate);
    }
}

void EditorTick::detach()
{
    if (registeredClock != nullptr)
        registeredClock->remove (registration);

    registeredClock = nullptr;
    registration = 0;
}

#pragma once

#include "gui/toolkit/EditorContext.h"

#include <atomic>
#include <functional>

// A reaction that touches components, reached from listeners that run on
// whichever thread changed a parameter (the audio thread under host
// automation). Called on the message thread it runs at once; called
// elsewhere it only sets a flag, and the next tick of the owner's editor
// clock runs it, a burst of calls merged into one run. It never runs after
// this object is gone, so it may capture its owner.
class MessageThreadCall
{
public:
    MessageThreadCall (juce::Component& owner, std::function<void()> reaction);

    void operator()();

private:
    std::function<void()> function;
    std::atomic<bool> pending { false };
    EditorTick tick;

    JUCE_DECLARE_NON_COPYABLE (MessageThreadCall)
};

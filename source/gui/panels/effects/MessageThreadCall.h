#pragma once

#include "gui/toolkit/EditorContext.h"

#include <atomic>
#include <functional>

// A reaction that touches components, reached from listeners that run on
// whichever thread changed a parameter (the audio thread under host
// automation). A call only sets a flag, on the message thread too, and the
// next tick of the owner's editor clock runs it, a burst of calls merged into
// one run: the framework holds the parameter's listener lock around the
// listener, and host automation of the same parameter waits for that lock on
// the audio thread, so a layout or a repaint must not run inside it. It never
// runs after this object is gone, so it may capture its owner.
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

#pragma once

#include "gui/toolkit/EditorContext.h"

#include <juce_events/juce_events.h>
#include <atomic>

// An AsyncUpdater for components that react to parameter or matrix changes,
// which arrive on whichever thread made them (the audio thread under host
// automation). Triggered on the message thread it posts as a plain
// AsyncUpdater does; triggered on any other thread it only sets a flag, which
// the next tick of the owner's editor clock takes: the audio thread neither
// posts (a lock and an allocation) nor calls into the editor. A burst of
// triggers runs handleAsyncUpdate once, never after this object is gone.
//
// List it after the component base among a class's bases: it follows that
// component into and out of editors.
class EditorAsyncUpdater : public juce::AsyncUpdater
{
public:
    explicit EditorAsyncUpdater (juce::Component& owner);
    ~EditorAsyncUpdater() override;

    // Any thread.
    void triggerAsyncUpdate();
    // Message thread: drops a pending update from any thread.
    void cancelPendingUpdate() noexcept;

private:
    std::atomic<bool> pendingFromOtherThread { false };
    EditorTick tick;

    JUCE_DECLARE_NON_COPYABLE (EditorAsyncUpdater)
};

/*
 * Merges triggers from two routes into one handleAsyncUpdate: the framework's message queue for
 * the message thread, an atomic flag for other threads. The tick takes the flag and calls the
 * handler directly.
 */
#include "gui/toolkit/EditorAsyncUpdater.h"

#include "gui/toolkit/ShownChanges.h"

EditorAsyncUpdater::EditorAsyncUpdater (juce::Component& owner)
    : tick (owner, [this]
      {
          if (pendingFromOtherThread.exchange (false, std::memory_order_acquire))
          {
              // Withdraws a message already posted, since the call below covers it too.
              juce::AsyncUpdater::cancelPendingUpdate();
              handleAsyncUpdate();
          }
      }, ShownChanges::gate)
{
}

EditorAsyncUpdater::~EditorAsyncUpdater()
{
    juce::AsyncUpdater::cancelPendingUpdate();
}

void EditorAsyncUpdater::triggerAsyncUpdate()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        juce::AsyncUpdater::triggerAsyncUpdate();
    else
    {
        pendingFromOtherThread.store (true, std::memory_order_release);
        ShownChanges::note();
    }
}

void EditorAsyncUpdater::cancelPendingUpdate() noexcept
{
    pendingFromOtherThread.store (false, std::memory_order_relaxed);
    juce::AsyncUpdater::cancelPendingUpdate();
}

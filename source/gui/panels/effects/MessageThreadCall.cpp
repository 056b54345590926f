/*
 * Carries calls from any thread to the owner's tick; clearing the flag before the reaction lets a
 * call made meanwhile run next time.
 */
#include "gui/panels/effects/MessageThreadCall.h"

MessageThreadCall::MessageThreadCall (juce::Component& owner, std::function<void()> reaction)
    : function (std::move (reaction)),
      tick (owner, [this]
      {
          if (pending.exchange (false, std::memory_order_acquire))
              function();
      })
{
}

void MessageThreadCall::operator()()
{
    pending.store (true, std::memory_order_release);
}

#pragma once

#include <juce_events/juce_events.h>
#include <functional>

// A reaction that touches components, reached from listeners that run on
// whichever thread changed a parameter (the host's under automation). Called
// on the message thread it runs at once; called elsewhere it runs on the
// message thread soon after, a burst of calls merged into one run. It never
// runs after this object is gone, so it may capture its owner.
class MessageThreadCall : private juce::AsyncUpdater
{
public:
    explicit MessageThreadCall (std::function<void()> reaction);
    ~MessageThreadCall() override;

    void operator()();

private:
    void handleAsyncUpdate() override;

    std::function<void()> function;

    JUCE_DECLARE_NON_COPYABLE (MessageThreadCall)
};

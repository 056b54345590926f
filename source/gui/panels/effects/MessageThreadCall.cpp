#include "gui/panels/effects/MessageThreadCall.h"

MessageThreadCall::MessageThreadCall (std::function<void()> reaction) : function (std::move (reaction)) {}

MessageThreadCall::~MessageThreadCall()
{
    cancelPendingUpdate();
}

void MessageThreadCall::operator()()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        // A run posted earlier from another thread would only repeat this one.
        cancelPendingUpdate();
        function();
    }
    else
    {
        triggerAsyncUpdate();
    }
}

void MessageThreadCall::handleAsyncUpdate()
{
    function();
}

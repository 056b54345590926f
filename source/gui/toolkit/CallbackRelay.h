#pragma once

#include <functional>

// A function that calls callback with its arguments when one is installed by
// then, and does nothing otherwise: how a component passes its children's
// requests on to callbacks that its owner installs after building it.
template <typename... Args>
std::function<void (Args...)> relayTo (std::function<void (Args...)>& callback)
{
    return [&callback] (Args... args)
    {
        if (callback)
            callback (args...);
    };
}

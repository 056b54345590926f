#pragma once

#include "parameters/ConnectableValue.h"
#include <memory>

// One entry of a table that resolves a modulation source or destination ID to
// its value: the processor's registry of global values and every voice's own
// map of the values it holds. The reference is weak, so a table never keeps a
// value alive; perVoice says whether every voice holds its own value under the
// same ID (the matrix then makes one connection per voice).
struct DestinationBinding
{
    std::weak_ptr<ConnectableValue> value;
    bool perVoice = false;
};

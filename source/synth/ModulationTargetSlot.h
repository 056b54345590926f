#pragma once

#include "parameters/ConnectableValue.h"

#include <memory>

// A value a voice owns (a modulation source or a destination's voice copy),
// and the weak reference its registration publishes to the matrix. The
// voice builds both when it is constructed; the render reads and writes the
// value on the audio thread, the matrix reaches it through the weak one.
struct ModulationTargetSlot
{
    std::shared_ptr<ConnectableValue> value;
    std::weak_ptr<ConnectableValue> weakValue;

    ConnectableValue* operator->() const noexcept { return value.get(); }
};

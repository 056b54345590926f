#pragma once

#include "parameters/ParameterCallbackListener.h"

// The editor's parameter listener: a ParameterCallbackListener (one stored
// function called with every change of the parameters it is registered under,
// on the thread that changed them). The engine uses the parameters-level class
// itself, so nothing below the editor depends on this folder.
class TavrinParamListener : public ParameterCallbackListener
{
public:
    using ParameterCallbackListener::ParameterCallbackListener;
};

#pragma once

// The root of the interfaces through which the editor's components call the
// editor without knowing its class.
class BaseCommunicationInterface
{
public:
    virtual ~BaseCommunicationInterface() = default;
};

#pragma once
// Hears every transport state the transport gives the window (Recording, Pause Recording, Ready,
// ...), after the window holds it: what the desktop is told about a recording hangs on it (the
// sleep inhibitor). Called on the window's thread; must return at once.

#include "platform/TransportStateType.h"

namespace tesmira::transport
{

class ITransportStateObserver
{
public:
    virtual ~ITransportStateObserver() = default;
    virtual void TransportStateChanged(platform::TransportState state) = 0;
};

} // namespace tesmira::transport

/*
 * Holds the installed wave-device service in an atomic, non-owning pointer and answers with a
 * shared service without devices while that pointer is null.
 */
#include "IWaveDeviceService.h"
#include "NoWaveDevices.h"

#include <atomic>

namespace tesmira::platform
{
namespace
{
std::atomic<IWaveDeviceService*> g_service{nullptr};

IWaveDeviceService& EmptyService()
{
    static NoWaveDevices service;
    return service;
}
} // namespace

IWaveDeviceService& CurrentWaveDeviceService()
{
    IWaveDeviceService* service = g_service.load();
    return service != nullptr ? *service : EmptyService();
}

IWaveDeviceService* SetCurrentWaveDeviceService(IWaveDeviceService* service)
{
    // Swapping in one step gives each of several simultaneous installers the pointer it displaced.
    return g_service.exchange(service);
}

} // namespace tesmira::platform

#pragma once
// The wave-device service: the capture and playback devices of the machine, numbered from 0 in
// each direction, each known by its product name (at most 31 characters, compared exactly).
// The audio I/O layer adds opening and block hand-over to this interface; the enumeration below
// is what the mixer search and the settings dialog rely on.

#include <string>

namespace tesmira::platform
{

class IWaveDeviceService
{
public:
    virtual ~IWaveDeviceService() = default;

    virtual int CaptureDeviceCount() const = 0;
    // Product name of capture device `id`; empty when the id is out of range.
    virtual std::string CaptureDeviceName(int id) const = 0;
    virtual int PlaybackDeviceCount() const = 0;
    virtual std::string PlaybackDeviceName(int id) const = 0;
};

} // namespace tesmira::platform

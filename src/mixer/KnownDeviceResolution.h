#pragma once
// Settles the configuration's recording and playback device names against the connected devices at
// every start. A name that matches no device exactly is replaced, when possible, by a device of the
// same unit (a name containing the other side's name or its first characters), of the same known model,
// or carrying one of the known name fragments. Nothing is shown; only the two names in the record
// (in memory) may change.

#include "platform/IMixerService.h"
#include "platform/IWaveDeviceService.h"
#include "settings/CConfiguration.h"

#include <array>
#include <string_view>

namespace tesmira::mixer
{

struct KnownModel
{
    std::string_view text;
    std::string_view fallback; // searched when no device contains `text`; empty for none
};

// Models in the order they are tried.
inline constexpr std::array<KnownModel, 9> kKnownModels{{
    {"QZ9317", ""},
    {"Kuvo QL320txe", ""},
    {"Kuvo QL320smk", ""},
    {"Kuvo QL320rda", ""},
    {"Kuvo QL510", ""},
    {"Kuvo QL610", ""},
    {"GX 250/500", ""},
    {"Ravelle Voice RX90", "Echo Cancelling Speakerphone"},
    {"Ravelle Voice T5", "Echo Cancelling Speakerphone"},
}};

// Name fragments tried last, in order.
inline constexpr std::array<std::string_view, 6> kKnownNames{
    "QZ9317", "Kuvo", "GX 250/500", "Ravelle Voice RX90", "Ravelle Voice T5", "Echo Cancelling Speakerphone",
};

// Leading characters of the other side's name tried when its whole name is not contained: fewer for
// the capture side than for the playback side.
inline constexpr std::size_t kCapturePrefixLength = 8;
inline constexpr std::size_t kPlaybackPrefixLength = 10;

void ResolveKnownDevices(settings::CConfiguration& config, const platform::IWaveDeviceService& waveDevices,
                         const platform::IMixerService& mixers);

} // namespace tesmira::mixer

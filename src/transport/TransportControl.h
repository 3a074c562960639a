#pragma once
// The controls and menu items the transport switches on and off, by their ids in the main window.

namespace tesmira::transport
{

enum class TransportControl
{
    Record = 1000,
    Play = 2001,
    Pause = 1066,
    Stop = 1065,
    SaveAs = 2000,
    Open = 2002,
    MicrophoneVolume = 1019,
    SpeakerVolume = 1020,
    MenuOpen = 57601,   // "Open" in the File menu
    MenuSaveAs = 40003, // "Save as ..." in the File menu
};

} // namespace tesmira::transport

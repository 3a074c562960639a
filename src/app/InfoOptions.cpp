/*
 * Recognises a request for help or the version and builds the text that answers it. InfoAsked only
 * classifies the words, and the two text functions return strings, so printing and the exit code
 * stay with the caller.
 */
#include "InfoOptions.h"

namespace tesmira::app
{

InfoRequest InfoAsked(const std::vector<std::string>& args)
{
    for (std::size_t i = 0; i < args.size(); ++i)
    {
        const std::string& word = args[i];
        if (word == "--")
            break;
        // SplitArguments also takes the next word as the value, so the two must keep agreeing:
        // "--audio --help" asks for nothing here. The form "--audio=VALUE" is a single word and
        // needs no skip. If "--audio" comes last, the extra step simply ends the loop.
        if (word == "--audio")
        {
            ++i; // its value may be anything, even "--help" as a scenario's name
            continue;
        }
        if (word == "-h" || word == "--help")
            return InfoRequest::Help;
        if (word == "--version")
            return InfoRequest::Version;
    }
    return InfoRequest::None;
}

std::string HelpText()
{
    // Adjacent literals join into one string, so each line carries its own line feed. A change to
    // the options parsed elsewhere has to be repeated here by hand.
    return "usage: tesmira-recording [--audio pulse|alsa|virtual:SCENARIO.json|virtual:demo] [FILE]\n"
           "       tesmira-recording --help | --version\n"
           "\n"
           "The Tesmira Recording Utility's window: records speech from a USB speakerphone, shows it as a\n"
           "scrolling waveform, plays recordings and WAV or MP3 files back, and saves them as WAV or MP3.\n"
           "\n"
           "FILE, a WAV or MP3 file, opens as File > Open opens it. With the window already open (one\n"
           "window per user), a new start brings that window to the front, hands it FILE, and ends.\n"
           "\n"
           "options:\n"
           "  --audio VALUE   the sound devices: pulse (the sound server), alsa, virtual:SCENARIO.json, or\n"
           "                  virtual:demo (the demo speakerphone); TESMIRA_AUDIO takes the same values\n"
           "  -h, --help      show this help and exit\n"
           "  --version       show the version and exit\n"
           "  /C, /D, /P      the switches of earlier versions: accepted, they change nothing\n"
           "\n"
           "Settings: ~/.config/Olvek/TesmiraRecording.conf. Recordings: ~/.local/share/Olvek/Tesmira\n"
           "Recording Utility/WaveFiles/. The User's Manual opens from Help > User's Manual; the tesmira\n"
           "tool records, plays and converts from the command line ('tesmira --help').\n";
}

std::string VersionText()
{
    return std::string("tesmira-recording ") + TESMIRA_VERSION_TEXT + "\n";
}

} // namespace tesmira::app

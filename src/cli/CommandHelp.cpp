// The longer help of every command (`tesmira help COMMAND`): what it does, its arguments and its
// options. Kept together so the texts read alike and match the manual page (res/linux/tesmira.1).

#include "cli/CCommandTable.h"

namespace tesmira::cli
{

// The first argument is a bare token that the macro turns into the lookup key, so it must be spelt
// exactly as in the command's TESMIRA_CLI_COMMAND line. Help under a name that no command
// registers stays in the table's pending map, where Find does not look.
TESMIRA_CLI_COMMAND_HELP(
    devices, "Lists the capture devices, then the playback devices, of the audio backend in use,\n"
             "one per line: \"capture N: NAME\" or \"playback N: NAME\". The backend and the sound\n"
             "server it reached are named on stderr.\n");

// The sentence on compressed files mirrors TrueDurationMs: decoder frames times 1000 over the
// output rate, so 441000 frames at 44100 Hz give 10000 ms. When the decoder cannot open the file,
// the reader's own duration is shown instead.
TESMIRA_CLI_COMMAND_HELP(info,
                         "Shows the format (its tag and name: PCM, IEEE float, A-law, mu-law, IMA ADPCM,\n"
                         "MS ADPCM, GSM 6.10, extensible with its sub-format, ...), the channel count, the\n"
                         "sample rate, the sample size, the data size and the duration of a WAV file (RF64\n"
                         "and BW64 too). The duration of a compressed file is the decoder's count of its\n"
                         "frames. A file that is not plain PCM or 32-bit float says what it plays as.\n"
                         "\n"
                         "arguments:\n"
                         "  FILE.wav            the WAV file to describe\n");

// The promise about OUT.wav holds because EnhanceWaveFile commits its temporary file as the last
// step. --agc selects NoiseReductionWithAgc, so gain control comes on top of the noise reduction
// and cannot be had alone.
TESMIRA_CLI_COMMAND_HELP(enhance,
                         "Writes a noise-reduced copy of a 16-bit PCM WAV file (8000 Hz to 128000 Hz, any\n"
                         "number of channels). OUT.wav takes its name only once it is complete.\n"
                         "\n"
                         "arguments:\n"
                         "  IN.wav              the WAV file to enhance\n"
                         "  OUT.wav             the enhanced copy\n"
                         "\n"
                         "options:\n"
                         "  --agc               add automatic gain control to the noise reduction\n");

// There is no options section because RunHarmonicCommand refuses any option word, --agc included.
// The sample rate is limited here too, since both commands go through the same IsActive check in
// EnhanceWaveFile.
TESMIRA_CLI_COMMAND_HELP(harmonic,
                         "Writes a copy of a 16-bit PCM WAV file without the narrow bands around every\n"
                         "multiple of 1000 Hz. OUT.wav takes its name only once it is complete.\n"
                         "\n"
                         "arguments:\n"
                         "  IN.wav              the WAV file to filter\n"
                         "  OUT.wav             the filtered copy\n");

// S has to be positive because CToolWindow takes a limit of 0 as no limit. The limit is compared
// with the elapsed time as each block arrives, so the file ends with the whole block that reaches
// S: if blocks lasted 0.5 s, S = 1.2 would give 1.5 s.
TESMIRA_CLI_COMMAND_HELP(
    record, "Records 16 kHz mono 16-bit sound from a capture device into a WAV file, until\n"
            "--seconds have passed or Ctrl-C (or SIGTERM) ends it; the file is finished either\n"
            "way.\n"
            "\n"
            "arguments:\n"
            "  OUT.wav             the WAV file to record into\n"
            "\n"
            "options:\n"
            "  --device NAME       the capture device, as 'tesmira devices' names it (required)\n"
            "  --seconds S         stop after S seconds (a positive number)\n"
            "  --nr                noise reduction\n"
            "  --agc               automatic gain control\n"
            "  --at-playback       leave --nr and --agc for playback: the file keeps the sound\n"
            "                      as it came in\n"
            "  --far-end[=SPEAKER] record the far end too: mix what the playback device SPEAKER\n"
            "                      plays (the other side of a call; without a name, the\n"
            "                      playback device named like --device) into the recording.\n"
            "                      Only through the sound server; refused where it cannot be.\n");

// The info command reports the same split between stored, decoded and converted files, so a change
// to what plays, or how, affects both help texts.
TESMIRA_CLI_COMMAND_HELP(
    play, "Plays a WAV or MP3 file on a playback device to its end, or until Ctrl-C (or\n"
          "SIGTERM). A WAV file in PCM or 32-bit float plays as it is; A-law, mu-law, ADPCM,\n"
          "GSM 6.10, 64-bit float and the other forms libsndfile reads are decoded to PCM\n"
          "first, and an MP3 file is decoded by the MP3 converter (lame), into a temporary\n"
          "file that is removed afterwards. A file nothing decodes is refused before any\n"
          "device is opened.\n"
          "\n"
          "arguments:\n"
          "  IN.wav|IN.mp3       the file to play\n"
          "\n"
          "options:\n"
          "  --device NAME       the playback device, as 'tesmira devices' names it (required)\n"
          "  --loop              start again at the end, until Ctrl-C\n"
          "  --nr                noise reduction while playing\n"
          "  --agc               automatic gain control while playing\n");

} // namespace tesmira::cli

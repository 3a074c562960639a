// The tesmira command-line tool: WAV file information, devices, enhancement of files.

#include "cli/ExitStatus.h"
#include "cli/PlayFolder.h"
#include "cli/ToolRunner.h"
#include "platform/files/PendingFolders.h"
#include "settings/CRegHelper.h"

#include <csignal>
#include <iostream>

int main(int argc, char** argv)
{
    // A file size limit must make writes fail (EFBIG, reported by the WAV writer) rather than end
    // the process with SIGXFSZ in the middle of a file.
    std::signal(SIGXFSZ, SIG_IGN);
    // The tool reads the window's settings but never writes them (record and play build the
    // configuration record, whose construction would otherwise write the file back).
    tesmira::settings::CRegHelper::SetReadOnlyStore(true);
    // What an earlier run that was killed (kill -9, a crash) left: its play folder of a converted
    // file, and the temporary of a file it was writing (an `enhance` OUT), wherever that was.
    tesmira::cli::RemoveStalePlayFolders(tesmira::cli::PlayFoldersParent());
    tesmira::platform::RemoveRecordedStalePendingFiles();
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const int status = tesmira::cli::RunTool(args, std::cout, std::cerr);
    std::cout.flush();
    return std::cout.good() ? status : tesmira::cli::kExitFailure;
}

/*
 * Runs a program in a forked child whose output goes to two temporary files, waits for it to end,
 * then reads the files back into the result. Child and parent share each file's offset through the
 * inherited descriptors, so the reading helper rewinds before its first read. A separate lookup
 * walks the PATH, so a caller can find out beforehand whether a program can be run.
 */
#include "RunProgram.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace tesmira::test
{

namespace
{
std::string ReadAllAndClose(std::FILE* file)
{
    std::string text;
    std::rewind(file);
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    std::fclose(file);
    return text;
}
} // namespace

ProgramResult RunProgram(const std::vector<std::string>& argv, unsigned timeoutSeconds)
{
    ProgramResult result;
    // Temporary files instead of pipes: no deadlock however much the program prints.
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    if (out == nullptr || err == nullptr)
        return result;
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    // execvp finds the end of the arguments by this null pointer.
    args.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0)
    {
        dup2(fileno(out), STDOUT_FILENO);
        dup2(fileno(err), STDERR_FILENO);
        const int devNull = open("/dev/null", O_RDONLY);
        dup2(devNull, STDIN_FILENO);
        // The alarm outlives exec; its default action ends the program.
        if (timeoutSeconds != 0)
            alarm(timeoutSeconds);
        execvp(args[0], args.data());
        // Reached when exec fails, which the caller then sees as exit status 127. _exit skips the
        // parent's exit handlers and leaves its copied stdio buffers unflushed.
        _exit(127);
    }
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
        result.exitStatus = WEXITSTATUS(status);
    result.timedOut = child > 0 && WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM;
    result.out = ReadAllAndClose(out);
    result.err = ReadAllAndClose(err);
    return result;
}

bool ProgramAvailable(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path != nullptr ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':'))
    {
        // Empty PATH entries are skipped, not read as the current folder.
        if (!folder.empty() && access((folder + "/" + name).c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

} // namespace tesmira::test

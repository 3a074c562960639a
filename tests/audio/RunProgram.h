#pragma once
// Runs another program (sox, soxi, the tesmira tool) without a shell and collects what it printed.

#include <string>
#include <vector>

namespace tesmira::test
{

struct ProgramResult
{
    int exitStatus = -1;   // -1 when the program could not start or ended by a signal
    bool timedOut = false; // ended by the time limit
    std::string out;
    std::string err;
};

// With `timeoutSeconds`, a program still running after that long is ended (SIGALRM): a test of a
// hang fails instead of waiting forever.
ProgramResult RunProgram(const std::vector<std::string>& argv, unsigned timeoutSeconds = 0);
// True when `name` is found on the PATH.
bool ProgramAvailable(const std::string& name);

} // namespace tesmira::test

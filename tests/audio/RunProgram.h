#pragma once
// Runs another program (sox, soxi, the tesmira tool) without a shell and collects what it printed.

#include <string>
#include <vector>

namespace tesmira::test
{

struct ProgramResult
{
    int exitStatus = -1; // -1 when the program could not start or ended by a signal
    std::string out;
    std::string err;
};

ProgramResult RunProgram(const std::vector<std::string>& argv);
// True when `name` is found on the PATH.
bool ProgramAvailable(const std::string& name);

} // namespace tesmira::test

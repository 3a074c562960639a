#pragma once
// The command line of `record` and `play`: one file name, --device NAME, and each command's own
// switches and valued options.

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace tesmira::cli
{

struct TransportOptions
{
    std::string file;
    std::string device;
    std::set<std::string> switches;            // e.g. "--nr"
    std::map<std::string, std::string> values; // e.g. "--seconds" -> "10"

    [[nodiscard]] bool Has(const std::string& name) const { return switches.count(name) != 0; }
};

// Reads `args` (NAME VALUE or NAME=VALUE for valued options; after "--" only file names). False with a
// message on `err` when an option is unknown, a value is missing, there is not exactly one file or no
// --device.
[[nodiscard]] bool ParseTransportOptions(const std::vector<std::string>& args,
                                         const std::set<std::string>& knownSwitches,
                                         const std::set<std::string>& knownValues, const std::string& command,
                                         TransportOptions& options, std::ostream& err);

} // namespace tesmira::cli

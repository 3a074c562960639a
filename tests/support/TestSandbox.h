#pragma once
// A private folder for one test, with HOME and the XDG folders pointed into it, so no test touches
// a real user's settings, recordings or sound-server sockets. Restores the environment on destruction.

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace tesmira::test
{

class TestSandbox
{
public:
    TestSandbox();
    ~TestSandbox();

    TestSandbox(const TestSandbox&) = delete;
    TestSandbox& operator=(const TestSandbox&) = delete;

    const std::filesystem::path& Root() const { return m_root; }
    std::filesystem::path ConfigHome() const { return m_root / "config"; }
    std::filesystem::path DataHome() const { return m_root / "data"; }

    // Sets an environment variable for the life of the sandbox.
    void SetEnv(const std::string& name, const std::string& value);

private:
    std::filesystem::path m_root;
    std::map<std::string, std::optional<std::string>> m_saved;
};

// Makes a fresh, empty temporary folder (removed by the caller or at the sandbox's end).
std::filesystem::path MakeTempFolder(const std::string& prefix);

} // namespace tesmira::test

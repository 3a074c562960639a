/*
 * Gives a test its own folder tree and points the environment at it, then undoes both. SetEnv
 * notes a variable's former value in m_saved before changing it, and the destructor replays those
 * notes and deletes the tree.
 */
#include "TestSandbox.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace tesmira::test
{

std::filesystem::path MakeTempFolder(const std::string& prefix)
{
    // mkdtemp overwrites the six X in place, so the string must be writable and holds the real
    // path afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder");
    return pattern;
}

TestSandbox::TestSandbox() : m_root(MakeTempFolder("tesmira-test-"))
{
    for (const char* sub : {"config", "data", "home", "runtime"})
        std::filesystem::create_directories(m_root / sub);
    std::filesystem::permissions(m_root / "runtime", std::filesystem::perms::owner_all);
    SetEnv("XDG_CONFIG_HOME", (m_root / "config").string());
    SetEnv("XDG_DATA_HOME", (m_root / "data").string());
    SetEnv("HOME", (m_root / "home").string());
    SetEnv("XDG_RUNTIME_DIR", (m_root / "runtime").string());
}

TestSandbox::~TestSandbox()
{
    for (const auto& [name, value] : m_saved)
    {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
}

void TestSandbox::SetEnv(const std::string& name, const std::string& value)
{
    // Only the first change records the old value: HOME set to A and later to B still goes back to
    // what it was before A.
    if (!m_saved.count(name))
    {
        const char* old = std::getenv(name.c_str());
        m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    setenv(name.c_str(), value.c_str(), 1);
}

} // namespace tesmira::test

#pragma once
// One open settings key for the length of one operation, with the semantics the configuration
// record relies on: Open finds an existing key and never creates it, Create creates it, strings of
// 4096 bytes or more are not read, numbers are 32-bit, the type of a stored value is not checked.
//
// A key "Software\<Organisation>\<Application>[\<Group>...]" of the current user is the INI file
// <config home>/<Organisation>/<Application>.conf (the file QSettings uses for that organisation and
// application), groups below it are INI groups. The file exists exactly when the key exists.
//
// A file with lines the INI reader cannot parse still opens, with every value that could be read.
// Writing rewrites the whole file from what was parsed, so before the first write over such a file
// Create keeps a byte copy beside it ("<file>.damaged", ".damaged.2", ... never replacing one) and says
// where on the diagnostic channel; when no copy can be kept, Create fails and the file stays as it is.

#include <cstdint>
#include <memory>
#include <string>

class QSettings;

namespace tesmira::settings
{

enum class RegRoot
{
    CurrentUser,
};

class CRegHelper
{
public:
    CRegHelper();
    CRegHelper(const std::string& subKey, RegRoot root);
    virtual ~CRegHelper();

    CRegHelper(const CRegHelper&) = delete;
    CRegHelper& operator=(const CRegHelper&) = delete;

    void SetRoot(RegRoot root);
    [[nodiscard]] bool Create(const std::string& subKey);
    [[nodiscard]] bool IsOpen() const;

    bool QueryDword(const std::string& name, std::uint32_t& value);
    [[nodiscard]] bool ReadDword(const std::string& name, std::uint32_t& value);
    bool QueryString(const std::string& name, std::string& value);
    void WriteDword(const std::string& name, std::uint32_t value);
    void WriteString(const std::string& name, const std::string& value);
    // Writes what was set to the file now; false when the file could not be written, with the errno
    // that says why (a folder or file that is read-only, a full disk). The key stays open.
    [[nodiscard]] bool Flush(int& error);
    // Why the last Create failed: the errno of the step that could not be done (0 when the store is
    // only read for this process, see SetReadOnlyStore, or when Create did not fail).
    int CreateError() const { return m_createError; }

    // For the whole process, the store is only read: Create fails without creating, copying or
    // changing anything, so Save writes nothing. The command-line tool uses the window's settings
    // this way; the window never sets it.
    static void SetReadOnlyStore(bool readOnly);

    // The INI file and group a sub-key stands for; empty file when the sub-key is not of the form above.
    static std::string FileForSubKey(const std::string& subKey, std::string* group = nullptr);

private:
    [[nodiscard]] bool OpenExisting(const std::string& subKey);
    [[nodiscard]] bool ReadNumber(const std::string& name, std::uint32_t& value);
    void Close();

    RegRoot m_root = RegRoot::CurrentUser;
    std::unique_ptr<QSettings> m_key;
    bool m_writeFailed = false;
    int m_createError = 0;
};

} // namespace tesmira::settings

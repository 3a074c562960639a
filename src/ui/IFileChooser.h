#pragma once
// The open and save file dialogs of the file commands, behind an interface so that tests can answer
// them without a display.

#include <optional>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace tesmira::ui
{

struct FileChoiceRequest
{
    enum class Kind
    {
        Open,
        Save,
    };
    Kind kind = Kind::Open;
    // The folder the dialog starts in.
    std::string firstFolder;
    // The file name offered at first (a full path for the save dialog; empty for the open dialog).
    std::string initialName;
    // (label, pattern) pairs in the order shown.
    std::vector<std::pair<std::string, std::string>> filters;
    // Appended when the user types a name without an extension.
    std::string defaultExtension;
};

class IFileChooser
{
public:
    virtual ~IFileChooser() = default;
    // Runs the dialog modally over `owner`; the chosen full path, or nothing when cancelled.
    virtual std::optional<std::string> Choose(const FileChoiceRequest& request, QWidget* owner) = 0;
};

} // namespace tesmira::ui

#pragma once
// Message boxes, raised from any thread. The window's side shows them on the window's thread;
// the command-line tool writes them to stderr; tests record and answer them.

#include <string>

namespace tesmira::platform
{

enum class PromptIcon
{
    None,
    Error,       // the stop sign
    Warning,     // the exclamation mark
    Information, // the "i"
    Question,
};

enum class PromptButtons
{
    Ok,
    OkCancel,
    YesNo,
    YesNoCancel,
};

enum class PromptResult
{
    Ok,
    Cancel,
    Yes,
    No,
};

struct PromptRequest
{
    std::string text;
    std::string caption;
    PromptIcon icon = PromptIcon::None;
    PromptButtons buttons = PromptButtons::Ok;
    // True when the main window owns the box; false for the engine's, the audio threads' and the
    // mixer search's boxes, which have no owner window.
    bool ownedByWindow = false;
    // What the Yes, No and Cancel buttons say where their own words would not fit the question
    // ("Save as ...", "Discard"); empty: their own words. The answer is still Yes, No or Cancel.
    std::string yesText{};
    std::string noText{};
    std::string cancelText{};
};

class IPrompt
{
public:
    virtual ~IPrompt() = default;
    // Shows the box modally and returns the button chosen. May be called on any thread.
    virtual PromptResult Show(const PromptRequest& request) = 0;
};

// The process-wide prompt, as message boxes are process-wide on the desktop. Never null: until one
// is installed, boxes go to stderr and are answered with the first button.
IPrompt& CurrentPrompt();
// Installs a prompt (nullptr restores the stderr prompt). Returns the previous one, or nullptr when
// the stderr prompt was active. The caller keeps ownership.
IPrompt* SetCurrentPrompt(IPrompt* prompt);

// Convenience for the common case of an OK box.
PromptResult ShowMessage(const std::string& text, const std::string& caption, PromptIcon icon,
                         PromptButtons buttons = PromptButtons::Ok, bool ownedByWindow = false);

} // namespace tesmira::platform

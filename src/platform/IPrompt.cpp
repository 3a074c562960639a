/*
 * Routes message boxes to the installed prompt, or to a shared stderr prompt while the atomic
 * pointer is null. The pointer owns nothing, so a prompt must outlive its installation and any
 * Show still running on it.
 */
#include "IPrompt.h"

#include "StderrPrompt.h"

#include <atomic>

namespace tesmira::platform
{
namespace
{
std::atomic<IPrompt*> g_prompt{nullptr};

IPrompt& FallbackPrompt()
{
    static StderrPrompt prompt;
    return prompt;
}
} // namespace

IPrompt& CurrentPrompt()
{
    IPrompt* prompt = g_prompt.load();
    return prompt != nullptr ? *prompt : FallbackPrompt();
}

IPrompt* SetCurrentPrompt(IPrompt* prompt)
{
    return g_prompt.exchange(prompt);
}

PromptResult ShowMessage(const std::string& text, const std::string& caption, PromptIcon icon,
                         PromptButtons buttons, bool ownedByWindow)
{
    return CurrentPrompt().Show(PromptRequest{text, caption, icon, buttons, ownedByWindow});
}

} // namespace tesmira::platform

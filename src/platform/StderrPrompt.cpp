/*
 * Prints a box to stderr and answers at once, without waiting for input.
 */
#include "StderrPrompt.h"

#include <cstdio>

namespace tesmira::platform
{

PromptResult StderrPrompt::Show(const PromptRequest& request)
{
    // A caption of one space counts as none, so the line starts with the text, without ": ".
    const std::string caption = request.caption == " " ? std::string() : request.caption;
    std::fprintf(stderr, "%s%s%s\n", caption.c_str(), caption.empty() ? "" : ": ", request.text.c_str());
    std::fflush(stderr);
    switch (request.buttons)
    {
    case PromptButtons::YesNo:
    case PromptButtons::YesNoCancel:
        return PromptResult::Yes;
    case PromptButtons::Ok:
    case PromptButtons::OkCancel:
        break;
    }
    return PromptResult::Ok;
}

} // namespace tesmira::platform

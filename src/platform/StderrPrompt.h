#pragma once

#include "IPrompt.h"

namespace tesmira::platform
{

// Writes "caption: text" to stderr and answers with the first button of the box (OK or Yes).
class StderrPrompt final : public IPrompt
{
public:
    PromptResult Show(const PromptRequest& request) override;
};

} // namespace tesmira::platform

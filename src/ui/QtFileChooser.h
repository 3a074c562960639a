#pragma once
// The file dialogs of the desktop (QFileDialog).

#include "IFileChooser.h"

namespace tesmira::ui
{

class QtFileChooser final : public IFileChooser
{
public:
    std::optional<std::string> Choose(const FileChoiceRequest& request, QWidget* owner) override;
};

} // namespace tesmira::ui

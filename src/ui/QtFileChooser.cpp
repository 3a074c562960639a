#include "QtFileChooser.h"

#include <QFileDialog>
#include <QStringList>

namespace tesmira::ui
{

std::optional<std::string> QtFileChooser::Choose(const FileChoiceRequest& request, QWidget* owner)
{
    QFileDialog dialog(owner);
    QStringList filters;
    for (const auto& [label, pattern] : request.filters)
    {
        // The label already names its pattern ("mp3 files (*.mp3)"); add it only when it does not.
        const QString text = QString::fromStdString(label);
        const QString wildcard = QString::fromStdString(pattern);
        filters << (text.contains(wildcard) ? text : text + QStringLiteral(" (") + wildcard + QLatin1Char(')'));
    }
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
    if (request.kind == FileChoiceRequest::Kind::Open)
    {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    else
    {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    }
    if (!request.firstFolder.empty())
        dialog.setDirectory(QString::fromStdString(request.firstFolder));
    if (!request.initialName.empty())
        dialog.selectFile(QString::fromStdString(request.initialName));

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst().toStdString();
}

} // namespace tesmira::ui

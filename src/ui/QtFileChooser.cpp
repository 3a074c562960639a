#include "QtFileChooser.h"

#include <QFileDialog>
#include <QStringList>

namespace tesmira::ui
{
namespace
{
// "*.mp3" -> "mp3"; empty for a pattern that names no single extension.
QString ExtensionOfPattern(const std::string& pattern)
{
    if (pattern.size() < 3 || pattern.compare(0, 2, "*.") != 0 ||
        pattern.find_first_of("*?[ ", 2) != std::string::npos)
        return {};
    return QString::fromStdString(pattern.substr(2));
}

// In the save dialog the type the user picks decides the extension of a name typed without one; it
// starts on the type of the default extension, so the offered name and the files of that type show.
void FollowTheChosenType(QFileDialog& dialog, const FileChoiceRequest& request, const QStringList& filters)
{
    const QString wanted = QString::fromStdString(request.defaultExtension);
    for (qsizetype i = 0; i < filters.size(); ++i)
    {
        if (ExtensionOfPattern(request.filters[static_cast<std::size_t>(i)].second) == wanted)
        {
            dialog.selectNameFilter(filters[i]);
            break;
        }
    }
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog, &request, filters](const QString& chosen)
                     {
                         const qsizetype index = filters.indexOf(chosen);
                         if (index < 0)
                             return;
                         const QString extension =
                             ExtensionOfPattern(request.filters[static_cast<std::size_t>(index)].second);
                         dialog.setDefaultSuffix(extension.isEmpty()
                                                     ? QString::fromStdString(request.defaultExtension)
                                                     : extension);
                     });
}
} // namespace

std::optional<std::string> QtFileChooser::Choose(const FileChoiceRequest& request, QWidget* owner)
{
    QFileDialog dialog(owner);
    QStringList filters;
    for (const auto& [label, pattern] : request.filters)
    {
        // The label already names its pattern ("mp3 files (*.mp3)"); add it only when it does not.
        const QString text = QString::fromStdString(label);
        const QString wildcard = QString::fromStdString(pattern);
        filters << (text.contains(wildcard) ? text
                                            : text + QStringLiteral(" (") + wildcard + QLatin1Char(')'));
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
        // Qt's own dialog: only there does the chosen type reach the name before the dialog asks
        // whether to replace an existing file, so the question is about the file that is written.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        FollowTheChosenType(dialog, request, filters);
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

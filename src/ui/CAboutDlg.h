#pragma once
// The About box: the program's name, its version read from the program file, the maker's notice.

#include <QDialog>
#include <QRect>
#include <QString>

class QLabel;

namespace tesmira::ui
{

class CAboutDlg : public QDialog
{
    Q_OBJECT
public:
    enum
    {
        IDD = 100,
        IDC_VERSION = 1048,
    };

    explicit CAboutDlg(QWidget* parent = nullptr);
    ~CAboutDlg() override;

    // Reads the version of the program's own file into m_strVersion and shows it.
    bool OnInitDialog(); // always true
    // Moves m_strVersion into control 1048 (toWindow) or back.
    void DoDataExchange(bool toWindow);

    QString m_strVersion;

private:
    // The program's name and the version after it read as one line.
    void LayOutNameAndVersion();

    QLabel* m_name = nullptr;
    QLabel* m_version = nullptr;
    QRect m_nameRect;
    QRect m_versionRect;
};

} // namespace tesmira::ui

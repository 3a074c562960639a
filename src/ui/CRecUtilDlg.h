#pragma once
// The main window.

#include "settings/CConfiguration.h"

#include <QDialog>

namespace tesmira::ui
{

class CRecUtilDlg : public QDialog
{
    Q_OBJECT
public:
    // `deviceSelection` is the application's device-selection flag (it enables the device lists of
    // the settings dialog); both pointers outlive the window.
    CRecUtilDlg(settings::CConfiguration* config, const bool* deviceSelection, QWidget* parent = nullptr);
    ~CRecUtilDlg() override;

private:
    settings::CConfiguration* m_pConfig;
    const bool* m_pDeviceSelection;
};

} // namespace tesmira::ui

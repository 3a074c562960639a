#include "CRecUtilDlg.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tesmira::ui
{

CRecUtilDlg::CRecUtilDlg(settings::CConfiguration* config, const bool* deviceSelection, QWidget* parent)
    : QDialog(parent), m_pConfig(config), m_pDeviceSelection(deviceSelection)
{
    m_pConfig->Load();
    setWindowTitle(QStringLiteral("Tesmira Recording Utility"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Tesmira Recording Utility"), this));
}

CRecUtilDlg::~CRecUtilDlg() = default;

} // namespace tesmira::ui

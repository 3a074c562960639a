#include "CAboutDlg.h"

#include "CAEVersionInfo.h"
#include "LabelRun.h"
#include "platform/AudioBackendDescription.h"
#include "settings/CDialogUnits.h"
#include "settings/DialogControls.h"
#include "settings/FontMatch.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>

namespace tesmira::ui
{
namespace
{
// The template: 243 × 82 dialog units in "MS Sans Serif" 8.
constexpr int kTemplateWidth = 243;
constexpr int kTemplateHeight = 82;

QLabel* AddLabel(QWidget* parent, const QString& text, const QRect& rect, Qt::Alignment alignment)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText); // ampersands are shown as they are
    label->setAlignment(alignment | Qt::AlignTop);
    label->setGeometry(rect);
    return label;
}
} // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Tesmira Recording Utility"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFont(settings::TemplateFont(QStringLiteral("MS Sans Serif"), 8));
    const settings::CDialogUnits units(font());
    setFixedSize(units.ToPixelsX(kTemplateWidth), units.ToPixelsY(kTemplateHeight));

    auto* icon = new QLabel(this);
    const QRect iconRect = units.ToPixels(11, 17, 21, 20);
    icon->setGeometry(iconRect);
    const int side = std::min(iconRect.width(), iconRect.height());
    icon->setPixmap(QIcon(QStringLiteral(":/res/icons/program_177.svg")).pixmap(side, side));

    m_nameRect = units.ToPixels(66, 10, 74, 8);
    m_versionRect = units.ToPixels(141, 10, 51, 8);
    m_name = AddLabel(this, QStringLiteral("Tesmira Recording Utility"), m_nameRect, Qt::AlignLeft);
    m_version = AddLabel(this, QStringLiteral("<version>"), m_versionRect, Qt::AlignLeft);
    settings::SetDlgCtrlId(m_version, IDC_VERSION);
    AddLabel(this, QStringLiteral("Copyright (C) 2026 Olvek. All rights reserved."),
             units.ToPixels(48, 25, 159, 8), Qt::AlignLeft);
    AddLabel(this, QStringLiteral("www.olvek.example"), units.ToPixels(61, 42, 112, 8), Qt::AlignHCenter);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    settings::SetDlgCtrlId(ok, 1);
    ok->setGeometry(units.ToPixels(92, 61, 50, 14));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    // Which sound server or backend the program uses, for a user wondering where the sound goes;
    // a tooltip keeps the box's layout as it is.
    const std::string audio = platform::ProcessAudioBackendDescription();
    if (!audio.empty())
        setToolTip(QStringLiteral("Audio: ") + QString::fromStdString(audio));

    OnInitDialog();
}

CAboutDlg::~CAboutDlg() = default;

bool CAboutDlg::OnInitDialog()
{
    CAEVersionInfo info;
    m_strVersion = QString::fromStdString(info.GetVersionText({}, false));
    DoDataExchange(true);
    return true;
}

void CAboutDlg::DoDataExchange(bool toWindow)
{
    if (toWindow)
    {
        m_version->setText(m_strVersion);
        LayOutNameAndVersion();
    }
    else
    {
        m_strVersion = m_version->text();
    }
}

void CAboutDlg::LayOutNameAndVersion()
{
    // Our fonts set the name a little wider than the template's font did; the version's text leaves
    // room for it, so the name is never cut.
    LayOutLabelRun({{m_name, m_nameRect}, {m_version, m_versionRect}});
}

} // namespace tesmira::ui

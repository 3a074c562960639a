#include "FontMatch.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace tesmira::settings
{
namespace
{
// Look-alikes by the Windows typeface the program was designed with, the ones whose character
// width and height (and so the dialog layouts built on them) come closest first. "MS Sans Serif"
// 8 has base units of 6 × 13 pixels, which the condensed cut of DejaVu Sans matches exactly.
// Arial's metric-compatible clones come first for the Helvetica-like faces. Tahoma's closest free
// relative is again the condensed DejaVu Sans (a descendant of the Verdana-like Bitstream Vera).
QStringList LookAlikes(const QString& family)
{
    const QString key = family.toLower();
    if (key == QLatin1String("ms sans serif") || key == QLatin1String("microsoft sans serif"))
        return {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("DejaVu Sans Condensed"),
                QStringLiteral("Liberation Sans"),      QStringLiteral("Arimo"),
                QStringLiteral("Nimbus Sans"),          QStringLiteral("DejaVu Sans")};
    if (key == QLatin1String("arial") || key == QLatin1String("helvetica"))
        return {QStringLiteral("Arial"),     QStringLiteral("Liberation Sans"),
                QStringLiteral("Arimo"),     QStringLiteral("Nimbus Sans"),
                QStringLiteral("Helvetica"), QStringLiteral("DejaVu Sans")};
    if (key == QLatin1String("tahoma") || key == QLatin1String("verdana"))
        return {QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans Condensed"),
                QStringLiteral("DejaVu Sans"), QStringLiteral("Nimbus Sans")};
    return {QStringLiteral("DejaVu Sans"), QStringLiteral("Nimbus Sans")};
}

bool Installed(const QStringList& families, const QString& family)
{
    for (const QString& installed : families)
    {
        // Foundry-qualified names ("Nimbus Sans [urw]") count as the family.
        if (installed.compare(family, Qt::CaseInsensitive) == 0 ||
            installed.startsWith(family + QLatin1String(" ["), Qt::CaseInsensitive))
            return true;
    }
    return false;
}
} // namespace

QString ClosestFamily(const QString& family)
{
    const QStringList families = QFontDatabase::families();
    if (Installed(families, family))
        return family;
    for (const QString& candidate : LookAlikes(family))
    {
        if (Installed(families, candidate))
            return candidate;
    }
    return QFontInfo(QFont(QStringLiteral("Sans Serif"))).family();
}

int LogicalDpi()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return 96;
    const int dpi = static_cast<int>(std::lround(screen->logicalDotsPerInchY()));
    return dpi > 0 ? dpi : 96;
}

QFont TemplateFont(const QString& family, int pointSize)
{
    QFont font(ClosestFamily(family));
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pointSize * LogicalDpi() / 72.0))));
    return font;
}

} // namespace tesmira::settings

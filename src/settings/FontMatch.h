#pragma once
// Fonts that our dialog templates and drawing name after Windows typefaces, matched to the closest
// typeface this machine has installed.

#include <QFont>
#include <QString>

namespace tesmira::settings
{

// The installed family closest to `family`: the family itself when installed, else the first
// installed family of a list of look-alikes (metric-compatible ones first), else the default sans.
QString ClosestFamily(const QString& family);

// The font a dialog template names: the closest family at `pointSize` points, sized in pixels as
// the dialog framework does (point size × logical dots per inch / 72, rounded), so layouts computed
// from it do not depend on the platform's point-to-pixel rounding.
QFont TemplateFont(const QString& family, int pointSize);

// The logical dots per inch of the primary screen; 96 without a screen.
int LogicalDpi();

} // namespace tesmira::settings

#pragma once
// The window's pictures by resource number: icons and button bitmaps drawn as SVG and rendered
// at the size and pixel density they are shown at, so they stay sharp on any screen.

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace tesmira::ui
{

// The resource path of a picture number (":/res/icons/..."); empty for an unknown number.
QString ArtPath(int resourceId);
// The icon of a number; a null icon for an unknown number.
QIcon LoadArtIcon(int resourceId);
// The picture rendered into `size` logical pixels at `devicePixelRatio`.
QPixmap RenderArt(int resourceId, QSize size, qreal devicePixelRatio);

} // namespace tesmira::ui

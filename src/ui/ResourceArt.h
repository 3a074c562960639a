#pragma once
// The window's pictures by resource number: icons and button bitmaps drawn as SVG and rendered
// at the size and pixel density they are shown at, so they stay sharp on any screen.
//
// A picture is drawn for the colour it stands on: its outlines keep their colour where that reads
// against the background (4.5:1 as a colour, so its smoothed edge keeps 3:1) and are made lighter
// on a dark palette, darker on a light one, just as far as it takes. Outlines inside the picture
// (class="inner", on the picture's own fill) keep theirs.

#include <QByteArray>
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace tesmira::ui
{

// The contrast every outline of a picture keeps against the colour it stands on.
inline constexpr double kArtOutlineContrast = 3.0;
// The contrast an outline's colour is given, beyond that: the smoothed edge of a thin line mixes
// it with what lies beside it.
inline constexpr double kArtOutlineTarget = 4.5;

// The resource path of a picture number (":/res/icons/..."); empty for an unknown number.
QString ArtPath(int resourceId);
// The SVG of a picture as drawn on `background` (see above); empty for an unknown number.
QByteArray ArtSource(int resourceId, const QColor& background);
// `svg` with every outline that does not read against `background` changed as above.
QByteArray AdaptArtToBackground(const QByteArray& svg, const QColor& background);
// The icon of a number as drawn on `background`; a null icon for an unknown number.
QIcon LoadArtIcon(int resourceId, const QColor& background);
// The icon as drawn (the desktop's own surroundings are not known: a light one is assumed).
QIcon LoadArtIcon(int resourceId);
// The picture rendered into `size` logical pixels at `devicePixelRatio`, for `background`.
QPixmap RenderArt(int resourceId, QSize size, qreal devicePixelRatio, const QColor& background);
// The picture as drawn.
QPixmap RenderArt(int resourceId, QSize size, qreal devicePixelRatio);

} // namespace tesmira::ui

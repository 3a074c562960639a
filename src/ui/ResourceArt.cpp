/*
 * Maps picture numbers to SVG files in the compiled-in resources and renders them into pixmaps and
 * icons. LoadArtIcon() builds an icon from several RenderArt() calls, and RenderArt() finds its
 * file through ArtPath(). Rendering first makes sure the resources are registered, while ArtPath()
 * merely builds a name and needs no registration.
 */
#include "ResourceArt.h"

#include "ResourceIds.h"

#include <QPainter>
#include <QSvgRenderer>

// Resources compiled into a static library must be registered by hand.
static void InitTesmiraResources()
{
    // Q_INIT_RESOURCE declares a function in the scope around it, so it must be used outside any
    // namespace; that is why this helper is global.
    Q_INIT_RESOURCE(tesmira);
}

namespace tesmira::ui
{
namespace
{
void EnsureResources()
{
    // The initializer of a local static runs on the first call only, so later calls cost next to
    // nothing.
    static const bool once = [] {
        InitTesmiraResources();
        return true;
    }();
    (void)once;
}
} // namespace

QString ArtPath(int resourceId)
{
    const char* file = nullptr;
    switch (resourceId)
    {
    case IDI_PROGRAM: file = "program_177"; break;
    case IDI_OPEN: file = "folder_178"; break;
    case IDI_SAVE: file = "disk_180"; break;
    case IDI_MICROPHONE: file = "microphone_195"; break;
    case IDI_SPEAKER: file = "speaker_197"; break;
    case IDB_PLAY: file = "play_181"; break;
    case IDB_STOP: file = "stop_182"; break;
    case IDB_PLAY_GREY: file = "play_grey_183"; break;
    case IDB_STOP_GREY: file = "stop_grey_184"; break;
    case IDB_RECORD_GREY: file = "record_grey_185"; break;
    case IDB_RECORD: file = "record_186"; break;
    case IDB_PAUSE: file = "pause_187"; break;
    case IDB_PAUSE_GREY: file = "pause_grey_188"; break;
    case IDB_PAUSE_RED: file = "pause_red_189"; break;
    default: return {};
    }
    return QStringLiteral(":/res/icons/") + QLatin1String(file) + QStringLiteral(".svg");
}

QPixmap RenderArt(int resourceId, QSize size, qreal devicePixelRatio)
{
    EnsureResources();
    QSvgRenderer renderer(ArtPath(resourceId));
    if (!renderer.isValid() || size.isEmpty())
        return {};
    // The pixmap is sized in device pixels: 24x24 logical pixels at a ratio of 2.0 give 48x48.
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixmap is changed again and returned.
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
    }
    // Set after painting, so the drawing above fills the full device-pixel area.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QIcon LoadArtIcon(int resourceId)
{
    EnsureResources();
    if (ArtPath(resourceId).isEmpty())
        return {};
    // Pre-rendered at the sizes the desktop asks for (16, 32 and 48 pixels, and double density).
    QIcon icon;
    for (int side : {16, 24, 32, 48, 64, 96})
        icon.addPixmap(RenderArt(resourceId, QSize(side, side), 1.0));
    return icon;
}

} // namespace tesmira::ui

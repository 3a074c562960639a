/*
 * Turns a picture number into SVG text, a pixmap or an icon. ArtPath maps the number to a resource
 * path, ReadArt loads its bytes, AdaptArtToBackground recolours outlines for the background, and
 * RenderArt paints the result through QSvgRenderer. Overloads without a background use the light
 * colour from DrawnFor. An unknown number or unreadable file travels through these steps as an
 * empty array and ends as a null pixmap.
 */
#include "ResourceArt.h"

#include "ResourceIds.h"
#include "settings/ColourContrast.h"

#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

// Resources compiled into a static library must be registered by hand.
static void InitTesmiraResources()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, so this function stays at global scope.
    Q_INIT_RESOURCE(tesmira);
}

namespace tesmira::ui
{
namespace
{
void EnsureResources()
{
    // The initialiser of a function-local static runs once, even when several threads arrive
    // together; later calls cost only a check.
    static const bool once = []
    {
        InitTesmiraResources();
        return true;
    }();
    (void)once;
}

QByteArray ReadArt(int resourceId)
{
    EnsureResources();
    const QString path = ArtPath(resourceId);
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The colour the pictures were drawn for: a light window.
QColor DrawnFor()
{
    return QColor(0xef, 0xef, 0xef);
}
} // namespace

// Each file name ends in its picture's number, so 181 gives ":/res/icons/play_181.svg". A new
// picture needs a case here as well as its file.
QString ArtPath(int resourceId)
{
    const char* file = nullptr;
    switch (resourceId)
    {
    case IDI_PROGRAM:
        file = "program_177";
        break;
    case IDI_OPEN:
        file = "folder_178";
        break;
    case IDI_SAVE:
        file = "disk_180";
        break;
    case IDI_MICROPHONE:
        file = "microphone_195";
        break;
    case IDI_SPEAKER:
        file = "speaker_197";
        break;
    case IDB_PLAY:
        file = "play_181";
        break;
    case IDB_STOP:
        file = "stop_182";
        break;
    case IDB_PLAY_GREY:
        file = "play_grey_183";
        break;
    case IDB_STOP_GREY:
        file = "stop_grey_184";
        break;
    case IDB_RECORD_GREY:
        file = "record_grey_185";
        break;
    case IDB_RECORD:
        file = "record_186";
        break;
    case IDB_PAUSE:
        file = "pause_187";
        break;
    case IDB_PAUSE_GREY:
        file = "pause_grey_188";
        break;
    case IDB_PAUSE_RED:
        file = "pause_red_189";
        break;
    default:
        return {};
    }
    return QStringLiteral(":/res/icons/") + QLatin1String(file) + QStringLiteral(".svg");
}

QByteArray AdaptArtToBackground(const QByteArray& svg, const QColor& background)
{
    // Matches only tags with whitespace after the name, so closing tags and bare ones such as <g>
    // are copied through unchanged.
    static const QRegularExpression element(QStringLiteral("<[a-zA-Z]+\\s[^>]*>"));
    // Only a double-quoted six-digit colour matches; "none", named and short colours stay as they
    // are.
    static const QRegularExpression stroke(QStringLiteral("stroke=\"(#[0-9a-fA-F]{6})\""));
    const QString text = QString::fromUtf8(svg);
    QString result;
    result.reserve(text.size());
    qsizetype done = 0;
    for (auto tags = element.globalMatch(text); tags.hasNext();)
    {
        const QRegularExpressionMatch tag = tags.next();
        // Copies what lies between the previous tag and this one. In <g><path
        // stroke="#000000"/></g> the first gap is <g>, and the closing </g> is left for the copy
        // after the loop.
        result += QStringView(text).mid(done, tag.capturedStart() - done);
        QString element = tag.captured();
        if (!element.contains(QLatin1String("class=\"inner\"")))
        {
            const QRegularExpressionMatch colour = stroke.match(element);
            if (colour.hasMatch())
            {
                const QColor readable =
                    settings::ReadableAgainst(QColor(colour.captured(1)), background, kArtOutlineTarget);
                // The offsets count from the start of this tag, not of the whole text, and hold
                // because the tag is unchanged since the match.
                element.replace(colour.capturedStart(1), colour.capturedLength(1), readable.name());
            }
        }
        result += element;
        done = tag.capturedEnd();
    }
    result += QStringView(text).mid(done);
    return result.toUtf8();
}

QByteArray ArtSource(int resourceId, const QColor& background)
{
    const QByteArray svg = ReadArt(resourceId);
    return svg.isEmpty() ? svg : AdaptArtToBackground(svg, background);
}

QPixmap RenderArt(int resourceId, QSize size, qreal devicePixelRatio, const QColor& background)
{
    QSvgRenderer renderer(ArtSource(resourceId, background));
    // Empty SVG data leaves the renderer invalid, so unknown numbers end here.
    if (!renderer.isValid() || size.isEmpty())
        return {};
    QPixmap pixmap(size * devicePixelRatio);
    // A new pixmap's contents are undefined until filled.
    pixmap.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is touched again.
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
    }
    // Set after painting, so the drawing covers physical pixels: 16x16 at ratio 2 is painted as
    // 32x32, then shown as 16 logical pixels.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QPixmap RenderArt(int resourceId, QSize size, qreal devicePixelRatio)
{
    return RenderArt(resourceId, size, devicePixelRatio, DrawnFor());
}

QIcon LoadArtIcon(int resourceId, const QColor& background)
{
    if (ArtPath(resourceId).isEmpty())
        return {};
    // Pre-rendered at the sizes the desktop asks for (16, 32 and 48 pixels, and double density).
    QIcon icon;
    for (int side : {16, 24, 32, 48, 64, 96})
        icon.addPixmap(RenderArt(resourceId, QSize(side, side), 1.0, background));
    return icon;
}

QIcon LoadArtIcon(int resourceId)
{
    return LoadArtIcon(resourceId, DrawnFor());
}

} // namespace tesmira::ui

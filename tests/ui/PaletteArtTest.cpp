// The program's own pictures on any palette: every outline that borders the background reads against
// it (3:1 at least) on light, dark and high-contrast windows and button faces, the pictures as drawn
// are left alone where they read already, and the window draws them again when the palette turns.

#include "UiTestSupport.h"

#include "TestSandbox.h"
#include "platform/RecordingPrompt.h"
#include "settings/CConfiguration.h"
#include "settings/ColourContrast.h"
#include "ui/CRecUtilDlg.h"
#include "ui/ResourceArt.h"
#include "ui/ResourceIds.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tesmira::ui
{
namespace
{
using settings::ContrastRatio;

const std::vector<int> kPictures{IDI_OPEN,  IDI_SAVE,       IDI_MICROPHONE, IDI_SPEAKER,     IDB_PLAY,
                                 IDB_STOP,  IDB_PLAY_GREY,  IDB_STOP_GREY,  IDB_RECORD_GREY, IDB_RECORD,
                                 IDB_PAUSE, IDB_PAUSE_GREY, IDB_PAUSE_RED};

// Window and button colours of the palettes a desktop offers: light, dark, high contrast both ways.
const std::vector<QColor> kBackgrounds{
    QColor(0xef, 0xef, 0xef), QColor(0x35, 0x35, 0x35), QColor(0x2a, 0x2a, 0x2a), QColor(Qt::black),
    QColor(Qt::white),        QColor(0x00, 0x00, 0x80), QColor(0x1e, 0x1e, 0x1e), QColor(0x80, 0x80, 0x80)};

// The outline colours of the elements that border the background (not class="inner").
std::vector<QColor> OutlineColours(const QByteArray& svg)
{
    static const QRegularExpression element(QStringLiteral("<[a-zA-Z]+\\s[^>]*>"));
    static const QRegularExpression stroke(QStringLiteral("stroke=\"(#[0-9a-fA-F]{6})\""));
    std::vector<QColor> colours;
    for (auto tags = element.globalMatch(QString::fromUtf8(svg)); tags.hasNext();)
    {
        const QString tag = tags.next().captured();
        const QRegularExpressionMatch colour = stroke.match(tag);
        if (colour.hasMatch() && !tag.contains(QLatin1String("class=\"inner\"")))
            colours.emplace_back(colour.captured(1));
    }
    return colours;
}

// Of a picture drawn on `background`: the share of its silhouette's edge pixels (the first and last
// opaque pixel of each row and column) that read against the background.
double ReadableEdgeShare(const QImage& picture, const QColor& background)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    int edges = 0;
    int readable = 0;
    auto take = [&](int x, int y)
    {
        const QColor pixel = QColor::fromRgba(image.pixel(x, y));
        ++edges;
        readable += ContrastRatio(pixel, background) >= kArtOutlineContrast ? 1 : 0;
    };
    auto opaque = [&](int x, int y) { return qAlpha(image.pixel(x, y)) >= 230; };
    for (int y = 0; y < image.height(); ++y)
    {
        int first = -1;
        int last = -1;
        for (int x = 0; x < image.width(); ++x)
            if (opaque(x, y))
                last = (first < 0 ? (first = x) : x);
        if (first >= 0)
        {
            take(first, y);
            take(last, y);
        }
    }
    for (int x = 0; x < image.width(); ++x)
    {
        int first = -1;
        int last = -1;
        for (int y = 0; y < image.height(); ++y)
            if (opaque(x, y))
                last = (first < 0 ? (first = y) : y);
        if (first >= 0)
        {
            take(x, first);
            take(x, last);
        }
    }
    return edges > 0 ? double(readable) / edges : 0.0;
}

TEST(PaletteArt, EveryOutlineReadsAgainstEveryBackground)
{
    test::EnsureApplication();
    for (const int picture : kPictures)
    {
        for (const QColor& background : kBackgrounds)
        {
            const std::vector<QColor> outlines = OutlineColours(ArtSource(picture, background));
            ASSERT_FALSE(outlines.empty()) << picture;
            for (const QColor& outline : outlines)
                EXPECT_GE(ContrastRatio(outline, background), kArtOutlineTarget)
                    << picture << " outline " << outline.name().toStdString() << " on "
                    << background.name().toStdString();
            const QPixmap drawn = RenderArt(picture, QSize(48, 48), 1.0, background);
            EXPECT_GE(ReadableEdgeShare(drawn.toImage(), background), 0.9)
                << picture << " on " << background.name().toStdString();
        }
    }
}

TEST(PaletteArt, OutlinesThatReadAlreadyKeepTheirColour)
{
    test::EnsureApplication();
    for (const int picture : kPictures)
    {
        QFile file(ArtPath(picture));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << picture;
        const QByteArray asDrawn = file.readAll();
        // An outline changes only where it does not read, and then only in lightness.
        const std::vector<QColor> before = OutlineColours(asDrawn);
        const std::vector<QColor> onLight = OutlineColours(ArtSource(picture, QColor(0xef, 0xef, 0xef)));
        ASSERT_EQ(before.size(), onLight.size()) << picture;
        for (std::size_t i = 0; i < before.size(); ++i)
        {
            if (ContrastRatio(before[i], QColor(0xef, 0xef, 0xef)) >= kArtOutlineTarget)
                EXPECT_EQ(before[i], onLight[i]) << picture;
            else
                EXPECT_LT(onLight[i].lightness(), before[i].lightness())
                    << picture << ": darker on a light window";
        }
    }
    // An outline inside the picture keeps its colour on any background.
    const QByteArray dark = ArtSource(IDI_MICROPHONE, QColor(0x35, 0x35, 0x35));
    EXPECT_TRUE(dark.contains("class=\"inner\" d=\"M12 8 h8 M12 11 h8 M12 14 h8\" stroke=\"#3a4352\""));
}

// As the user meets it: the desktop turns dark while the window is open.
TEST(PaletteArt, TheWindowDrawsItsPicturesForADarkPalette)
{
    test::EnsureApplication();
    test::TestSandbox sandbox;
    platform::RecordingPrompt prompt;
    platform::IPrompt* previous = platform::SetCurrentPrompt(&prompt);
    settings::CConfiguration config;
    bool deviceSelection = true;
    test::FakeView view;
    auto window = std::make_unique<CRecUtilDlg>(&config, &deviceSelection, nullptr);
    window->SetWaveView(&view);
    window->OnInitDialog();

    QPalette dark = window->palette();
    const QColor windowColour(0x35, 0x35, 0x35);
    dark.setColor(QPalette::Window, windowColour);
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Button, windowColour);
    dark.setColor(QPalette::ButtonText, Qt::white);
    window->setPalette(dark);

    for (const char* name : {"Microphone", "Speaker"})
    {
        QLabel* picture = nullptr;
        for (QLabel* label : window->findChildren<QLabel*>())
            if (label->accessibleName() == QLatin1String(name))
                picture = label;
        ASSERT_NE(picture, nullptr) << name;
        EXPECT_GE(ReadableEdgeShare(picture->pixmap().toImage(), windowColour), 0.9) << name;
    }
    platform::SetCurrentPrompt(previous);
}

} // namespace
} // namespace tesmira::ui

// The time edit's text drawn without the edit: after learning an edit's look, every text must come
// out exactly as the edit draws it itself, whatever the edit's font, size and state.

#include "UiTestSupport.h"

#include "ui/CEditTextPainter.h"

#include <QFont>
#include <QImage>
#include <QLineEdit>
#include <QStyle>
#include <QWidget>

#include <gtest/gtest.h>

namespace tesmira::ui
{
namespace
{

// The edit's rectangle without its style frame: with a frame of 2, a 72 x 22 edit gives 68 x 18
// starting at (2, 2).
QRect InsideOf(const QLineEdit& edit)
{
    const int frame = edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &edit);
    return edit.rect().adjusted(frame, frame, -frame, -frame);
}

// The reference picture. It leaves `text` set in the edit, and render() puts the region's top left
// corner at the image's origin, so the picture has the inside's size and no frame. A new QImage is
// uninitialised; drawing the window background fills the pixels the edit leaves alone.
QImage DrawnByTheEdit(QLineEdit& edit, const QString& text)
{
    edit.setText(text);
    const QRect inside = InsideOf(edit);
    QImage image(inside.size(), QImage::Format_RGB32);
    edit.render(&image, QPoint(0, 0), QRegion(inside), QWidget::DrawWindowBackground);
    return image;
}

TEST(EditTextPainter, DrawsEveryTimeTextAsTheEditDoes)
{
    test::EnsureApplication();
    struct Look
    {
        const char* name;
        QSize size;
        // 0 keeps the font's default size.
        int pointSize;
        bool bold;
        bool enabled;
    };
    const Look looks[] = {
        {"the main window's edit", {72, 22}, 0, false, true},
        {"taller and wider", {120, 30}, 0, false, true},
        {"a larger bold font", {110, 28}, 13, true, true},
        {"disabled", {72, 22}, 0, false, false},
    };
    for (const Look& look : looks)
    {
        SCOPED_TRACE(look.name);
        QWidget window;
        auto* edit = new QLineEdit(&window);
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QFont font = edit->font();
        font.setStyleStrategy(QFont::PreferNoShaping);
        if (look.pointSize > 0)
            font.setPointSize(look.pointSize);
        font.setBold(look.bold);
        edit->setFont(font);
        edit->resize(look.size);
        edit->setEnabled(look.enabled);
        // A new painter for each look, so nothing learned from the one before can help it. Font,
        // size and enabled state are all set before Learn, which runs once for all the texts
        // below.
        CEditTextPainter painter;
        ASSERT_TRUE(painter.Learn(*edit, InsideOf(*edit)));
        // The step of 997 ends in 7, so the last digit runs through all ten values: 0:00.00,
        // 0:09.97, 0:19.94 and so on up to 33:14.00. The remainder stays below 6000, so the
        // seconds print as 59.99 at most and never as 60.00.
        for (int centiseconds = 0; centiseconds < 200000; centiseconds += 997)
        {
            const QString text = QString::asprintf("%i:%05.2f", centiseconds / 6000, (centiseconds % 6000) / 100.0);
            ASSERT_TRUE(painter.Draw(text)) << text.toStdString();
            ASSERT_EQ(painter.Picture(), DrawnByTheEdit(*edit, text)) << text.toStdString();
        }
        ASSERT_TRUE(painter.Draw(QString()));
        const QImage empty = painter.Picture();
        EXPECT_EQ(empty, DrawnByTheEdit(*edit, QString()));
        ASSERT_TRUE(painter.Draw(QStringLiteral("0:00.00")));
        // Guards the comparisons above: two blank pictures would be equal as well.
        EXPECT_NE(painter.Picture(), empty) << "a text shows";
    }
}

TEST(EditTextPainter, LeavesToTheEditWhatItCannotMatch)
{
    test::EnsureApplication();
    QWidget window;
    auto* edit = new QLineEdit(&window);
    edit->resize(72, 22);
    CEditTextPainter painter;
    // Left-aligned: the painter knows only the right-aligned edit.
    EXPECT_FALSE(painter.Learn(*edit, InsideOf(*edit)));
    // After a refused Learn, Draw must refuse too, even for a text that would fit.
    EXPECT_FALSE(painter.Draw(QStringLiteral("0:00.00")));
    // The same painter is used again: an earlier refusal must not keep it from learning an edit it
    // can match.
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ASSERT_TRUE(painter.Learn(*edit, InsideOf(*edit)));
    // A text wider than the edit, which the edit scrolls.
    EXPECT_FALSE(painter.Draw(QStringLiteral("123456789:00.00")));
    // A style sheet may draw anything.
    edit->setStyleSheet(QStringLiteral("QLineEdit { background: yellow; }"));
    // Having learned this very edit before does not count; the new look must be refused.
    EXPECT_FALSE(painter.Learn(*edit, InsideOf(*edit)));
}

} // namespace
} // namespace tesmira::ui

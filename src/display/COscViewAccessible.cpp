/*
 * Answers assistive technology's queries about the waveform view from the status the view holds at
 * that moment. Qt passes an object to the installed factory, which wraps a COSCView in an
 * interface that reads Status() on each query and so keeps no copy to go stale.
 */
#include "COscViewAccessible.h"

#include "COSCView.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace tesmira::display
{
namespace
{

class COscViewAccessible : public QAccessibleWidget
{
public:
    explicit COscViewAccessible(COSCView* view) : QAccessibleWidget(view, QAccessible::Graphic) {}

    QString text(QAccessible::Text kind) const override
    {
        // The cast holds because the constructor accepts only a COSCView.
        const auto* view = static_cast<const COSCView*>(widget());
        switch (kind)
        {
        case QAccessible::Name:
            return ViewAccessibleName(view->Status());
        case QAccessible::Value:
            return view->Status();
        case QAccessible::Description:
            return QStringLiteral(
                "The sound being recorded or played, and the state of recording and playback");
        default:
            return QAccessibleWidget::text(kind);
        }
    }
};

QAccessibleInterface* ViewFactory(const QString& /*className*/, QObject* object)
{
    if (auto* view = qobject_cast<COSCView*>(object))
        return new COscViewAccessible(view);
    // Null leaves objects of other classes to Qt's remaining factories.
    return nullptr;
}

} // namespace

void InstallViewAccessibility()
{
    // The static's initialiser runs once, so repeated calls register one factory.
    static const bool installed = []
    {
        QAccessible::installFactory(ViewFactory);
        return true;
    }();
    (void)installed;
}

QString ViewAccessibleName(const QString& status)
{
    return status.isEmpty() ? QStringLiteral("Waveform") : QStringLiteral("Waveform: ") + status;
}

// Call after the status has changed: a listener answering the event reads the name through text().
void AnnounceViewStatus(QWidget* view)
{
    if (!QAccessible::isActive())
        return;
    // The name carries the status (AT-SPI passes on a value only for a value interface, a number).
    QAccessibleEvent name(view, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&name);
}

} // namespace tesmira::display

/*
 * Gives Qt's accessibility its own interfaces for sliders and for a line edit that has a reading.
 * The factory picks the interface by the widget's type, and the interface looks up the reading
 * among the widget's direct children at each question, so it holds no copy of its own. For the
 * edit, a text change passes a rate limit before Announce stores the text and sends an event; the
 * interface then answers with that stored text, not with what the edit shows at the moment.
 */
#include "AccessibleControls.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLineEdit>
#include <QSlider>

#include <cmath>

namespace tesmira::ui
{
namespace
{

class CSliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit CSliderAccessible(QSlider* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast must name the value interface: it is the second base, so its address differs
        // from that of the object's first base, and the caller gets only a void pointer.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
        {
            const SliderReading* reading = SliderReading::Of(widget());
            return reading != nullptr ? reading->Text(Slider()->value()) : QString::number(Slider()->value());
        }
        return QAccessibleWidget::text(kind);
    }

    QVariant currentValue() const override { return Slider()->value() * Unit(); }
    QVariant maximumValue() const override { return Slider()->maximum() * Unit(); }
    QVariant minimumValue() const override { return Slider()->minimum() * Unit(); }
    QVariant minimumStepSize() const override { return Slider()->singleStep() * Unit(); }
    void setCurrentValue(const QVariant& value) override
    {
        // The inverse of currentValue: with a unit of 0.5, a value of 3.2 gives 6.4 and so
        // position 6. A unit of zero or less can't be divided by, so the request is dropped.
        const double unit = Unit();
        if (unit <= 0)
            return;
        const int position = std::clamp(static_cast<int>(std::lround(value.toDouble() / unit)),
                                        Slider()->minimum(), Slider()->maximum());
        // Going through the reading lets its move callback run, as for a move by the user; a bare
        // setValue is left for sliders without one.
        if (SliderReading* reading = SliderReading::Of(widget()))
            reading->Move(position);
        else
            Slider()->setValue(position);
    }

private:
    QSlider* Slider() const { return static_cast<QSlider*>(widget()); }
    double Unit() const
    {
        const SliderReading* reading = SliderReading::Of(widget());
        return reading != nullptr ? reading->Unit() : 1.0;
    }
};

// The time edit as assistive technology meets it: an edit named by the window, whose value is the
// reading (see the header) and which offers no text interface, so its text events go no further.
class CTimeEditAccessible : public QAccessibleWidget
{
public:
    explicit CTimeEditAccessible(QLineEdit* edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

    QString text(QAccessible::Text kind) const override
    {
        // Description answers like Value because Announce reports a new time as a changed
        // description.
        if (kind == QAccessible::Value || kind == QAccessible::Description)
        {
            const TimeTextReading* reading = TimeTextReading::Of(widget());
            return reading != nullptr ? reading->Text() : static_cast<QLineEdit*>(widget())->text();
        }
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = !static_cast<QLineEdit*>(widget())->isReadOnly();
        return state;
    }
};

// A null result leaves the object to Qt's other factories. A line edit without a TimeTextReading
// takes that way too, so ordinary edits keep their usual interface.
QAccessibleInterface* WindowControlsFactory(const QString& /*className*/, QObject* object)
{
    if (auto* slider = qobject_cast<QSlider*>(object))
        return new CSliderAccessible(slider);
    if (auto* edit = qobject_cast<QLineEdit*>(object);
        edit != nullptr && TimeTextReading::Of(edit) != nullptr)
        return new CTimeEditAccessible(edit);
    return nullptr;
}

} // namespace

void InstallWindowAccessibility()
{
    // The static's initialiser runs once, so repeated calls don't register the factory again.
    static const bool installed = []
    {
        QAccessible::installFactory(WindowControlsFactory);
        return true;
    }();
    (void)installed;
}

// The slider is the QObject parent: it deletes the reading, and Of finds the reading through it.
SliderReading::SliderReading(QSlider* slider, std::function<double()> unit, std::function<QString(int)> text,
                             std::function<void(int)> move)
    : QObject(slider), m_pSlider(slider), m_unit(std::move(unit)), m_text(std::move(text)),
      m_move(std::move(move))
{
    setObjectName(QStringLiteral("SliderReading"));
}

SliderReading* SliderReading::Of(const QObject* slider)
{
    return slider != nullptr ? slider->findChild<SliderReading*>(QString(), Qt::FindDirectChildrenOnly)
                             : nullptr;
}

double SliderReading::Unit() const
{
    return m_unit ? m_unit() : 1.0;
}

void SliderReading::Move(int position)
{
    if (m_move)
        m_move(position);
    else
        m_pSlider->setValue(position);
}

// Starting from the edit's present text means that text is not announced as a change.
TimeTextReading::TimeTextReading(QLineEdit* edit, int interval)
    : QObject(edit), m_pEdit(edit), m_text(edit->text()), m_nInterval(interval)
{
    m_pending.setSingleShot(true);
    connect(&m_pending, &QTimer::timeout, this, &TimeTextReading::Announce);
    connect(edit, &QLineEdit::textChanged, this, &TimeTextReading::OnTextChanged);
    // With assistive technology on from the start, the edit got the usual interface as it was made,
    // before it had a reading; the next question gets the reading's (nobody outside knew the old one).
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(edit);
    // Qt caches the interface per object, so the old one must be deleted for the factory to be
    // asked again. If it is already the reading's own, it stays.
    if (made != nullptr && dynamic_cast<CTimeEditAccessible*>(made) == nullptr)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

TimeTextReading* TimeTextReading::Of(const QObject* edit)
{
    return edit != nullptr ? edit->findChild<TimeTextReading*>(QString(), Qt::FindDirectChildrenOnly)
                           : nullptr;
}

void TimeTextReading::OnTextChanged()
{
    if (m_pending.isActive())
        return; // the text that stands when it fires is said then
    // Before the first announcement the clock is not valid; a full interval counts as passed, so
    // the first change is said at once. Later, with an interval of 1000 and 300 ms gone, the timer
    // waits the other 700.
    const qint64 since = m_sinceLast.isValid() ? m_sinceLast.elapsed() : m_nInterval;
    if (since >= m_nInterval)
        Announce();
    else
        m_pending.start(static_cast<int>(m_nInterval - since));
}

void TimeTextReading::Announce()
{
    const QString text = m_pEdit->text();
    // A text that changed and went back while the timer ran is no news; the clock is left alone
    // too, so it doesn't delay the next real change.
    if (text == m_text)
        return;
    // Stored before the event goes out, because a listener may ask for the text while handling it
    // and is answered from m_text.
    m_text = text;
    m_sinceLast.start();
    ++m_nChanges;
    // AT-SPI carries the value of an edit without a text interface as its description.
    QAccessibleEvent description(m_pEdit, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&description);
}

} // namespace tesmira::ui

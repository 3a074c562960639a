#pragma once
// What the main window's sliders and its elapsed time say to assistive technology (screen readers
// reach them through Qt's accessibility, AT-SPI on Linux).
//
// A slider speaks in the unit a person thinks in: the position as a time, the levels in per cent,
// the display time in seconds; its value is that number, and its text the words ("1:02.50",
// "75 %", "9 Seconds"). A slider without a reading speaks its plain position.
//
// The elapsed time changes with every block, sixteen times a second: said that often it would drown
// everything else a screen reader has to say. Its accessible value (the description, which AT-SPI
// carries) follows the text at most once a second, and always ends on the text that stands; the
// edit's per-character text events are not passed on (its accessible has no text interface).
//
// InstallWindowAccessibility() registers the interfaces with Qt once; call it before the controls
// are made.

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QLineEdit;
class QSlider;

namespace tesmira::ui
{

void InstallWindowAccessibility();

// The reading of one slider, kept as a child of the slider.
class SliderReading : public QObject
{
    Q_OBJECT
public:
    // `unit`: the unit's size in slider steps' terms (value = position × unit); `text`: the words for
    // a position; `move`: moves the slider as the user does (the window hears of it); may be empty.
    SliderReading(QSlider* slider, std::function<double()> unit, std::function<QString(int position)> text,
                  std::function<void(int position)> move = {});

    static SliderReading* Of(const QObject* slider);
    double Unit() const;
    QString Text(int position) const { return m_text ? m_text(position) : QString::number(position); }
    // Moves the slider to `position` as the user does.
    void Move(int position);

private:
    QSlider* m_pSlider;
    std::function<double()> m_unit;
    std::function<QString(int)> m_text;
    std::function<void(int)> m_move;
};

// The elapsed time's reading for assistive technology, kept as a child of the edit.
class TimeTextReading : public QObject
{
    Q_OBJECT
public:
    // At most one change of the reading per `interval` milliseconds.
    explicit TimeTextReading(QLineEdit* edit, int interval = 1000);

    static TimeTextReading* Of(const QObject* edit);
    // What assistive technology is told the time is.
    const QString& Text() const { return m_text; }
    // How many times the reading changed (each change is one event to assistive technology).
    int Changes() const { return m_nChanges; }

private:
    void OnTextChanged();
    void Announce();

    QLineEdit* m_pEdit;
    QString m_text;
    QTimer m_pending;
    QElapsedTimer m_sinceLast;
    int m_nInterval;
    int m_nChanges = 0;
};

} // namespace tesmira::ui

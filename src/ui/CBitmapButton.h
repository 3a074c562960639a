#pragma once
// A push button that shows one of four pictures by its state: normal, pressed, focused and
// disabled. The picture sits centred on the platform's button face, drawn for the face's colour
// (its outlines read on a dark palette too). Its tip names its key, when it has one.

#include <QPushButton>

namespace tesmira::ui
{

class CBitmapButton : public QPushButton
{
    Q_OBJECT
public:
    explicit CBitmapButton(QWidget* parent = nullptr);

    // Picture numbers (0 = use the normal picture).
    void LoadBitmaps(int normal, int pressed, int focused, int disabled);

    // The picture number shown in the current state.
    int CurrentBitmap() const;

    // A latched button shows that what it stands for is on: it is checked, shows its pressed picture
    // on a pushed-in face and says so to assistive tools. Only its owner latches it; a click alone
    // does not.
    void SetLatched(bool latched);

    QSize sizeHint() const override;

    // The tip as shown: the tooltip text, then the button's key in brackets ("Stop (Ctrl+.)").
    QString ShownToolTip() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    [[nodiscard]] bool event(QEvent* event) override;
    // A click leaves the latch to the owner (who knows whether the command took effect).
    void nextCheckState() override {}

private:
    int m_nNormal = 0;
    int m_nPressed = 0;
    int m_nFocused = 0;
    int m_nDisabled = 0;
};

} // namespace tesmira::ui

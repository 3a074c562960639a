// What the window's controls say to assistive technology, read through Qt's accessibility
// interfaces as the platform's bridge (AT-SPI) reads them: the sliders' values in their units and
// words, the elapsed time said at most once a second. The whole tree through AT-SPI is in
// accessibility_tree.py; the Settings lists' labels are in COptionsDlgTest.

#include "UiTestSupport.h"
#include "WindowOnFakes.h"

#include "ui/AccessibleControls.h"
#include "ui/CRecUtilDlg.h"
#include "ui/ResourceIds.h"

#include <QAccessible>
#include <QLineEdit>
#include <QSlider>

#include <gtest/gtest.h>

#include <memory>

namespace tesmira::ui
{
namespace
{

QAccessibleInterface* Accessible(QObject* object)
{
    return QAccessible::queryAccessibleInterface(object);
}

class AccessibleControlsTest : public ::testing::Test, public test::WindowOnFakes
{
protected:
    AccessibleControlsTest() : WindowOnFakes(true) {}
};

TEST_F(AccessibleControlsTest, EveryControlHasTheNameAPersonWouldSay)
{
    auto window = OpenWindow();
    struct Named
    {
        int id;
        const char* name;
        QAccessible::Role role;
    };
    for (const Named& control :
         {Named{IDC_RECORD, "Record", QAccessible::Button}, Named{IDC_PLAY, "Play", QAccessible::Button},
          Named{IDC_PAUSE, "Pause", QAccessible::Button}, Named{IDC_STOP, "Stop", QAccessible::Button},
          Named{IDC_SAVE, "Save as", QAccessible::Button}, Named{IDC_OPEN, "Open", QAccessible::Button},
          Named{IDC_POSITION_SLIDER, "Position", QAccessible::Slider},
          Named{IDC_DISPLAY_TIME_SLIDER, "Display time", QAccessible::Slider},
          Named{IDC_SPEAKER_VOLUME, "Speaker level", QAccessible::Slider},
          Named{IDC_MICROPHONE_VOLUME, "Microphone level", QAccessible::Slider},
          Named{IDC_TIME_EDIT, "Elapsed time", QAccessible::EditableText}})
    {
        QAccessibleInterface* accessible = Accessible(window->GetDlgItem(control.id));
        ASSERT_NE(accessible, nullptr) << control.name;
        EXPECT_EQ(accessible->text(QAccessible::Name), control.name);
        EXPECT_EQ(accessible->role(), control.role) << control.name;
    }
    // The tooltip stays the description.
    EXPECT_EQ(Accessible(window->GetDlgItem(IDC_OPEN))->text(QAccessible::Description),
              "Open a file for playback");
}

// Each slider speaks in its own unit: the value is the number, the text the words a person reads.
TEST_F(AccessibleControlsTest, SlidersReadInTheirUnits)
{
    auto window = OpenWindow(); // no file could be read: 16000 Hz, 960000 frames
    struct Reading
    {
        int id;
        int position;
        double value;
        double maximum;
        const char* text;
    };
    for (const Reading& r : {Reading{IDC_POSITION_SLIDER, 1000000, 60.0, 60.0, "1:00.00"},
                             Reading{IDC_POSITION_SLIDER, 40000, 2.5, 60.0, "0:02.50"},
                             Reading{IDC_DISPLAY_TIME_SLIDER, 136, 8.704, 32.0, "9 Seconds"},
                             Reading{IDC_DISPLAY_TIME_SLIDER, 31, 1.984, 32.0, "1984 ms"},
                             Reading{IDC_SPEAKER_VOLUME, 75, 75.0, 100.0, "75 %"},
                             Reading{IDC_MICROPHONE_VOLUME, 0, 0.0, 100.0, "0 %"}})
    {
        QSlider* slider = window->Slider(r.id);
        slider->setValue(r.position);
        QAccessibleInterface* accessible = Accessible(slider);
        ASSERT_NE(accessible->valueInterface(), nullptr) << r.id;
        EXPECT_NEAR(accessible->valueInterface()->currentValue().toDouble(), r.value, 1e-9) << r.id;
        EXPECT_NEAR(accessible->valueInterface()->maximumValue().toDouble(), r.maximum, 1e-9) << r.id;
        EXPECT_EQ(accessible->text(QAccessible::Value), r.text) << r.id;
    }
}

// A value set by assistive technology moves the slider as the keys do: the level reaches the mixer
// and the store; the position ends its move, so a playback does not stay held.
TEST_F(AccessibleControlsTest, AValueSetThroughAssistiveTechnologyMovesTheSliderAsTheKeysDo)
{
    auto window = OpenWindow();
    Accessible(window->Slider(IDC_MICROPHONE_VOLUME))->valueInterface()->setCurrentValue(50.0);
    EXPECT_EQ(window->Slider(IDC_MICROPHONE_VOLUME)->value(), 50);
    ASSERT_FALSE(m_mixer.mic.empty());
    EXPECT_EQ(m_mixer.mic.back(), 32768u);
    EXPECT_EQ(m_config.ReadMicrophoneVolume(), 32768u);

    window->SetTransportState(TransportState::Replaying);
    Accessible(window->Slider(IDC_POSITION_SLIDER))->valueInterface()->setCurrentValue(30.0);
    EXPECT_EQ(window->Slider(IDC_POSITION_SLIDER)->value(), 480000);
    EXPECT_EQ(window->TimeText(), "0:30.00");
    EXPECT_EQ(window->TransportState(), TransportState::Replaying) << "the move ended: not left seeking";
    ASSERT_FALSE(m_engine.positions.empty());
    EXPECT_EQ(m_engine.positions.back(), 480000);
}

// Sixteen new times a second while recording: assistive technology hears of the first at once and
// of the rest at most once a second, never character by character.
TEST_F(AccessibleControlsTest, TheElapsedTimeIsToldAtMostOnceASecond)
{
    auto window = OpenWindow();
    auto* windowEdit = qobject_cast<QLineEdit*>(window->GetDlgItem(IDC_TIME_EDIT));
    ASSERT_NE(TimeTextReading::Of(windowEdit), nullptr);
    EXPECT_EQ(Accessible(windowEdit)->textInterface(), nullptr) << "the edit's text events go no further";

    // A second's worth of times in a row: one change (the interval is long, so no timer can fire
    // between the times however slow the machine).
    QLineEdit edit;
    const TimeTextReading* reading = new TimeTextReading(&edit, 60000);
    QAccessibleInterface* accessible = Accessible(&edit);
    for (int block = 1; block <= 16; ++block)
        edit.setText(QStringLiteral("0:00.%1").arg(block * 6, 2, 10, QLatin1Char('0')));
    EXPECT_EQ(reading->Changes(), 1);
    EXPECT_EQ(accessible->text(QAccessible::Description), "0:00.06");

    // Once the interval is over, the time that stands is told.
    QLineEdit quick;
    const TimeTextReading* quickReading = new TimeTextReading(&quick, 100);
    for (int block = 1; block <= 16; ++block)
        quick.setText(QStringLiteral("0:00.%1").arg(block * 6, 2, 10, QLatin1Char('0')));
    EXPECT_TRUE(test::WaitUntil([&] { return quickReading->Text() == "0:00.96"; }));
    EXPECT_EQ(Accessible(&quick)->text(QAccessible::Value), "0:00.96");
}

} // namespace
} // namespace tesmira::ui

#pragma once
// Template 102 of the main window: its size and font, and every control's position and size in
// dialog units, in template order.

#include "ResourceIds.h"

#include <array>

namespace tesmira::ui
{

struct TemplateControl
{
    int id; // control id; negative for the two pictures, which have none
    int x;
    int y;
    int width;
    int height;
};

struct MainWindowTemplate
{
    static constexpr int kWidth = 299;
    static constexpr int kHeight = 171;
    static constexpr const char* kFontFamily = "Arial";
    static constexpr int kFontPointSize = 10;
    static constexpr const char* kCaption = "Tesmira Recording";

    // The pictures beside the volume sliders carry no id; these slots name them in the table.
    static constexpr int kSpeakerIconSlot = -IDI_SPEAKER;
    static constexpr int kMicrophoneIconSlot = -IDI_MICROPHONE;

    static constexpr std::array<TemplateControl, 15> kControls{{
        {IDC_VIEW_FRAME, 4, 2, 292, 109},
        {IDC_POSITION_SLIDER, 0, 112, 299, 12},
        {IDC_DISPLAY_TIME_LABEL, 7, 127, 48, 11},
        {IDC_DISPLAY_TIME_SLIDER, 57, 128, 72, 9},
        {IDC_SPEAKER_VOLUME, 152, 127, 63, 12},
        {kSpeakerIconSlot, 216, 127, 20, 20},
        {IDC_MICROPHONE_VOLUME, 152, 145, 63, 12},
        {kMicrophoneIconSlot, 216, 143, 20, 20},
        {IDC_TIME_EDIT, 256, 124, 36, 12},
        {IDC_RECORD, 6, 144, 13, 12},
        {IDC_PLAY, 20, 144, 13, 12},
        {IDC_PAUSE, 33, 144, 13, 12},
        {IDC_STOP, 47, 144, 13, 12},
        {IDC_SAVE, 86, 144, 13, 12},
        {IDC_OPEN, 100, 144, 13, 12},
    }};

    static constexpr const TemplateControl& Control(int id)
    {
        for (const TemplateControl& control : kControls)
        {
            if (control.id == id)
                return control;
        }
        return kControls[0];
    }
};

} // namespace tesmira::ui

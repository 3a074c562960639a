#pragma once
// Numbers of the main window's template, its controls, its menu commands and its pictures.

namespace tesmira::ui
{

// Main window template and its controls.
inline constexpr int IDD_RECUTIL_DIALOG = 102;
inline constexpr int IDC_VIEW_FRAME = 1002;
inline constexpr int IDC_POSITION_SLIDER = 1023;
inline constexpr int IDC_DISPLAY_TIME_LABEL = 1024;
inline constexpr int IDC_DISPLAY_TIME_SLIDER = 1028;
inline constexpr int IDC_SPEAKER_VOLUME = 1020;
inline constexpr int IDC_MICROPHONE_VOLUME = 1019;
inline constexpr int IDC_TIME_EDIT = 1006;
inline constexpr int IDC_RECORD = 1000;
inline constexpr int IDC_PLAY = 2001;
inline constexpr int IDC_PAUSE = 1066;
inline constexpr int IDC_STOP = 1065;
inline constexpr int IDC_SAVE = 2000;
inline constexpr int IDC_OPEN = 2002;

// Menu 191 and the commands the window handles.
inline constexpr int IDR_MAIN_MENU = 191;
inline constexpr int ID_FILE_OPEN = 57601;
inline constexpr int ID_FILE_SAVE = 57603;
inline constexpr int ID_FILE_SAVE_AS = 40003;
inline constexpr int ID_HELP_MANUAL = 40004;
inline constexpr int ID_HELP_ABOUT = 40005;
inline constexpr int ID_OPTIONS_SETTINGS = 40006;
// File > Quit: the framework's exit command; it closes the window as the close box does.
inline constexpr int ID_APP_EXIT = 57665;
// The framework's help command, which F1 sends; it opens the User's Manual too.
inline constexpr int ID_HELP = 57670;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// Icons.
inline constexpr int IDI_PROGRAM = 177;
inline constexpr int IDI_OPEN = 178;
inline constexpr int IDI_SAVE = 180;
inline constexpr int IDI_MICROPHONE = 195;
inline constexpr int IDI_SPEAKER = 197;

// Button bitmaps.
inline constexpr int IDB_PLAY = 181;
inline constexpr int IDB_STOP = 182;
inline constexpr int IDB_PLAY_GREY = 183;
inline constexpr int IDB_STOP_GREY = 184;
inline constexpr int IDB_RECORD_GREY = 185;
inline constexpr int IDB_RECORD = 186;
inline constexpr int IDB_PAUSE = 187;
inline constexpr int IDB_PAUSE_GREY = 188;
inline constexpr int IDB_PAUSE_RED = 189;

// Slider notification codes (the scroll-bar codes of the desktop's trackbars).
inline constexpr int SB_LINEUP = 0;
inline constexpr int SB_LINEDOWN = 1;
inline constexpr int SB_PAGEUP = 2;
inline constexpr int SB_PAGEDOWN = 3;
inline constexpr int SB_THUMBPOSITION = 4;
inline constexpr int SB_THUMBTRACK = 5;
inline constexpr int SB_TOP = 6;
inline constexpr int SB_BOTTOM = 7;
inline constexpr int SB_ENDSCROLL = 8;

} // namespace tesmira::ui

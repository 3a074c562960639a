#pragma once
// The one application object the widget tests of this program need (the test main makes none).

#include <QApplication>

namespace tesmira::test
{

inline QApplication& GuiApplication()
{
    static int argc = 1;
    static char name[] = "display_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's test input devices would otherwise outlive it at exit and crash there.
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

} // namespace tesmira::test

#pragma once
// Work that must wait until the main window stands where the user sees it: the boxes of its start
// (a take never answered for, settings that cannot be saved) are centred on the window, and a window
// manager that places a new window moves it only between its show and its first expose. A box centred
// on it before then opens at the corner of the screen, before the window it belongs to.

#include <functional>

class QWidget;

namespace tesmira::ui
{

// Runs `action` once, after the window's first expose and its own start-up events. Actions given for
// one window run one after the other in the order given, each once the one before has returned (a box
// is answered before the next is asked).
void WhenFirstShown(QWidget& window, std::function<void()> action);

} // namespace tesmira::ui

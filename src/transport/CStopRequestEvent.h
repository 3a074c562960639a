#pragma once
// The audio threads' stop request, posted to the main window as an event (WM_APP + 1 on the desktop).

#include "audio/BlockSize.h"

#include <QEvent>

namespace tesmira::transport
{

class CStopRequestEvent final : public QEvent
{
public:
    static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + 1);
    static_assert(audio::kStopRequestMessage == 0x8001);

    explicit CStopRequestEvent(int wParam) : QEvent(kType), m_iWParam(wParam) {}

    // Why the thread asks (1 capture device failure, 0 playback failure or end of file).
    int WParam() const { return m_iWParam; }

private:
    int m_iWParam;
};

} // namespace tesmira::transport

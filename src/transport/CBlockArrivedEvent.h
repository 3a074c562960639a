#pragma once
// The audio threads' block-arrived notice, posted to the main window as an event (WM_APP + 2 on the
// desktop). It carries its own copy of the block, so the window never reads a buffer the thread is
// rewriting.

#include "audio/IEngineNotify.h"

#include <QEvent>

#include <utility>

namespace tesmira::transport
{

class CBlockArrivedEvent final : public QEvent
{
public:
    static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + 2);

    explicit CBlockArrivedEvent(audio::BlockArrivedNotice notice) : QEvent(kType), m_notice(std::move(notice))
    {
    }

    const audio::BlockArrivedNotice& Notice() const { return m_notice; }

private:
    audio::BlockArrivedNotice m_notice;
};

} // namespace tesmira::transport

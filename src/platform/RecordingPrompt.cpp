/*
 * Records each request and answers it with the oldest queued answer, or else the default, under
 * one mutex.
 */
#include "RecordingPrompt.h"

namespace tesmira::platform
{

PromptResult RecordingPrompt::Show(const PromptRequest& request)
{
    // Called before the lock is taken, so the callback may itself call QueueAnswer, even for this
    // box, or Count, which does not include it yet.
    if (onShow)
        onShow(request);
    platform::MutexLock lock(m_mutex);
    m_requests.push_back(request);
    PromptResult answer = m_defaultAnswer;
    if (!m_answers.empty())
    {
        answer = m_answers.front();
        m_answers.pop_front();
    }
    return answer;
}

void RecordingPrompt::QueueAnswer(PromptResult answer)
{
    platform::MutexLock lock(m_mutex);
    m_answers.push_back(answer);
}

void RecordingPrompt::SetDefaultAnswer(PromptResult answer)
{
    platform::MutexLock lock(m_mutex);
    m_defaultAnswer = answer;
}

std::vector<PromptRequest> RecordingPrompt::Requests() const
{
    platform::MutexLock lock(m_mutex);
    return m_requests;
}

std::size_t RecordingPrompt::Count() const
{
    platform::MutexLock lock(m_mutex);
    return m_requests.size();
}

// Keeps the default answer and onShow.
void RecordingPrompt::Clear()
{
    platform::MutexLock lock(m_mutex);
    m_requests.clear();
    m_answers.clear();
}

} // namespace tesmira::platform

#pragma once
// A prompt for tests and scripted runs: records every box and answers from a queue of answers
// (falling back to a fixed default answer). Thread-safe.

#include "IPrompt.h"
#include "platform/ThreadSafety.h"

#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace tesmira::platform
{

class RecordingPrompt final : public IPrompt
{
public:
    PromptResult Show(const PromptRequest& request) override;

    // Answers used in order for the next boxes; once used up, the default answer is given.
    void QueueAnswer(PromptResult answer);
    void SetDefaultAnswer(PromptResult answer);

    std::vector<PromptRequest> Requests() const;
    std::size_t Count() const;
    void Clear();

    // Runs on the asking thread as each box is shown, before it is answered (a test looks at the
    // world as the user would see it then). Set before the boxes come.
    std::function<void(const PromptRequest&)> onShow;

private:
    mutable platform::Mutex m_mutex;
    std::vector<PromptRequest> m_requests GUARDED_BY(m_mutex);
    std::deque<PromptResult> m_answers GUARDED_BY(m_mutex);
    PromptResult m_defaultAnswer GUARDED_BY(m_mutex) = PromptResult::Ok;
};

} // namespace tesmira::platform

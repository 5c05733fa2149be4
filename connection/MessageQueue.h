/*
 * Queues messages and notices from the transport thread for the owner's thread. post and
 * postNotice append under the mutex and then wake one waiter. take waits up to a timeout and hands
 * back everything queued, emptying both queues. The second text passed to postNotice is dropped.
 */
#pragma once

#include "model/Messages.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <utility>

namespace kesmo {

// The owner's message queue: the transport posts from its thread, its owner drains it.
class MessageQueue final : public MessageSink {
public:
    struct Posted {
        Message message;
        std::intptr_t wParam, lParam;
    };
    void post(Message message, std::intptr_t wParam, std::intptr_t lParam) override {
        {
            std::lock_guard lock(m_mutex);
            m_posted.push_back({message, wParam, lParam});
        }
        m_ready.notify_one();
    }
    void postNotice(const char* text, const char*) override {
        {
            std::lock_guard lock(m_mutex);
            m_notices.emplace_back(text);
        }
        m_ready.notify_one();
    }
    // What arrived, waiting up to `timeout` when nothing has.
    std::deque<Posted> take(std::chrono::milliseconds timeout, std::deque<std::string>& notices) {
        std::unique_lock lock(m_mutex);
        // The wait ends early once either queue is non-empty. On timeout both returned queues may
        // be empty. Swapping both out under the lock means nothing posted in the meantime is lost
        // or returned twice.
        m_ready.wait_for(lock, timeout, [&] { return !m_posted.empty() || !m_notices.empty(); });
        notices = std::exchange(m_notices, {});
        return std::exchange(m_posted, {});
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<Posted> m_posted;
    std::deque<std::string> m_notices;
};

} // namespace kesmo

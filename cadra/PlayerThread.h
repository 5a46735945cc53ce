#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace cadra::mpd {

// One thread that runs jobs one after another, in the order they were posted. The player
// keeps its command connection here so that a silent or stopped MPD holds up this thread
// and never the window's.
class PlayerThread final {
public:
    PlayerThread();
    // Stops and waits (see stop()).
    ~PlayerThread();
    PlayerThread(const PlayerThread &) = delete;
    PlayerThread &operator=(const PlayerThread &) = delete;

    // Queues a job and returns at once; dropped after stop().
    void post(std::function<void()> job);
    // Drops the jobs still waiting, lets the running one finish and joins the thread. From the
    // thread itself (its owner went away inside a job) the thread is let go instead and ends
    // once that job returns.
    void stop();
    [[nodiscard]] bool isCurrentThread() const;
    // Jobs posted and not yet finished (for tests that wait for the thread to be idle).
    [[nodiscard]] int pending() const;

private:
    // Shared with the thread, so that a thread let go still has it after this object is gone.
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<std::function<void()>> jobs;
        int running = 0;
        bool stopping = false;
    };
    static void run(const std::shared_ptr<State> &state);

    const std::shared_ptr<State> m_state = std::make_shared<State>();
    std::thread m_thread;
};

} // namespace cadra::mpd

/*
 * A single worker thread that runs posted jobs in FIFO order. post() appends under the State mutex
 * and signals. run() waits, pops one job, marks it running and calls it outside the lock. stop()
 * sets stopping, takes the queue away and then joins or detaches. State is a shared_ptr that the
 * thread captures, so a detached thread keeps it alive after this object is gone.
 */
#include "PlayerThread.h"

namespace cadra::mpd {

// m_state is declared before m_thread, so it already exists when the lambda copies it.
PlayerThread::PlayerThread()
    : m_thread([state = m_state] { run(state); })
{
}

PlayerThread::~PlayerThread()
{
    stop();
}

void PlayerThread::post(std::function<void()> job)
{
    {
        std::lock_guard lock(m_state->mutex);
        // After stop() a posted job is dropped without running.
        if (m_state->stopping)
            return;
        m_state->jobs.push_back(std::move(job));
    }
    m_state->changed.notify_one();
}

void PlayerThread::stop()
{
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
        // Taking the queue leaves run() nothing further to start.
        dropped.swap(m_state->jobs);
    }
    m_state->changed.notify_one();
    if (m_thread.joinable()) {
        // A thread cannot join itself, so it is detached and finishes its current job alone.
        if (isCurrentThread())
            m_thread.detach();
        else
            m_thread.join();
    }
    // Destroyed out of the lock: a job's captures may own things that post again.
    dropped.clear();
}

bool PlayerThread::isCurrentThread() const
{
    return std::this_thread::get_id() == m_thread.get_id();
}

int PlayerThread::pending() const
{
    std::lock_guard lock(m_state->mutex);
    // running is 0 or 1, so two queued jobs and one running give 3.
    return int(m_state->jobs.size()) + m_state->running;
}

void PlayerThread::run(const std::shared_ptr<State> &state)
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(state->mutex);
            state->changed.wait(lock, [&] { return state->stopping || !state->jobs.empty(); });
            if (state->stopping)
                return;
            job = std::move(state->jobs.front());
            state->jobs.pop_front();
            state->running = 1;
        }
        job();
        // The job's captures are released before running drops to 0, so pending() reaching 0 means
        // they are gone.
        job = nullptr;
        std::lock_guard lock(state->mutex);
        state->running = 0;
    }
}

} // namespace cadra::mpd

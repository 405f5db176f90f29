/*
 * Runs each task's work on its own thread and then hands its completion to the group's poster. The
 * group keeps started tasks in a list guarded by its mutex. Reap takes the tasks whose thread has
 * finished out of that list under the lock and joins them after releasing it. Each task reports
 * the end of its work through its own mutex and condition variable.
 */
#include "platform/net/Tasks.h"

#include <chrono>

namespace net {

bool Task::WaitWorkDone(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(lock_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return WorkDone(); });
}

TaskGroup::TaskGroup(Poster poster) : poster_(std::move(poster)) {}

TaskGroup::~TaskGroup() { Shutdown(); }

std::shared_ptr<Task> TaskGroup::Start(std::function<void(CancelToken&)> work, Completion done)
{
    // Joins threads that have already finished before starting another, so the list does not keep
    // ended tasks.
    Reap(false);
    auto task = std::make_shared<Task>();
    std::lock_guard<std::mutex> guard(lock_);
    if (closed_)
        return nullptr;
    task->thread_ = std::thread([task, work = std::move(work), done = std::move(done), poster = poster_]() mutable {
        try {
            work(task->token_);
        } catch (...) {
        }
        {
            // workDone_ is stored under the task's mutex, so a waiter in WaitWorkDone cannot miss
            // the notify between its predicate check and its sleep.
            std::lock_guard<std::mutex> taskGuard(task->lock_);
            task->workDone_.store(true, std::memory_order_release);
        }
        task->changed_.notify_all();
        if (done) {
            Completion run = [task, done = std::move(done)] {
                // Detached is read when the completion runs, on the poster's thread, not when it
                // is posted.
                if (!task->Detached())
                    done();
            };
            try {
                if (poster)
                    poster(std::move(run));
                else
                    run();
            } catch (...) {
            }
        }
        // Set last, after the completion is handed off, so Reap(false) joins only threads that are
        // about to return.
        task->threadDone_.store(true, std::memory_order_release);
    });
    tasks_.push_back(task);
    return task;
}

void TaskGroup::CancelAll()
{
    std::lock_guard<std::mutex> guard(lock_);
    for (auto& task : tasks_)
        task->Cancel();
}

void TaskGroup::Shutdown()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        closed_ = true;
        for (auto& task : tasks_)
            task->Cancel();
    }
    JoinAll();
}

void TaskGroup::JoinAll() { Reap(true); }

size_t TaskGroup::Running()
{
    Reap(false);
    std::lock_guard<std::mutex> guard(lock_);
    return tasks_.size();
}

void TaskGroup::Reap(bool all)
{
    for (;;) {
        std::list<std::shared_ptr<Task>> ended;
        {
            std::lock_guard<std::mutex> guard(lock_);
            for (auto it = tasks_.begin(); it != tasks_.end();) {
                if (all || (*it)->threadDone_.load(std::memory_order_acquire))
                    ended.splice(ended.end(), tasks_, it++);
                else
                    ++it;
            }
        }
        if (ended.empty())
            return;
        for (auto& task : ended) {
            if (task->thread_.get_id() == std::this_thread::get_id())
                task->thread_.detach(); // a completion on its own thread joining the group
            else if (task->thread_.joinable())
                task->thread_.join();
        }
        // With all, it loops because completions may have started new tasks while the lock was
        // released.
        if (!all)
            return;
    }
}

} // namespace net

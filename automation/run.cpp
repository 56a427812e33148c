/*
 * Starts, tracks and joins the threads of one automation run. Each thread is launched through the
 * platform with a shared done flag and kept in a per-worker list. Workers and their short-lived
 * threads sit in two maps, both guarded by mutex_ together with stopping_. Short-lived threads are
 * reaped as new ones start. stop sets stopping_ first so no start succeeds, then drains both maps
 * and joins outside the lock.
 */
#include "automation/run.h"

#include <system_error>
#include <utility>
#include <vector>

namespace fr {

AutomationRun::AutomationRun(Platform& platform) : platform_(platform) {}

AutomationRun::~AutomationRun() {
    stop();
}

bool AutomationRun::launch(std::list<Tracked>& into, std::function<void()> body) {
    // Shared by the thread and its Tracked entry, so reap can still read it; it is set only after
    // the RunBinding scope has closed.
    auto done = std::make_shared<std::atomic<bool>>(false);
    const StopSource run = stop_;
    try {
        std::thread t = platform_.startThread([run, done, body = std::move(body)] {
            {
                RunBinding bind(run);
                try {
                    body();
                } catch (const RunStopped&) {
                    // The run was stopped: the thread has unwound and ends here.
                }
            }
            done->store(true, std::memory_order_release);
        });
        // Only a started thread is tracked; a std::system_error from startThread leaves into
        // untouched and gives false.
        into.push_back(Tracked{std::move(t), std::move(done)});
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

bool AutomationRun::startWorker(std::int32_t workerIndex, std::function<void()> body) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (stopping_) return false;
    // operator[] makes the list on first use; a second start for the same index adds to that list.
    return launch(workers_[workerIndex], std::move(body));
}

bool AutomationRun::startWorkerThread(std::int32_t workerIndex, std::function<void()> body) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (stopping_) return false;
    auto& threads = workerThreads_[workerIndex];
    reap(threads);
    return launch(threads, std::move(body));
}

void AutomationRun::reap(std::list<Tracked>& threads) {
    for (auto it = threads.begin(); it != threads.end();) {
        if (it->done->load(std::memory_order_acquire)) {
            // Its body has returned; the join only waits for the thread's exit.
            platform_.joinThread(it->thread);
            it = threads.erase(it);
        } else {
            ++it;
        }
    }
}

void AutomationRun::joinAll(std::list<Tracked>& threads) {
    for (Tracked& t : threads) platform_.joinThread(t.thread);
    threads.clear();
}

void AutomationRun::joinWorkerThreads(std::int32_t workerIndex) {
    std::list<Tracked> mine;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        auto it = workerThreads_.find(workerIndex);
        if (it == workerThreads_.end()) return;
        // Taken out under the lock but joined outside it, so the joined threads can still take
        // mutex_ (in startWorkerThread, say) without waiting on this call.
        mine.swap(it->second);
    }
    joinAll(mine);
}

void AutomationRun::stop() {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        stopping_ = true;
    }
    stop_.requestStop();
    // Workers may still be joining their own short-lived threads; whoever
    // takes a thread out of the maps joins it, so each is joined once.
    for (;;) {
        std::vector<std::list<Tracked>> taken;
        {
            std::lock_guard<std::mutex> hold(mutex_);
            for (auto& [index, threads] : workerThreads_)
                if (!threads.empty()) taken.push_back(std::move(threads));
            for (auto& [index, threads] : workers_)
                if (!threads.empty()) taken.push_back(std::move(threads));
            workerThreads_.clear();
            workers_.clear();
        }
        // The loop ends once a pass finds both maps empty.
        if (taken.empty()) break;
        for (auto& threads : taken) joinAll(threads);
    }
}

std::size_t AutomationRun::unjoinedThreads() const {
    std::lock_guard<std::mutex> hold(mutex_);
    std::size_t n = 0;
    // Lists already taken out by joinWorkerThreads or stop and still being joined are not counted.
    for (const auto& [index, threads] : workers_) n += threads.size();
    for (const auto& [index, threads] : workerThreads_) n += threads.size();
    return n;
}

}  // namespace fr

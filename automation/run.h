// One start-to-stop run of the automation. It owns the run's stop source, its
// worker threads and, for each worker, the short-lived threads the worker
// starts (the click threads of the fishing panel). Every thread of the run is
// bound to the run, so every wait it makes ends at once when the run is
// stopped and the thread unwinds, releasing its locks and held keys.
//
// Stopping requests the stop, then joins every thread; it returns only when
// no thread of the run is left. Only then may the caller release windows and
// empty the run's lists, so a stray thread can never write into the lists of
// a stopped run or of the next one.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/platform.h"
#include "platform/stop.h"

namespace fr {

class AutomationRun {
public:
    explicit AutomationRun(Platform& platform);
    // Stops the run (see stop) if the owner did not.
    ~AutomationRun();
    AutomationRun(const AutomationRun&) = delete;
    AutomationRun& operator=(const AutomationRun&) = delete;

    const StopSource& stopSource() const { return stop_; }
    bool stopRequested() const { return stop_.stopRequested(); }

    // Starts worker workerIndex's thread running body, bound to the run. A
    // body that ends because the run was stopped (RunStopped) ends quietly.
    // False when the run is stopping or the thread could not be started.
    // User-interface thread only.
    bool startWorker(std::int32_t workerIndex, std::function<void()> body);

    // Starts a short-lived thread that belongs to worker workerIndex, bound to
    // the run; any thread may call it. Finished ones are joined as new ones
    // start, so a long run keeps no dead threads. False when the run is
    // stopping or the thread could not be started: the caller then does the
    // work itself or counts it as not done.
    bool startWorkerThread(std::int32_t workerIndex, std::function<void()> body);

    // Joins the short-lived threads of worker workerIndex; a worker that ends
    // by itself calls it before it gives back its window.
    void joinWorkerThreads(std::int32_t workerIndex);

    // Requests the stop and joins every thread of the run (workers and their
    // short-lived threads). Returns when none is left. Must be called without
    // any lock that a thread of the run may wait for (workerListLock above
    // all). Calling it again does nothing more.
    void stop();

    // Threads of the run that have not been joined yet (finished or not).
    std::size_t unjoinedThreads() const;

private:
    struct Tracked {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    bool launch(std::list<Tracked>& into, std::function<void()> body);
    void joinAll(std::list<Tracked>& threads);
    // Joins the finished ones of a list; called with mutex_ held.
    void reap(std::list<Tracked>& threads);

    Platform& platform_;
    StopSource stop_;
    mutable std::mutex mutex_;  // guards the two maps and stopping_
    bool stopping_ = false;
    std::map<std::int32_t, std::list<Tracked>> workers_;
    std::map<std::int32_t, std::list<Tracked>> workerThreads_;
};

}  // namespace fr

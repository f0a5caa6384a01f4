// The real clock: the monotonic clock for time stamps, busy waits for delays,
// and a timer thread that serves the periodic callback.
#include <time.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "os_platform.h"

namespace zel::os {
namespace {

class MonotonicClock final : public Clock {
public:
    ~MonotonicClock() override { StopPeriodic(); }

    bool Now(u64 *nanoseconds) override
    {
        timespec ts{};
        if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0 && clock_gettime(CLOCK_REALTIME, &ts) != 0)
            return false;
        *nanoseconds = (u64)ts.tv_sec * 1000000000ull + (u64)ts.tv_nsec;
        return true;
    }

    void WaitUntilAfter(u64 deadline_ns) override
    {
        u64 now = 0;
        while (Now(&now) && now <= deadline_ns) {
        }
    }

    bool StartPeriodic(u64 first_ns, u64 period_ns, std::function<void()> callback) override
    {
        StopPeriodic();
        std::lock_guard<std::mutex> guard(control_);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = false;
            callback_ = std::move(callback);
        }
        worker_ = std::thread([this, first_ns, period_ns] { Run(first_ns, period_ns); });
        return true;
    }

    bool StopPeriodic() override
    {
        std::lock_guard<std::mutex> guard(control_);
        if (!worker_.joinable())
            return true;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (worker_.get_id() == std::this_thread::get_id())
            worker_.detach(); // stopped from inside its own callback
        else
            worker_.join();
        return true;
    }

private:
    void Run(u64 first_ns, u64 period_ns)
    {
        using steady = std::chrono::steady_clock;
        auto next = steady::now() + std::chrono::nanoseconds(first_ns);
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            if (wake_.wait_until(lock, next, [this] { return stop_; }))
                return;
            auto callback = callback_;
            lock.unlock();
            if (callback)
                callback();
            lock.lock();
            if (period_ns == 0)
                return;
            next += std::chrono::nanoseconds(period_ns);
        }
    }

    std::mutex control_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread worker_;
    std::function<void()> callback_;
    bool stop_ = false;
};

} // namespace

Clock &RealClock()
{
    static MonotonicClock clock;
    return clock;
}

} // namespace zel::os

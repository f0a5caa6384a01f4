// The library's worker threads for the two-worker traffic loops: real
// threads that run beside the caller (the access layer's thread service runs
// a function to completion before it returns, which would leave a receive
// worker waiting for a stop nobody sets).
#include <atomic>
#include <new>
#include <thread>

#include "dorv.h"

namespace {

struct Worker {
    std::atomic<bool> running{true};
    std::thread thread;
};

} // namespace

STATUS_CODE _DorvStartWorker(DORV_WORKER *worker, void (*function)(void *context), void *context)
{
    if (!worker || !function)
        return ZEL_INVALID_PARAMETER;
    worker->Handle = nullptr;
    auto *own = new (std::nothrow) Worker;
    if (!own)
        return ZEL_NOT_ENOUGH_SPACE;
    try {
        own->thread = std::thread([own, function, context] {
            function(context);
            own->running = false;
        });
    } catch (...) {
        delete own;
        return ZEL_NOT_ENOUGH_SPACE;
    }
    worker->Handle = own;
    return ZEL_SUCCESS;
}

u8 _DorvIsWorkerRunning(const DORV_WORKER *worker)
{
    const auto *own = worker ? static_cast<const Worker *>(worker->Handle) : nullptr;
    return own && own->running ? 1 : 0;
}

void _DorvJoinWorker(DORV_WORKER *worker)
{
    auto *own = worker ? static_cast<Worker *>(worker->Handle) : nullptr;
    if (!own)
        return;
    own->thread.join();
    delete own;
    worker->Handle = nullptr;
}

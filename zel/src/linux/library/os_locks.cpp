// Spin locks (error-checking mutexes) and atomics on DMA memory, which the
// kernel driver performs.
#include <string.h>

#include "driver_request.h"
#include "zel_debug.h"
#include "zel_os.h"

void ZelInitializeSpinLock(ZEL_SPIN_LOCK *lock)
{
    if (!lock)
        return;
    pthread_mutexattr_t attributes;
    int error = pthread_mutexattr_init(&attributes);
    if (error != 0) {
        ZelMaskedDebugPrint(ZEL_DEBUG_KERNEL, "Error while initialize mutex attributes : %s", strerror(error));
        error = pthread_mutex_init(lock, nullptr);
    } else {
        pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ERRORCHECK);
        error = pthread_mutex_init(lock, &attributes);
        pthread_mutexattr_destroy(&attributes);
    }
    if (error != 0)
        ZelMaskedDebugPrint(ZEL_DEBUG_KERNEL, "Error while initialize mutex: %s", strerror(error));
}

STATUS_CODE ZelAcquireSpinLock(ZEL_SPIN_LOCK *lock)
{
    const int error = pthread_mutex_lock(lock);
    if (error != 0)
        ZelMaskedDebugPrint(ZEL_DEBUG_KERNEL, "Error while locking mutex: %s", strerror(error));
    return ZEL_SUCCESS;
}

STATUS_CODE ZelReleaseSpinLock(ZEL_SPIN_LOCK *lock)
{
    const int error = pthread_mutex_unlock(lock);
    if (error != 0)
        ZelMaskedDebugPrint(ZEL_DEBUG_KERNEL, "Error while release mutex: %s", strerror(error));
    return ZEL_SUCCESS;
}

void ZelFreeSpinLock(ZEL_SPIN_LOCK *lock)
{
    const int error = pthread_mutex_destroy(lock);
    if (error != 0)
        ZelMaskedDebugPrint(ZEL_DEBUG_KERNEL, "Error while destroying mutex: %s", strerror(error));
}

namespace {

u32 AtomicRequest(u64 function, volatile u32 *address, u32 payload_size, u32 first = 0, u32 second = 0)
{
    DRIVER_REQUEST request;
    zel::os::PrepareRequest(request, function, payload_size);
    zel::os::PutField<u64>(request, 8, (u64)(uintptr_t)address);
    if (function == 42) {
        zel::os::PutField<u32>(request, 16, first);
        zel::os::PutField<u32>(request, 20, second);
    }
    zel::os::SendDriverRequest(ZEL_GROUP_OS, request);
    return zel::os::GetField<u32>(request, 0);
}

} // namespace

u32 ZelAtomicIncrement32(volatile u32 *address)
{
    return AtomicRequest(40, address, 16);
}

u32 ZelAtomicDecrement32(volatile u32 *address)
{
    return AtomicRequest(41, address, 16);
}

u32 ZelAtomicTestSet32(volatile u32 *address, u32 first_value, u32 second_value)
{
    return AtomicRequest(42, address, 24, first_value, second_value);
}

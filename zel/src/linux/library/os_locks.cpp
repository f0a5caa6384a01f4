// Spin locks (error-checking mutexes) and atomics on DMA memory, which the
// kernel driver performs.
#include <string.h>

#include "os_driver.h"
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

u32 ZelAtomicIncrement32(volatile u32 *address)
{
    return ZelAtomicIncrement32Ioctl(address);
}

u32 ZelAtomicDecrement32(volatile u32 *address)
{
    return ZelAtomicDecrement32Ioctl(address);
}

u32 ZelAtomicTestSet32(volatile u32 *address, u32 first_value, u32 second_value)
{
    return ZelAtomicTestSet32Ioctl(address, first_value, second_value);
}

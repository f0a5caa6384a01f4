// "Threads": the layer starts no OS thread; a created thread runs at once on
// the caller's thread.
#include "zel_os.h"

STATUS_CODE ZelCreateThread(void (*function)(void *context), void *context, ZEL_THREAD *thread)
{
    if (!thread || !function)
        return ZEL_INVALID_PARAMETER;
    thread->Function = function;
    thread->Context = context;
    thread->Running = 0;
    function(context);
    return ZEL_SUCCESS;
}

STATUS_CODE ZelTerminateThread(ZEL_THREAD *thread)
{
    if (!thread)
        return ZEL_INVALID_PARAMETER;
    thread->Running = 0;
    return ZEL_SUCCESS;
}

u8 ZelIsThreadRunning(ZEL_THREAD *thread)
{
    return thread ? thread->Running : 0;
}

void _ZelOsSpecThreadHandler(ZEL_THREAD *thread)
{
    if (!thread || !thread->Function)
        return;
    thread->Running = 1;
    thread->Function(thread->Context);
    thread->Running = 0;
}

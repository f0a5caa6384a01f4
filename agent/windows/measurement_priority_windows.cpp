// The Windows build's measurement priority: the process in the real-time
// class and the thread time-critical while a measurement runs.
#include <windows.h>

#include "measurement_priority.h"

namespace {

class SystemPriority final : public MeasurementPriorityLayer {
public:
    void Raise() override
    {
        SetPriorityClass(GetCurrentProcess(), REALTIME_PRIORITY_CLASS);
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    }
    void Restore() override
    {
        SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
    }
};

} // namespace

MeasurementPriorityLayer &SystemMeasurementPriorityLayer()
{
    static SystemPriority layer;
    return layer;
}

// The measurement priority seam and the Windows layer's stand-in.
#include "measurement_priority.h"

namespace {

MeasurementPriorityLayer linuxLayer;

MeasurementPriorityLayer &BuildLayer()
{
#ifdef _WIN32
    return SystemMeasurementPriorityLayer();
#else
    return linuxLayer;
#endif
}

MeasurementPriorityLayer *currentLayer = &BuildLayer();

} // namespace

MeasurementPriorityLayer &CurrentMeasurementPriorityLayer()
{
    return *currentLayer;
}

MeasurementPriorityLayer *SetMeasurementPriorityLayer(MeasurementPriorityLayer *layer)
{
    MeasurementPriorityLayer *before = currentLayer;
    currentLayer = layer ? layer : &BuildLayer();
    return before;
}

void WindowsMeasurementPriority::Raise()
{
    calls.push_back("SetPriorityClass REALTIME_PRIORITY_CLASS");
    calls.push_back("SetThreadPriority THREAD_PRIORITY_TIME_CRITICAL");
}

void WindowsMeasurementPriority::Restore()
{
    calls.push_back("SetPriorityClass NORMAL_PRIORITY_CLASS");
    calls.push_back("SetThreadPriority THREAD_PRIORITY_NORMAL");
}

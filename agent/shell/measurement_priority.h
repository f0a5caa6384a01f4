// The raised priority of a timing measurement, as an RAII guard over the OS
// layer's priority calls. The Windows layer puts the process into its
// real-time priority class and the calling thread to time-critical priority
// while the guard lives, and both back to normal when it ends (on every
// path out of the measurement); the Linux layer changes no priority. The
// Windows build's layer makes the system calls; WindowsMeasurementPriority
// is its stand-in, which records the calls it stands for, and tests install
// it through the seam.
#ifndef AGENT_SHELL_MEASUREMENT_PRIORITY_H
#define AGENT_SHELL_MEASUREMENT_PRIORITY_H

#include <string>
#include <vector>

class MeasurementPriorityLayer {
public:
    virtual ~MeasurementPriorityLayer() = default;
    // The Linux layer: nothing either way.
    virtual void Raise() {}
    virtual void Restore() {}
};

// The layer in use (the build's own unless a test installed another).
MeasurementPriorityLayer &CurrentMeasurementPriorityLayer();
// Installs a layer (null: the build's own again); answers the one before.
MeasurementPriorityLayer *SetMeasurementPriorityLayer(MeasurementPriorityLayer *layer);

class ScopedMeasurementPriority {
public:
    ScopedMeasurementPriority() : layer_(CurrentMeasurementPriorityLayer()) { layer_.Raise(); }
    ~ScopedMeasurementPriority() { layer_.Restore(); }
    ScopedMeasurementPriority(const ScopedMeasurementPriority &) = delete;
    ScopedMeasurementPriority &operator=(const ScopedMeasurementPriority &) = delete;

private:
    MeasurementPriorityLayer &layer_;
};

#ifdef _WIN32
// The Windows build's layer, over the system's priority calls.
MeasurementPriorityLayer &SystemMeasurementPriorityLayer();
#endif

// Stand-in of the Windows layer: each priority call it would make, as
// "SetPriorityClass REALTIME_PRIORITY_CLASS" and the like, in order.
class WindowsMeasurementPriority : public MeasurementPriorityLayer {
public:
    void Raise() override;
    void Restore() override;
    std::vector<std::string> calls;
};

#endif

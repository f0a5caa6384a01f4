// Device models: what sits behind a simulated function's BARs. A model gets
// every read and write of its BARs by offset and width, so registers can have
// side effects; it reaches the virtual clock, DMA memory and its function
// through the DeviceHost handed to it when the function is placed.
#ifndef ZKT_SIM_DEVICE_MODEL_H
#define ZKT_SIM_DEVICE_MODEL_H

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "sim/blocks/register_file.h"
#include "sim/core/faults.h"
#include "zel_types.h"

namespace zkt::sim {

class VirtualClock;
class PhysicalMemory;
class SimFunction;

struct DeviceHost {
    VirtualClock *clock = nullptr;
    PhysicalMemory *memory = nullptr;
    SimFunction *function = nullptr;
    // Signals the function's interrupt to the simulated kernel driver.
    std::function<void()> raise_interrupt;
};

// What a function of a model has when its topology leaves it out: the class
// code, its BARs and capabilities (as topology lines), and the settings a real
// board of the device ID has (applied for the keys the topology does not set).
struct ModelDefaults {
    u32 class_code = 0; // 0: none
    int revision = -1;  // -1: none
    std::string shape;  // "bar" and "capability" lines
    std::vector<std::pair<std::string, std::string>> settings;
    int register_bar = -1; // the BAR the model keeps its registers in (-1: none)
};

// The defaults of a network controller model: the Ethernet class, its
// registers in BAR 0, the BARs and capabilities given and the revision.
inline ModelDefaults NetworkDefaults(std::string shape, int revision = -1)
{
    ModelDefaults defaults;
    defaults.class_code = 0x020000;
    defaults.revision = revision;
    defaults.shape = std::move(shape);
    defaults.register_bar = 0;
    return defaults;
}

class DeviceModel {
public:
    virtual ~DeviceModel() = default;
    // The name the topology file uses for this kind of model.
    virtual std::string Kind() const = 0;
    // Called once the function and its BARs are placed in the machine.
    virtual void Attach(const DeviceHost &host) { host_ = host; }
    // A "setting <key> <value>" line; false with the reason when not accepted.
    virtual bool Configure(const std::string &key, const std::string &value, std::string *error);
    // The names of the topology settings Configure takes; a topology line
    // naming another is refused with this list.
    virtual std::vector<std::string> Settings() const { return {}; }
    // The defaults of a function of this model with these IDs.
    virtual ModelDefaults Defaults(u16 /*vendor*/, u16 /*device*/) const { return {}; }
    // A "register" line for one of the model's BARs.
    virtual bool DefineRegister(int bar, const RegisterSpec &spec, std::string *error);
    // A BAR access: width is 1, 2, 4 or 8 bytes, the offset is inside the BAR.
    virtual u64 Read(int bar, u64 offset, unsigned width) = 0;
    virtual void Write(int bar, u64 offset, unsigned width, u64 value) = 0;
    // Whether a register access the simulated driver is about to make fails
    // (the driver then answers the request as failed and makes no access).
    virtual bool FailsAccess(int /*bar*/, u64 /*offset*/, bool /*write*/) { return false; }
    // A function-level reset.
    virtual void Reset() {}
    // Configuration-space accesses the model answers itself (registers a
    // device decodes behind configuration dwords); false leaves the access to
    // the function's configuration space.
    virtual bool ConfigRead(u32 /*offset*/, unsigned /*width*/, u32 * /*value*/) { return false; }
    virtual bool ConfigWrite(u32 /*offset*/, unsigned /*width*/, u32 /*value*/) { return false; }
    // The link above the function finished training (a retrain of the port
    // above it) at this speed code (1 2.5 GT/s ... 4 16 GT/s).
    virtual void LinkTrained(u32 /*speed_code*/) {}
    // The device addresses DMA memory with 32 bits: the simulated kernel
    // driver gives it blocks below 4 GiB.
    virtual bool Dma32() const { return false; }

    const DeviceHost &host() const { return host_; }
    // The faults armed on this function; the simulated driver consults them
    // before the model's own FailsAccess, the models at their failure points.
    Faults &injected_faults() { return faults_; }

protected:
    DeviceHost host_;

private:
    Faults faults_;
};

// The generic model: every BAR is a register file (reset values, write masks,
// write-one-to-clear, read-to-clear and self-clearing bits). Family models
// derive from it and add their behaviour with the register file's hooks.
class RegisterFileModel : public DeviceModel {
public:
    std::string Kind() const override { return "registers"; }
    void Attach(const DeviceHost &host) override;
    bool DefineRegister(int bar, const RegisterSpec &spec, std::string *error) override;
    u64 Read(int bar, u64 offset, unsigned width) override;
    void Write(int bar, u64 offset, unsigned width, u64 value) override;
    void Reset() override;

    // The register file of a BAR (null for a BAR the function does not have).
    RegisterFile *Bar(int bar);

private:
    RegisterFile bars_[6];
    bool present_[6] = {};
    std::vector<std::pair<int, RegisterSpec>> pending_; // declared before Attach
};

} // namespace zkt::sim

#endif

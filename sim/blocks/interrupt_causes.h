// Interrupt causes of a device model: a cause register that clears when read,
// a register whose written ones raise causes, and a mask set and cleared by
// written ones. A raised cause that the mask lets through signals the
// function's interrupt, on the MSI-X vector its cause is routed to. Models
// raise causes on their events; software sees them through the registers.
#ifndef ZKT_SIM_INTERRUPT_CAUSES_H
#define ZKT_SIM_INTERRUPT_CAUSES_H

#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "sim/blocks/register_file.h"
#include "zel_types.h"

namespace zkt::sim {

class SimFunction;
struct Simulation;

// Byte offsets of the four registers in the model's BAR.
struct InterruptCauseLayout {
    u64 cause = 0x00C0;      // read: the raised causes, cleared by the read
    u64 cause_set = 0x00C8;  // written ones raise causes
    u64 mask_set = 0x00D0;   // written ones enable causes; reads give the mask
    u64 mask_clear = 0x00D8; // written ones disable causes
    u32 cause_set_ignores = 0; // cause bits the cause-set register does not raise (a fault)
    bool keep_written = false; // the cause-set and mask-clear registers read back what was written
};

class InterruptCauses {
public:
    using Deliver = std::function<void(unsigned vector)>;

    // Installs the registers' behaviour in a register file; the hooks keep the
    // returned block alive as long as the register file lives.
    static std::shared_ptr<InterruptCauses> Attach(RegisterFile &bar, const InterruptCauseLayout &layout,
                                                   Deliver deliver);

    // A device event: the causes are raised and, where the mask lets them
    // through, the interrupt is signalled.
    void Raise(u32 causes);
    // Routes causes to an MSI-X vector (all causes go to vector 0 unless routed).
    void Route(u32 causes, unsigned vector);

    u32 mask() const;
    u32 raised() const;
    unsigned signals() const;

    InterruptCauses(RegisterFile &bar, const InterruptCauseLayout &layout, Deliver deliver);

private:
    void Signal(u32 causes);
    void SetMask(u32 before, u32 mask);

    RegisterFile &bar_;
    InterruptCauseLayout layout_;
    Deliver deliver_;
    mutable std::mutex mutex_;
    std::map<unsigned, unsigned> vectors_; // cause bit -> vector
    unsigned signals_ = 0;
};

// The causes of a simulated function's model (a register-file model), its
// interrupts delivered through the simulation's kernel driver; writes that
// unmask an MSI-X vector send what is pending on it. Null when the function
// has no register-file BAR there.
std::shared_ptr<InterruptCauses> AttachInterruptCauses(Simulation &simulation, SimFunction &function, int bar = 0,
                                                       const InterruptCauseLayout &layout = {});

} // namespace zkt::sim

#endif

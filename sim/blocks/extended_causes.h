// Extended interrupt causes of a device model: a cause-set register, mask
// set and clear registers, an auto-clear register and a cause register
// cleared by its read, at the offsets the family's layout gives. A raised
// cause the mask lets through is sent as the MSI-X message of its vector (or
// as the function's MSI message while MSI is on): the vector whose
// allocation register holds the cause bit when the layout has allocation
// registers, else the vector of the cause's bit number. A masked vector keeps
// its message pending (the pending-bit array's first dword is mirrored into a
// register of the layout as it changes) and sends it once software unmasks
// it. An auto-clear cause leaves the cause register when its message is
// signalled.
#ifndef ZKT_SIM_EXTENDED_CAUSES_H
#define ZKT_SIM_EXTENDED_CAUSES_H

#include "sim/core/device_model.h"
#include "zel_types.h"

namespace zkt::sim {

class RegisterFile;
class RegisterFileModel;

struct ExtendedCauseLayout {
    u32 cause_set, mask_set, mask_clear, auto_clear, cause;
    u32 pending_mirror = 0;        // 0: none
    u32 vector_allocation = 0;     // first allocation register (0: by bit number)
    u32 allocation_registers = 0;  // how many
};

class ExtendedCauses {
public:
    // Installs the registers in the model's BAR 0.
    void Attach(RegisterFileModel &model, const DeviceHost &host, const ExtendedCauseLayout &layout);
    // A device event raising causes.
    void Raise(u32 causes);
    // A device reset: every cause masked.
    void Reset() { mask_ = 0; }
    // Messages sent so far (a masked vector's counts once it is sent).
    unsigned messages() const { return messages_; }
    // Knob (tests): these causes still reach the cause register, but their
    // messages are lost.
    void SetLostMessages(u32 causes) { lost_ = causes; }

private:
    int VectorOf(u32 bit) const;
    void MirrorPendingBits();

    RegisterFile *bar_ = nullptr;
    DeviceHost host_;
    ExtendedCauseLayout layout_ = {};
    u32 mask_ = 0;
    u32 lost_ = 0;
    unsigned messages_ = 0;
};

} // namespace zkt::sim

#endif

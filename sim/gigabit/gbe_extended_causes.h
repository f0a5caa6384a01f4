// The extended interrupt causes of the ZV15 generation and later: the cause
// set (EICS 0x1520), mask set and clear (EIMS 0x1524, EIMC 0x1528), auto-clear
// (EIAC 0x152C) and cause read (EICR 0x1580, cleared by the read) registers.
// A raised cause the mask lets through is sent as the MSI-X message of its
// vector: on the ZV15 the vector whose allocation register (0x1600 + 4 x
// vector) holds the cause bit, on later parts the vector of the cause's bit
// number. A masked vector keeps its message pending (the pending-bit array
// is mirrored into PBACL 0x5B68 as it changes) and sends it once software unmasks it. An
// auto-clear cause leaves EICR when its message is signalled. On the ZV15 the
// legacy "other causes" bit (ICR bit 26) raises extended cause 31 once the
// legacy mask lets it through.
#ifndef ZKT_SIM_GBE_EXTENDED_CAUSES_H
#define ZKT_SIM_GBE_EXTENDED_CAUSES_H

#include "sim/core/device_model.h"
#include "zel_types.h"

namespace zkt::sim {

class RegisterFile;
class RegisterFileModel;

class GbeExtendedCauses {
public:
    static constexpr u32 kEics = 0x1520, kEims = 0x1524, kEimc = 0x1528, kEiac = 0x152C, kEicr = 0x1580;
    static constexpr u32 kVectorAllocation = 0x1600;
    static constexpr u32 kPbacl = 0x5B68;
    static constexpr u32 kOtherCauses = 0x4000000;    // ICR bit 26
    static constexpr u32 kOtherExtended = 0x80000000u; // EICR bit 31
    static constexpr unsigned kOtherVector = 1;       // the legacy block's route for it

    // Installs the registers for the module's MAC type code of the port;
    // nothing before the ZV15 generation (code 61).
    void Attach(RegisterFileModel &model, const DeviceHost &host, u32 code);
    // A device event raising extended causes.
    void Raise(u32 causes);
    // A device reset: every cause masked.
    void Reset() { mask_ = 0; }
    // Messages sent so far (a masked vector's counts once it is sent).
    unsigned messages() const { return messages_; }

private:
    int VectorOf(u32 bit) const;
    // PBACL takes the pending-bit array's first dword after each change.
    void MirrorPendingBits();

    RegisterFile *bar_ = nullptr;
    DeviceHost host_;
    u32 code_ = 0;
    u32 mask_ = 0;
    unsigned messages_ = 0;
};

} // namespace zkt::sim

#endif

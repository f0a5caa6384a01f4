// The extended interrupt causes of the ZV15 generation and later
// (sim/blocks/extended_causes.h): the cause set (EICS 0x1520), mask set and
// clear (EIMS 0x1524, EIMC 0x1528), auto-clear (EIAC 0x152C) and cause read
// (EICR 0x1580, cleared by the read) registers, the pending bits mirrored into
// PBACL 0x5B68. On the ZV15 a cause goes to the vector whose allocation
// register (0x1600 + 4 x vector) holds its bit, on later parts to the vector
// of its bit number. On the ZV15 the legacy "other causes" bit (ICR bit 26)
// raises extended cause 31 once the legacy mask lets it through.
#ifndef ZKT_SIM_GBE_EXTENDED_CAUSES_H
#define ZKT_SIM_GBE_EXTENDED_CAUSES_H

#include "sim/blocks/extended_causes.h"

namespace zkt::sim {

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
    void Raise(u32 causes) { causes_.Raise(causes); }
    // Causes raised into EICR as ever whose MSI-X messages never come.
    void SetLostMessages(u32 causes) { causes_.SetLostMessages(causes); }
    void Reset() { causes_.Reset(); }
    unsigned messages() const { return causes_.messages(); }

private:
    ExtendedCauses causes_;
};

} // namespace zkt::sim

#endif

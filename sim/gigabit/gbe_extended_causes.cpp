// The gigabit family's layout of the extended interrupt causes.
#include "sim/gigabit/gbe_extended_causes.h"

namespace zkt::sim {

namespace {

constexpr u32 kFirstExtendedCode = 61;
constexpr u32 kVectorsOfZv15 = 25;

} // namespace

void GbeExtendedCauses::Attach(RegisterFileModel &model, const DeviceHost &host, u32 code)
{
    if (code < kFirstExtendedCode)
        return;
    ExtendedCauseLayout layout = {kEics, kEims, kEimc, kEiac, kEicr, kPbacl};
    if (code == kFirstExtendedCode) {
        layout.vector_allocation = kVectorAllocation;
        layout.allocation_registers = kVectorsOfZv15;
    }
    causes_.Attach(model, host, layout);
}

} // namespace zkt::sim

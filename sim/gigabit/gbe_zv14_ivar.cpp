// The ZV14's IVAR routing of the legacy causes to MSI-X vectors.
#include "sim/gigabit/gbe_zv14_ivar.h"

#include "sim/blocks/interrupt_causes.h"
#include "sim/blocks/register_file.h"
#include "sim/core/interrupt_delivery.h"
#include "sim/core/machine.h"
#include "sim/gigabit/gbe_faults.h"

namespace zkt::sim {

namespace {

constexpr u16 kMsixEnable = 0x8000;
constexpr unsigned kEntries = 5;
constexpr u32 kValid = 0x8;
constexpr u32 kQueueCauses[kEntries - 1] = {1u << 20, 1u << 21, 1u << 22, 1u << 23};
constexpr u32 kOtherCauses = ~(kQueueCauses[0] | kQueueCauses[1] | kQueueCauses[2] | kQueueCauses[3]);

} // namespace

void GbeZv14Ivar::Attach(RegisterFile &registers, GbeFaults &faults, const DeviceHost &host)
{
    faults_ = &faults;
    host_ = host;
    registers.OnWrite(kIvar, [this](u64, u32, u32 after) { Route(after); });
    faults.SendVectors([this](unsigned vector) {
        if (vector == 0 || !host_.function || !host_.memory)
            return false;
        const MsixLayout msix = MsixLayoutOf(*host_.function);
        if (!msix.capability || !(host_.function->config().Get(msix.capability + 2, 2) & kMsixEnable))
            return false; // without MSI-X the causes signal as ever
        SignalInterrupt(*host_.function, *host_.memory, vector);
        return true;
    });
}

void GbeZv14Ivar::Route(u32 value)
{
    InterruptCauses *causes = faults_ ? faults_->causes() : nullptr;
    if (!causes)
        return;
    for (unsigned entry = 0; entry < kEntries; entry++) {
        const u32 field = (value >> (4 * entry)) & 0xF;
        const u32 bits = entry < kEntries - 1 ? kQueueCauses[entry] : kOtherCauses;
        causes->Route(bits, (field & kValid) ? field & 0x7 : 0);
    }
}

} // namespace zkt::sim

// The simulated 100-gigabit function's PCIe LCB window into the PCIe core.
#include "sim/ozuk/ozuk_lcb_window.h"

#include "sim/blocks/clear_by_write.h"

namespace zkt::sim {

namespace {

// Space 0's error and count registers whose written bits clear them: the
// CRC error count, the recovery receiver-detect status, the framing errors
// and the LTSSM errors.
constexpr ClearByWrite kClearByWrite[] = {
    {0x620, 0x00007FFFu}, {0x624, 0x7FFF0000u}, {0x99C, 0xFFFF0000u}, {0xB8C, 0x3FFFFFFFu}};

} // namespace

void OzukLcbWindow::Install(RegisterFile *registers)
{
    registers_ = registers;
    registers->OnRead(kControl, [this](u64, u32 value) {
        control_reads_++;
        if ((value & kAddressMask) == stuck_address_)
            return value | kBusy;
        if (busy_reads_ > 0) {
            busy_reads_--;
            return value | kBusy;
        }
        return value & ~kBusy;
    });
    registers->OnRead(kData, [this](u64, u32) { return Read(); });
    registers->OnWrite(kData, [this](u64, u32, u32 after) { Write(after); });
}

int OzukLcbWindow::Space() const
{
    const u32 code = registers_->Peek(kControl) >> 20 & 0x7F;
    return code == kSpace0Code ? 0 : code == kSpace1Code ? 1 : -1;
}

u32 OzukLcbWindow::Read()
{
    const u32 address = registers_->Peek(kControl) & kAddressMask;
    const int space = Space();
    if (space < 0)
        return 0xFFFFFFFFu;
    if (space == 0 && OzukLtssmLogger::Holds(address))
        return logger_.Read(address);
    u32 value = 0;
    core_.Read((u32)space, address, 31, 0, value);
    return value;
}

void OzukLcbWindow::Write(u32 value)
{
    const u32 address = registers_->Peek(kControl) & kAddressMask;
    const int space = Space();
    if (space == 0 && OzukLtssmLogger::Holds(address)) {
        logger_.Write(address, value);
    } else if (space >= 0) {
        const u32 before = core_.Peek((u32)space, address);
        core_.WriteField((u32)space, address, 31, 0, value);
        if (space == 0) {
            ApplyClearByWrite(kClearByWrite, core_, address, before, value);
            link_.Written(address, value);
        }
    }
}

} // namespace zkt::sim

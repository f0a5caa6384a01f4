// The faults of a gigabit port: their settings, the interrupt-cause registers
// they filter, the packet-buffer reads they spoil and the configuration
// writes they lose.
#include "sim/gigabit/gbe_faults.h"

#include "sim/blocks/interrupt_causes.h"
#include "sim/blocks/register_file.h"
#include "sim/core/config_space.h"
#include "sim/core/interrupt_delivery.h"
#include "sim/core/machine.h"
#include "sim/core/model_settings.h"
#include "sim/core/physical_memory.h"

namespace zkt::sim {

namespace {

constexpr u32 kFaultFifoWindow = 0x10000;     // the packet buffer's window in the register BAR
// Dwords from this number on get their read and write handlers in Attach; for lower ones FifoRead
// and FifoWritten have to be called from outside.
constexpr u32 kFaultPagedDwords = 1024; // dwords the paged window serves itself
constexpr u32 kFaultRegisterBarBytes = 0x20000;
constexpr u16 kFaultMsiEnable = 0x0001;
constexpr u16 kFaultMsi64Bit = 0x0080;

} // namespace

// Takes one setting per call. A key that is not a fault's returns true with *mine false, so a
// caller must look at *mine to know whether the value was used. The fields change only after the
// whole value has passed its checks.
bool GbeFaults::Configure(const std::string &key, const std::string &value, std::string *error, bool *mine)
{
    *mine = true;
    u64 n[3] = {};
    if (key == "fifo-stuck-bit") {
        // The window runs from 0x10000 to the end of the 0x20000-byte BAR, so 0x10000 / 4 = 0x4000
        // dwords fit. The bit limit of 31 keeps the shifts in FifoRead defined.
        if (!SplitSettingNumbers(value, n, 3) || n[0] >= (kFaultRegisterBarBytes - kFaultFifoWindow) / 4 || n[1] > 31 || n[2] > 1)
            return RefuseSetting(error, "fifo-stuck-bit must be <dword below 0x4000>:<bit 0-31>:<0 or 1>");
        stuck_ = true;
        stuck_dword_ = (u32)n[0];
        stuck_bit_ = (u32)n[1];
        stuck_level_ = (u32)n[2];
        return true;
    }
    if (key == "fifo-misread-once") {
        if (!ParseSettingU64(value, &n[0]) || n[0] >= (kFaultRegisterBarBytes - kFaultFifoWindow) / 4)
            return RefuseSetting(error, "fifo-misread-once must be a dword below 0x4000");
        // This only picks the dword. FifoWritten arms the misread, so a dword that has not been
        // written since still reads right.
        misread_ = true;
        misread_dword_ = (u32)n[0];
        return true;
    }
    if (key == "ics-ignores") {
        if (!ParseSettingU64(value, &n[0]) || n[0] > 0xFFFFFFFFull)
            return RefuseSetting(error, "ics-ignores must be a 32-bit mask");
        ics_ignores_ = (u32)n[0];
        return true;
    }
    if (key == "msi-data-xor") {
        if (!ParseSettingU64(value, &n[0]) || n[0] > 0xFFFF)
            return RefuseSetting(error, "msi-data-xor must be a 16-bit mask");
        msi_xor_ = (u16)n[0];
        return true;
    }
    if (key == "config-write-ignore") {
        // The offset must be a multiple of 4, which makes 0xFFC the last one. A count of 0 turns
        // the fault off.
        if (!SplitSettingNumbers(value, n, 2) || n[0] > 0xFFC || (n[0] & 3) || n[1] > 1000000)
            return RefuseSetting(error, "config-write-ignore must be <dword offset below 0x1000>:<count>");
        ignore_offset_ = (u32)n[0];
        ignore_left_ = (u32)n[1];
        return true;
    }
    if (key == "reset-stuck") {
        if (value != "0" && value != "1")
            return RefuseSetting(error, "reset-stuck must be 0 or 1");
        reset_stuck_ = value == "1";
        return true;
    }
    *mine = false;
    return true;
}

// The cause mask and the choice of faulty dwords are taken here once, so those settings must come
// before this call. The MSI mask and the lost configuration writes are looked up at each use and
// may change later. The handlers capture this object, which must stay in place as long as they can
// run.
void GbeFaults::Attach(RegisterFile &registers, const DeviceHost &host)
{
    host_ = host;
    InterruptCauseLayout layout;
    layout.cause_set_ignores = ics_ignores_;
    layout.keep_written = true; // the port's write-only registers read back as plain storage
    causes_ = InterruptCauses::Attach(registers, layout, [this](unsigned vector) {
        // Deliver runs only when there is no sender or the sender declines the vector. The
        // observer is told in both cases.
        if (!vector_sender_ || !vector_sender_(vector))
            Deliver();
        if (vector_observer_)
            vector_observer_(vector);
    });
    // Dwords past the paged window are plain storage (the older MACs reach
    // them through the direct window instead): their faults read here.
    for (u32 dword : {stuck_ ? stuck_dword_ : 0u, misread_ ? misread_dword_ : 0u}) {
        // A fault that is not set stands in the list as dword 0, which this test drops along with
        // the paged dwords.
        if (dword < kFaultPagedDwords)
            continue;
        registers.OnRead(kFaultFifoWindow + 4 * dword, [this, dword](u64, u32 value) { return FifoRead(dword, value); });
        registers.OnWrite(kFaultFifoWindow + 4 * dword, [this, dword](u64, u32, u32) { FifoWritten(dword); });
    }
}

u32 GbeFaults::FifoRead(u32 dword, u32 value)
{
    // The stuck bit is applied before the misread, so on a dword with both faults the inversion
    // wins once: bit 0 stuck at 1 reads 0 on the first read after a write, then 1 again.
    if (stuck_ && dword == stuck_dword_)
        value = stuck_level_ ? value | (1u << stuck_bit_) : value & ~(1u << stuck_bit_);
    if (misread_armed_ && dword == misread_dword_) {
        misread_armed_ = false;
        value ^= 1u;
    }
    return value;
}

void GbeFaults::FifoWritten(u32 dword)
{
    if (misread_ && dword == misread_dword_)
        misread_armed_ = true;
}

bool GbeFaults::SwallowConfigWrite(u32 offset, unsigned width)
{
    // A write is lost when it touches any byte of the dword, and only such writes use up the
    // count. With offset 0x10, two bytes at 0x12 are lost, while a write at 0x14 passes.
    if (!ignore_left_ || offset + width <= ignore_offset_ || offset >= ignore_offset_ + 4)
        return false;
    ignore_left_--;
    return true;
}

void GbeFaults::Deliver()
{
    // The normal interrupt has to go first: the altered data written below must land after it to
    // be what remains in memory.
    if (host_.raise_interrupt)
        host_.raise_interrupt();
    if (!msi_xor_ || !host_.function || !host_.memory)
        return;
    // The message went out as programmed; what lands carries other data.
    ConfigSpace &config = host_.function->config();
    // Without an MSI capability the control word counts as 0, so the enable test below ends the
    // delivery.
    const u8 msi = config.FindCapability(kCapMsi);
    const u16 control = msi ? (u16)config.Get(msi + 2, 2) : 0;
    if (!(control & kFaultMsiEnable))
        return;
    const bool wide = (control & kFaultMsi64Bit) != 0;
    u64 address = config.Get(msi + 4, 4);
    if (wide)
        address |= (u64)config.Get(msi + 8, 4) << 32;
    // A message addressed to the interrupt range stays as raise_interrupt sent it; only one aimed
    // elsewhere in memory gets altered data.
    if (address >= kInterruptMessageBase && address < kInterruptMessageBase + kInterruptMessageSize)
        return;
    // The data word follows the address: at +8 after a 32-bit address, at +12 when the upper half
    // takes +8. Data 0x4021 with mask 0x0001 lands as 0x4020.
    const u16 data = (u16)(config.Get(msi + (wide ? 12 : 8), 2) ^ msi_xor_);
    host_.memory->Write(address, &data, sizeof(data));
}

} // namespace zkt::sim

// The register windows of the simulated 40-gigabit function.
#include "sim/brenmoor/brenmoor_windows.h"

#include "sim/brenmoor/brenmoor_serdes_config.h"

namespace zkt::sim {

namespace {

// The block's multiplexer as the family's two-port adapter leaves it: two
// ports of four lanes each, ports 0 and 1 active.
constexpr u32 kMux0 = 0x6C93, kMux1 = 0x1A50, kLaneReg2 = 0, kLaneReg3 = 0;
constexpr u8 kActivePorts = 0x03;
constexpr u32 kVomStart = 0x660;
constexpr u32 kLinkRestart = 1u << 31; // of the link-mode configuration
constexpr u32 kMacRegisters[] = {brenmoor_serdes::kAnState, brenmoor_serdes::kLinkConfig};

} // namespace

BrenmoorWindows::BrenmoorWindows() : serdes_(kMux0, kMux1, kLaneReg2, kLaneReg3, kActivePorts) {}

void BrenmoorWindows::SetFlowControlRefusals(u32 refusals)
{
    flow_control_refusals_ = refusals;
    if (registers_ && refusals)
        registers_->Poke(kFlowControl + 4 * port_, 1);
}

bool BrenmoorWindows::FailsRead(u64 offset) const
{
    if (!registers_)
        return false;
    if (offset == kTeskAddress || offset == kTeskData)
        return serdes_.ReadFault(BrenmoorHssModel::kSerdes, registers_->Peek(kTeskAddress)) != 0;
    for (u32 base : kMacRegisters) {
        if (offset >= base && offset < base + 16 && (offset - base) % 4 == 0)
            return serdes_.ReadFault(BrenmoorHssModel::kMac, (u32)offset) != 0;
    }
    return false;
}

void BrenmoorWindows::Install(RegisterFile *registers, u32 port, VirtualClock *clock)
{
    registers_ = registers;
    port_ = port;
    serdes_.SetClock(clock);
    lcb_.SetClock(clock);
    counters_.Install(registers, clock, {0x9C48C, 0x9C490, 0x9C494, 0x9C4A4});
    RegisterFile &r = *registers;

    // The TESK window: the data register is the addressed SerDes register.
    r.OnRead(kTeskAddress, [this](u64, u32 value) { return tesk_reads_back_ ? value : value ^ 0x1u; });
    r.OnRead(kTeskData, [this](u64, u32) {
        u32 value = 0;
        serdes_.Read(0, registers_->Peek(kTeskAddress), 31, 0, value);
        return value;
    });
    r.OnWrite(kTeskData, [this](u64, u32, u32 after) {
        const u32 offset = registers_->Peek(kTeskAddress);
        u32 before = 0;
        serdes_.Read(BrenmoorHssModel::kSerdes, offset, 31, 0, before);
        serdes_.WriteField(BrenmoorHssModel::kSerdes, offset, 31, 0, after);
        if ((offset & 0xFFF) == kVomStart && (after & 1) && !(before & 1))
            serdes_.Write(BrenmoorHssModel::kSerdes, offset, 0, 0, 1);
    });

    // The port MAC registers of the block (autonegotiation state, link mode).
    for (u32 base : kMacRegisters) {
        for (u32 p = 0; p < 4; p++) {
            const u32 reg = base + 4 * p;
            r.OnRead(reg, [this, reg](u64, u32) {
                u32 value = 0;
                serdes_.Read(BrenmoorHssModel::kMac, reg, 31, 0, value);
                return value;
            });
            const bool restarts = base == brenmoor_serdes::kLinkConfig && p == (port_ & 3);
            r.OnWrite(reg, [this, reg, restarts](u64, u32, u32 after) {
                serdes_.WriteField(BrenmoorHssModel::kMac, reg, 31, 0, after);
                if (restarts && (after & kLinkRestart) && link_restart_)
                    link_restart_();
            });
        }
    }

    // The analog window of the PCIe lanes.
    r.OnRead(kAnalogData, [this](u64, u32) {
        u32 value = 0;
        serdes_.Read(BrenmoorHssModel::kAnalog, registers_->Peek(kAnalogAddress), 31, 0, value);
        return value;
    });
    r.OnWrite(kAnalogData, [this](u64, u32, u32 after) { serdes_.WriteAnalog(registers_->Peek(kAnalogAddress), after); });

    // The LCB window: bits 19-0 of the address register select the register.
    r.OnRead(kLcbAddress, [this](u64, u32 value) {
        lcb_address_reads_++;
        if (lcb_busy_reads_ > 0) {
            lcb_busy_reads_--;
            return value | kLcbBusy;
        }
        return value & ~kLcbBusy;
    });
    r.OnRead(kLcbData, [this](u64, u32) { return lcb_.ReadRegister(registers_->Peek(kLcbAddress) & 0xFFFFF); });
    r.OnWrite(kLcbData, [this](u64, u32, u32 after) { lcb_.WriteRegister(registers_->Peek(kLcbAddress) & 0xFFFFF, after); });

    // Flow control of the port: a write of 0 refused while refusals are left.
    const u32 flow = kFlowControl + 4 * port;
    if (flow_control_refusals_)
        r.Poke(flow, 1);
    r.OnWrite(flow, [this, flow](u64, u32 before, u32 after) {
        if (after == 0 && flow_control_refusals_ > 0) {
            flow_control_refusals_--;
            registers_->Poke(flow, before);
        }
    });
}

} // namespace zkt::sim

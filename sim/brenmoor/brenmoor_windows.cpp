// The register windows of the simulated 40-gigabit function.
#include "sim/brenmoor/brenmoor_windows.h"

namespace zkt::sim {

BrenmoorWindows::BrenmoorWindows()
{
    lcb_.Define(0, kLtssmRegister, kLtssmLinkUp);
}

void BrenmoorWindows::SetFlowControlRefusals(u32 refusals)
{
    flow_control_refusals_ = refusals;
    if (registers_ && refusals)
        registers_->Poke(kFlowControl + 4 * port_, 1);
}

void BrenmoorWindows::Install(RegisterFile *registers, u32 port)
{
    registers_ = registers;
    port_ = port;
    RegisterFile &r = *registers;

    // The TESK window: the data register is the addressed SerDes register.
    r.OnRead(kTeskAddress, [this](u64, u32 value) { return tesk_reads_back_ ? value : value ^ 0x1u; });
    r.OnRead(kTeskData, [this](u64, u32) {
        u32 value = 0;
        serdes_.Read(0, registers_->Peek(kTeskAddress), 31, 0, value);
        return value;
    });
    r.OnWrite(kTeskData, [this](u64, u32, u32 after) { serdes_.WriteField(0, registers_->Peek(kTeskAddress), 31, 0, after); });

    // The analog window of the PCIe lanes.
    r.OnRead(kAnalogData, [this](u64, u32) {
        u32 value = 0;
        analog_.Read(0, registers_->Peek(kAnalogAddress), 31, 0, value);
        return value;
    });
    r.OnWrite(kAnalogData, [this](u64, u32, u32 after) {
        const u32 address = registers_->Peek(kAnalogAddress);
        analog_.WriteField(0, address, 31, 0, after);
        pcie_.AnalogWritten(analog_, address, after);
    });

    // The LCB window: bits 19-0 of the address register select the register.
    r.OnRead(kLcbAddress, [this](u64, u32 value) {
        lcb_address_reads_++;
        if (lcb_busy_reads_ > 0) {
            lcb_busy_reads_--;
            return value | kLcbBusy;
        }
        return value & ~kLcbBusy;
    });
    r.OnRead(kLcbData, [this](u64, u32) {
        u32 value = 0;
        lcb_.Read(0, registers_->Peek(kLcbAddress) & 0xFFFFF, 31, 0, value);
        return value;
    });
    r.OnWrite(kLcbData, [this](u64, u32, u32 after) {
        const u32 offset = registers_->Peek(kLcbAddress) & 0xFFFFF;
        const u32 before = lcb_.Peek(0, offset);
        lcb_.WriteField(0, offset, 31, 0, after);
        pcie_.LcbWritten(lcb_, offset, before, after);
    });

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

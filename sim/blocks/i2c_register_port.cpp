// A hand-driven two-wire bus behind one register, with its VCD trace.
#include "sim/blocks/i2c_register_port.h"

#include "sim/core/model_settings.h"
#include "sim/core/virtual_clock.h"

namespace zkt::sim {

bool I2cRegisterPort::OpenTrace(const std::string &path)
{
    if (!trace_.Open(path, "1 ns", "i2c", {"scl", "sda"}))
        return false;
    traced_clock_ = traced_data_ = -1;
    traced_until_ = 0;
    if (registers_)
        Trace();
    return true;
}

bool I2cRegisterPort::Configure(const std::string &key, const std::string &value, std::string *error,
                                bool *handled)
{
    *handled = true;
    if (key == "i2c-trace") {
        if (!OpenTrace(value))
            return RefuseSetting(error, "i2c-trace: the file cannot be written");
        return true;
    }
    if (key == "i2c-ack") {
        if (value != "normal" && value != "none" && value != "late")
            return RefuseSetting(error, "i2c-ack is normal, none or late");
        bus_->SetNeverAcknowledge(value == "none");
        bus_->SetLateAcknowledge(value == "late" ? kLateAckSenses : 0);
        return true;
    }
    *handled = false;
    return false;
}

void I2cRegisterPort::Install(RegisterFile *registers, VirtualClock *clock, const Layout &layout)
{
    registers_ = registers;
    clock_ = clock;
    layout_ = layout;
    registers_->Poke(layout_.reg, layout_.clk_out | layout_.data_out | layout_.data_oe_n | layout_.clk_oe_n);
    registers_->OnWrite(layout_.reg, [this](u64, u32, u32 after) { OnWrite(after); });
    registers_->OnRead(layout_.reg, [this](u64, u32 value) { return OnRead(value); });
    Trace();
}

void I2cRegisterPort::OnWrite(u32 value)
{
    const bool clock = (value & layout_.clk_out) || (layout_.clk_oe_n && (value & layout_.clk_oe_n));
    const bool data = (value & layout_.data_out) || (layout_.data_oe_n && (value & layout_.data_oe_n));
    bus_->Drive(clock, data);
    Trace();
}

u32 I2cRegisterPort::OnRead(u32 value)
{
    value &= ~(layout_.clk_in | layout_.data_in);
    if (bus_->Clock())
        value |= layout_.clk_in;
    if (bus_->SenseData())
        value |= layout_.data_in;
    Trace();
    return value;
}

void I2cRegisterPort::Trace()
{
    if (!trace_.is_open())
        return;
    const u64 ns = clock_ ? clock_->Peek() : 0;
    // The sensed lines, without the stretching count a sense of the clock uses up.
    const int data = bus_->Data() ? 1 : 0;
    const u32 stored = registers_ ? registers_->Peek(layout_.reg) : 0;
    const int clock = ((stored & layout_.clk_out) || (layout_.clk_oe_n && (stored & layout_.clk_oe_n))) ? 1 : 0;
    if (clock == traced_clock_ && data == traced_data_)
        return;
    // A reader takes a level as lasting until the next time stamp: each change
    // is followed by one a nanosecond later, so the last one is seen too.
    const u64 at = ns > traced_until_ ? ns : traced_until_;
    trace_.Sample(at, {clock, data});
    traced_until_ = at + 1;
    trace_.Mark(traced_until_);
    traced_clock_ = clock;
    traced_data_ = data;
}

} // namespace zkt::sim

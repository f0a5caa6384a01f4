// The module cage's two-wire bus of the 10-gigabit controller model.
#include "sim/dulme/dulme_i2c.h"

#include "sim/core/model_settings.h"
#include "sim/core/virtual_clock.h"

namespace zkt::sim {

namespace {

// A module kind: identifier and the compliance bytes the identification reads.
struct ModuleKind {
    const char *name;
    u8 identifier;
    u8 ten_g, one_g, cable, cable_spec; // SFP+ bytes 3, 6, 8, 60
    u8 qsfp_compliance, qsfp_one_g;     // QSFP+ bytes 131, 134
};
constexpr ModuleKind kKinds[] = {
    {"sr", 0x03, 0x10, 0, 0, 0, 0, 0},          {"lr", 0x03, 0x20, 0, 0, 0, 0, 0},
    {"er", 0x03, 0x80, 0, 0, 0, 0, 0},          {"da-passive", 0x03, 0, 0, 0x04, 0, 0, 0},
    {"da-active", 0x03, 0, 0, 0x08, 0x04, 0, 0}, {"1000base-t", 0x03, 0, 0x08, 0, 0, 0, 0},
    {"sx", 0x03, 0, 0x01, 0, 0, 0, 0},          {"lx", 0x03, 0, 0x02, 0, 0, 0, 0},
    {"sx-sr", 0x03, 0x10, 0x01, 0, 0, 0, 0},    {"lx-lr", 0x03, 0x20, 0x02, 0, 0, 0, 0},
    {"qsfp-sr", 0x0D, 0, 0, 0, 0, 0x10, 0x01},  {"qsfp-lr", 0x0D, 0, 0, 0, 0, 0x20, 0},
    {"qsfp-passive", 0x0D, 0, 0, 0, 0, 0x08, 0}, {"qsfp-active", 0x0D, 0, 0, 0, 0, 0x01, 0},
};

struct Vendor {
    const char *name;
    u8 oui[3];
};
constexpr Vendor kVendors[] = {{"corvane", {0x00, 0x1E, 0x5A}},
                               {"tyco", {0x00, 0x40, 0x76}},
                               {"finisar", {0x00, 0x90, 0x65}},
                               {"kelvra", {0x00, 0x17, 0x6A}},
                               {"other", {0x00, 0x0A, 0xBC}}};

} // namespace

DulmeI2c::DulmeI2c()
{
    bus_.Attach(&module_);
    bus_.Attach(&sensor_);
}

DulmeI2c::~DulmeI2c()
{
    if (trace_)
        fclose(trace_);
}

bool DulmeI2c::SetModule(const std::string &kind, const std::string &vendor)
{
    const Vendor *chosen = nullptr;
    for (const Vendor &v : kVendors) {
        if (vendor == v.name)
            chosen = &v;
    }
    if (!chosen)
        return false;
    if (kind == "none") {
        module_.SetPresent(false);
        kind_ = kind;
        vendor_ = vendor;
        return true;
    }
    for (const ModuleKind &k : kKinds) {
        if (kind != k.name)
            continue;
        for (unsigned i = 0; i < 256; i++)
            module_.Poke(i, 0);
        module_.Poke(0, k.identifier);
        const bool qsfp = k.identifier == 0x0D;
        const unsigned oui = qsfp ? 165 : 37;
        for (unsigned i = 0; i < 3; i++)
            module_.Poke(oui + i, chosen->oui[i]);
        if (qsfp) {
            module_.Poke(131, k.qsfp_compliance);
            module_.Poke(134, k.qsfp_one_g);
            module_.Poke(130, 0x07);
        } else {
            module_.Poke(3, k.ten_g);
            module_.Poke(6, k.one_g);
            module_.Poke(8, k.cable);
            module_.Poke(60, k.cable_spec);
            module_.FixChecksums();
        }
        module_.SetPresent(true);
        kind_ = kind;
        vendor_ = vendor;
        return true;
    }
    return false;
}

bool DulmeI2c::Configure(const std::string &key, const std::string &value, std::string *error, bool *handled)
{
    *handled = true;
    if (key == "module") {
        if (!SetModule(value, vendor_))
            return RefuseSetting(error, "module is none, sr, lr, er, da-passive, da-active, 1000base-t, sx, lx, sx-sr, "
                                        "lx-lr, qsfp-sr, qsfp-lr, qsfp-passive or qsfp-active");
        configured_ = true;
        return true;
    }
    if (key == "module-vendor") {
        const std::string kind = kind_.empty() ? "sr" : kind_;
        if (!SetModule(kind, value))
            return RefuseSetting(error, "module-vendor is corvane, tyco, finisar, kelvra or other");
        configured_ = configured_ || !kind_.empty();
        return true;
    }
    if (key == "i2c-trace") {
        if (trace_)
            fclose(trace_);
        trace_ = fopen(value.c_str(), "w");
        if (!trace_)
            return RefuseSetting(error, "i2c-trace: the file cannot be written");
        fprintf(trace_, "$timescale 1 ns $end\n$scope module i2c $end\n$var wire 1 ! scl $end\n"
                        "$var wire 1 \" sda $end\n$upscope $end\n$enddefinitions $end\n");
        traced_clock_ = traced_data_ = -1;
        traced_until_ = 0;
        return true;
    }
    *handled = false;
    return false;
}

void DulmeI2c::Install(RegisterFile *registers, VirtualClock *clock, const Layout &layout, bool sfp_cage)
{
    registers_ = registers;
    clock_ = clock;
    layout_ = layout;
    if (!configured_)
        (void)SetModule(sfp_cage ? "sr" : "none", vendor_);
    registers_->Poke(layout_.reg, layout_.clk_out | layout_.data_out | layout_.data_oe_n | layout_.clk_oe_n);
    registers_->OnWrite(layout_.reg, [this](u64, u32, u32 after) { OnWrite(after); });
    registers_->OnRead(layout_.reg, [this](u64, u32 value) { return OnRead(value); });
    Trace();
}

void DulmeI2c::OnWrite(u32 value)
{
    const bool clock = (value & layout_.clk_out) || (layout_.clk_oe_n && (value & layout_.clk_oe_n));
    const bool data = (value & layout_.data_out) || (layout_.data_oe_n && (value & layout_.data_oe_n));
    bus_.Drive(clock, data);
    Trace();
}

u32 DulmeI2c::OnRead(u32 value)
{
    value &= ~(layout_.clk_in | layout_.data_in);
    if (bus_.Clock())
        value |= layout_.clk_in;
    if (bus_.Data())
        value |= layout_.data_in;
    Trace();
    return value;
}

void DulmeI2c::Trace()
{
    if (!trace_)
        return;
    const u64 ns = clock_ ? clock_->Peek() : 0;
    // The sensed lines, without the stretching count a sense of the clock uses up.
    const int data = bus_.Data() ? 1 : 0;
    const u32 stored = registers_ ? registers_->Peek(layout_.reg) : 0;
    const int clock = ((stored & layout_.clk_out) || (layout_.clk_oe_n && (stored & layout_.clk_oe_n))) ? 1 : 0;
    if (clock == traced_clock_ && data == traced_data_)
        return;
    // A reader takes a level as lasting until the next time stamp: each change
    // is followed by one a nanosecond later, so the last one is seen too.
    const u64 at = ns > traced_until_ ? ns : traced_until_;
    fprintf(trace_, "#%llu\n", (unsigned long long)at);
    if (clock != traced_clock_)
        fprintf(trace_, "%d!\n", clock);
    if (data != traced_data_)
        fprintf(trace_, "%d\"\n", data);
    traced_until_ = at + 1;
    fprintf(trace_, "#%llu\n", (unsigned long long)traced_until_);
    fflush(trace_);
    traced_clock_ = clock;
    traced_data_ = data;
}

} // namespace zkt::sim

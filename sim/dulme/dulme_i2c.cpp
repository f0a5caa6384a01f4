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

// The name is only matched against the setting; the module's memory receives just the three OUI
// bytes.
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

// The bus is given the addresses of two members, which hold for the object's life because the
// class cannot be copied.
DulmeI2c::DulmeI2c()
{
    bus_.Attach(&module_);
    bus_.Attach(&sensor_);
}

DulmeI2c::~DulmeI2c() = default;

// The vendor is checked first, even for an empty cage, so a refusal leaves the module and both
// stored names unchanged. Storing both names on success lets Configure change one and keep the
// other.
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
        // Only the presence changes here; the old contents stay until the next kind is plugged in.
        module_.SetPresent(false);
        kind_ = kind;
        vendor_ = vendor;
        return true;
    }
    for (const ModuleKind &k : kKinds) {
        if (kind != k.name)
            continue;
        // Clearing first keeps a former kind from showing through: after qsfp-sr, a change to sr
        // would otherwise leave 0x10 at byte 131.
        for (unsigned i = 0; i < 256; i++)
            module_.Poke(i, 0);
        module_.Poke(0, k.identifier);
        const bool qsfp = k.identifier == 0x0D;
        // The two memory layouts keep the OUI in different places: finisar puts 00 90 65 at bytes
        // 37-39 of an SFP+ module, but at 165-167 of a QSFP+ one.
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
            // The checksums cover bytes poked above, so they are computed last.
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
        // The stored vendor is the default or one accepted earlier, so a refusal here means an
        // unknown kind.
        if (!SetModule(value, vendor_))
            return RefuseSetting(error, "module is none, sr, lr, er, da-passive, da-active, 1000base-t, sx, lx, sx-sr, "
                                        "lx-lr, qsfp-sr, qsfp-lr, qsfp-passive or qsfp-active");
        configured_ = true;
        return true;
    }
    if (key == "module-vendor") {
        // The kind is empty until a module is first accepted, and SetModule refuses an empty kind,
        // so sr stands in for it.
        const std::string kind = kind_.empty() ? "sr" : kind_;
        if (!SetModule(kind, value))
            return RefuseSetting(error, "module-vendor is corvane, tyco, finisar, kelvra or other");
        configured_ = configured_ || !kind_.empty();
        return true;
    }
    if (key == "i2c-trace" || key == "i2c-ack")
        return port_.Configure(key, value, error, handled);
    *handled = false;
    return false;
}

void DulmeI2c::Install(RegisterFile *registers, VirtualClock *clock, const Layout &layout, bool sfp_cage)
{
    // Settings must come before this call to take the place of the default. A direct SetModule
    // call does not set configured_, so a module chosen that way before Install is replaced.
    if (!configured_)
        (void)SetModule(sfp_cage ? "sr" : "none", vendor_);
    port_.Install(registers, clock, layout);
}

} // namespace zkt::sim

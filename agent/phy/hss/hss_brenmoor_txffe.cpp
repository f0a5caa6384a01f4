// HSS_Brenmoor's transmit FFE: the coefficient register of a lane's mode,
// reading, reporting and writing Cm1, C0 and C1 (7 bits each) with the
// override and load bits.
#include <cstdio>
#include <string>

#include "adapter.h"
#include "command_checks.h"
#include "function_info.h"
#include "hss_brenmoor.h"
#include "io_controller.h"
#include "number_word.h"
#include "sim/brenmoor/brenmoor_serdes_config.h"

namespace bs = brenmoor_serdes;

namespace {

// The coefficient register of an HSS mode.
u32 OffsetOfMode(u32 mode)
{
    // All offsets lie below 0x1000, which leaves the bits from 12 up free for the physical lane.
    // Modes not listed share 0x820, the same fallback the lookup by name uses.
    switch (mode) {
    case HSS_MODE_XAUI: case HSS_MODE_KX: case HSS_MODE_SFI1G: return 0x828;
    case HSS_MODE_CX4: case HSS_MODE_KX4: return 0x818;
    case HSS_MODE_KR: case HSS_MODE_CR4: case HSS_MODE_KR4: return 0x82C;
    case HSS_MODE_XLAUI: return 0x824;
    case HSS_MODE_SFPCU: return 0x81C;
    default: return 0x820;
    }
}

// The coefficient register of a mode name the adapter reports, and whether
// the mode trains; a name not listed counts as none.
struct NamedOffset {
    const char *name;
    u32 offset;
    bool flag;
};
// The combined name CR4/KR4 is listed because names are compared whole.
constexpr NamedOffset kNamedOffsets[] = {
    {"KX", 0x828, false},  {"XAUI", 0x828, false}, {"CX4", 0x818, false},    {"KX4", 0x818, false},
    {"CR1", 0x820, true},  {"KR", 0x82C, true},    {"CR4", 0x82C, true},     {"KR4", 0x82C, true},
    {"CR4/KR4", 0x82C, true}, {"XLAUI", 0x824, false},
};

// The three fields of the coefficient register.
constexpr HssCoefficientField kFields[] = {
    {HSS_SET_CM1, 6, 0, &HSS_SETTING::cm1, "Cm1"},
    {HSS_SET_C0, 13, 7, &HSS_SETTING::c0, "C0"},
    {HSS_SET_C1, 20, 14, &HSS_SETTING::c1, "C1"},
};

void Send(const std::string &text)
{
    vexasend(text.c_str(), PRI_SILENT);
}

} // namespace

// One mode is read for the whole mask, so all its lanes use the same register offset.
u32 HSS_Brenmoor::GetTxffeAddress(_tdwLanes lanes)
{
    return OffsetOfMode(GetLinkMode(lanes).mode);
}

u32 HSS_Brenmoor::GetTxffeAddress(std::string lane, u32 &offset, bool &flag)
{
    // A laneCount of 0 is refused first, as laneCount - 1 would not be a usable upper limit.
    if (laneCount == 0 || !ReadDecimal(lane, laneCount - 1))
        return 1;
    std::string speed, mode;
    if (adapter->GetCurrentLinkMode(lane, speed, mode))
        return 1;
    // These values stay in place for a mode name without a row, so an unknown mode succeeds with
    // the default register and no training.
    offset = 0x820;
    flag = false;
    for (const NamedOffset &row : kNamedOffsets) {
        if (mode == row.name) {
            offset = row.offset;
            flag = row.flag;
        }
    }
    return 0;
}

// coefs is indexed by the port's lane, not by position in the mask, so it must reach up to the
// highest lane selected. Entries of other lanes are not written.
u32 HSS_Brenmoor::GetTXFFE(_tdwLanes lanes, BrenmoorCoefs *coefs)
{
    const u32 offset = GetTxffeAddress(lanes);
    ForLanes(lanes, [&](u32 j, u32 lane) {
        const u32 value = ReadLane(lane, offset, 20, 0);
        // A value of 0xD405 splits into Cm1 = 5, C0 = 40 and C1 = 3.
        coefs[j] = {static_cast<u8>(value & 0x7F), static_cast<u8>((value >> 7) & 0x7F),
                    static_cast<u8>((value >> 14) & 0x7F)};
    });
    return 0;
}

u32 HSS_Brenmoor::GetTXFFE(CFunctionInfo *record, u8)
{
    BrenmoorCoefs coefs[32];
    GetTXFFE(0x0F, coefs);
    for (u32 j = 0; j < laneCount && j < physicalLanes.size(); j++) {
        const std::string mode = GetLinkMode(0x0F).name;
        // The registers are read even without a record; just the reporting is skipped.
        if (!record)
            continue;
        record->AddResult("Lane", static_cast<u8>(j));
        record->AddResult("PhysicalLane", physicalLanes[j]);
        record->AddResult("Mode", mode);
        record->AddResult("Cm1", coefs[j].cm1);
        record->AddResult("C0", coefs[j].c0);
        record->AddResult("C1", coefs[j].c1);
    }
    return 0;
}

// Fields whose bit is missing from set are not written and keep their register content. The return
// is 0 whatever the individual writes give.
u32 HSS_Brenmoor::SetTXFFE(HSS_SETTING setting, HSS_SET_CHK set)
{
    const u32 offset = GetTxffeAddress(setting.laneMask);
    std::string text = "Writing ";
    for (const HssCoefficientField &field : kFields) {
        if (set & field.bit)
            text += std::string(field.label) + ":" + std::to_string(setting.*field.value) + " ";
    }
    Send(text + "\r\n");
    ForLanes(setting.laneMask, [&](u32, u32 lane) {
        // The lane number fills the bits above the offset: physical lane 2 with offset 0x82C gives
        // 0x282C.
        const u32 address = offset | lane << 12;
        // The override bit is set before the coefficients are written.
        WriteLane(lane, bs::kLaneOverride, 0, 0, 1);
        for (const HssCoefficientField &field : kFields) {
            // A value wider than the 7-bit field is cut to it.
            if (set & field.bit)
                adapter->WriteTesk(0, address, field.msb, field.lsb, setting.*field.value & 0x7Fu);
        }
        // The load bit follows once all chosen fields are written, so one load covers them
        // together.
        WriteLane(lane, bs::kTxffeLoad, 7, 7, 1);
        char line[64];
        std::snprintf(line, sizeof(line), "Calculated Coef addr: %x \r\n", address);
        Send(line);
    });
    return 0;
}

u32 HSS_Brenmoor::SetTXFFE(u32 cm1, u32 c0, u32 c1)
{
    GetLinkMode();
    HSS_SETTING setting;
    // Values are cut to 8 bits here and to 7 when written: 0x185 becomes 0x85 and reaches the
    // register as 5.
    setting.cm1 = static_cast<u8>(cm1);
    setting.c0 = static_cast<u8>(c0);
    setting.c1 = static_cast<u8>(c1);
    // Covers the port's first four lanes.
    setting.laneMask = 0x0F;
    // All three coefficients are selected, so none keeps its earlier register value.
    return SetTXFFE(setting, static_cast<HSS_SET_CHK>(kHssCoefficientBits));
}

// HSS_Wendrak's transmit FFE (write by link mode, read-back by section)
// and receive read-outs: mean-squared error, the signal-to-noise rating in
// stars, the frequency offset and the crosstalk settings. The receive
// equaliser read-outs of the other families answer 0 and add nothing; the
// I2C operations drive the bus lines of MAC register 0x28.
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "adapter.h"
#include "hss_wendrak.h"
#include "i2c_bitbang.h"
#include "io_controller.h"
#include "zel_os.h"

namespace {

constexpr size_t kTextBuffer = 65535;

// Transmit FFE sections written by SetTXFFE (all in TESK space 3).
struct WriteSection {
    const char *line;
    u32 first;
    bool kr; // sets (3, 6, bit 7) first
};
constexpr WriteSection kXaui = {"Setting XAUI TXFFE Coefficients\r\n", 0x10, false};
constexpr WriteSection kKx4 = {"Setting KX4 TXFFE Coefficients\r\n", 0x16, false};
constexpr WriteSection kCx4 = {"Setting CX4 TXFFE Coefficients\r\n", 0x19, false};
constexpr WriteSection kKr = {"Setting KR TXFFE Coefficients\r\n", 0x08, true};
constexpr WriteSection kSfi = {"Setting SFI TXFFE Coefficients\r\n", 0x20, false};

// Transmit FFE sections reported by GetTXFFE: name, space, the three
// registers, and when it is reported besides "all".
enum class When { ForceBit, Kx, Kx4, Kr, OnlyAll };
struct ReadSection {
    const char *name;
    u32 space;
    u32 regs[3];
    When when;
};
constexpr ReadSection kReadSections[] = {
    {"Force DFT", 3, {0x08, 0x06, 0x07}, When::ForceBit}, {"KX", 3, {0x13, 0x14, 0x15}, When::Kx},
    {"SFI_1G", 3, {0x10, 0x11, 0x12}, When::OnlyAll},     {"XAUI", 3, {0x1C, 0x1D, 0x1E}, When::OnlyAll},
    {"KX4", 3, {0x16, 0x17, 0x18}, When::Kx4},            {"CX4", 3, {0x19, 0x1A, 0x1B}, When::OnlyAll},
    {"KR Final", 2, {0x14, 0x15, 0x16}, When::Kr},        {"SFI_10G", 3, {0x20, 0x21, 0x22}, When::OnlyAll},
};

// Signal-to-noise ratings: from this value up, this text.
struct Rating {
    double from;
    const char *text;
};
constexpr Rating kRatings[] = {{19.0, "***** 5 Stars\r\n"}, {17.5, "**** 4 Stars\r\n"}, {16.0, "*** 3 Stars\r\n"},
                               {15.0, "** 2 Stars\r\n"},    {14.0, "* 1 Stars\r\n"}};

// Crosstalk groups: the byte registers of a 24-bit value, or the two bits
// of 0xAD and a low byte register of a 10-bit value.
struct CrosstalkWide {
    const char *name;
    u32 regs[3];
};
struct CrosstalkNarrow {
    const char *name;
    u32 high, low, lowReg;
};

} // namespace

u32 HSS_Wendrak::SetTXFFE(u32 cm1, u32 c0, u32 c1)
{
    GetLinkMode();
    const bool multi = linkMode == 19 || linkMode == 20 || linkMode == 21;
    auto write = [&](const WriteSection &section) {
        vexasend(section.line, PRI_VERBOSE);
        if (section.kr)
            SetTesk(3, 6, 7, 7, 1);
        const u32 first = section.first;
        // The KR section's registers are 0x08, 0x06 and 0x07.
        const u32 second = section.kr ? 0x06 : first + 1, third = section.kr ? 0x07 : first + 2;
        SetTesk(3, first, 3, 0, cm1);
        SetTesk(3, second, 5, 0, c0);
        SetTesk(3, third, 4, 0, c1);
    };
    if (linkMode == 6)
        write(kXaui);
    if (linkMode == 12 || linkMode == 9 || linkMode == 8 || (multi && dutKx4))
        write(kKx4);
    if (linkMode == 7)
        write(kCx4);
    if (linkMode == 17 || (multi && dutKr))
        write(kKr);
    if (linkMode == 16 || linkMode == 14 || linkMode == 15)
        write(kSfi);
    return 0;
}

u32 HSS_Wendrak::GetTXFFE(CFunctionInfo *info, u8 all)
{
    GetLinkMode();
    GetDUTLPAbilities();
    const bool force = Tesk(3, 6, 7, 7) != 0;
    const bool lms4 = linkModeSelect == 4, lms6 = linkModeSelect == 6;
    for (const ReadSection &section : kReadSections) {
        bool shown = all != 0;
        switch (section.when) {
        case When::ForceBit: shown = shown || force; break;
        case When::Kx: shown = shown || lms4 || (lms6 && dutKx); break;
        case When::Kx4: shown = shown || lms4 || (lms6 && dutKx4); break;
        case When::Kr: shown = shown || lms4 || (lms6 && dutKr); break;
        case When::OnlyAll: break;
        }
        if (!shown)
            continue;
        const std::string name = section.name;
        info->AddResult(name + " Coef_Minus_1", Tesk(section.space, section.regs[0], 3, 0));
        info->AddResult(name + " Coef_0", Tesk(section.space, section.regs[1], 5, 0));
        info->AddResult(name + " Coef_1", Tesk(section.space, section.regs[2], 4, 0));
    }
    return 0;
}

u32 HSS_Wendrak::GetRXFFE(CFunctionInfo *) { return 0; }
u32 HSS_Wendrak::GetRXDFE(CFunctionInfo *) { return 0; }
u32 HSS_Wendrak::GetRXTDFE(CFunctionInfo *) { return 0; }
u32 HSS_Wendrak::GetAGC(CFunctionInfo *) { return 0; }

u32 HSS_Wendrak::GetMSE(CFunctionInfo *info)
{
    const struct {
        u32 space, reg, high, low, value;
    } kSetUp[] = {{4, 0x80, 5, 5, 1}, {4, 0x80, 1, 1, 0}, {4, 0x82, 0, 0, 0}, {1, 0x42, 7, 0, 0x89},
                  {1, 0x75, 5, 1, 0x38}, {1, 0x75, 4, 4, 1}, {1, 0x53, 5, 3, 2}, {1, 0x53, 2, 0, 2},
                  {1, 0x74, 6, 0, 5},   {1, 0x42, 0, 0, 1}, {1, 0x42, 5, 5, 1}};
    for (const auto &w : kSetUp)
        SetTesk(w.space, w.reg, w.high, w.low, w.value);
    vexasend("Please Wait...\r\n", PRI_ACK);
    ZelDelayMilliseconds(4000);
    const u32 low = Tesk(1, 0x5E, 7, 0), high = Tesk(1, 0x5F, 5, 0);
    const u32 mse = high * 256 + low;
    SetTesk(1, 0x53, 1, 1, 0);
    SetTesk(1, 0x42, 7, 0, 0);
    info->AddResult("MSE", mse);
    mseValue = mse;
    return 0;
}

u32 HSS_Wendrak::GetSNR(CFunctionInfo *info)
{
    // The link flag is refreshed with the mode: nothing else on the SNR and
    // status commands' road reads it, and a stale flag would refuse a port
    // whose link is up.
    GetLinkMode();
    GetLink();
    if (!(speedCode == 4 && linkUp)) {
        info->AddError("SNR can not be run in this link mode, or no link was found!\r\n");
        return 0;
    }
    GetMSE(info);
    const u32 s = Tesk(1, 0x86, 6, 0);
    if (mseValue == 0 || s == 0) {
        info->AddError("Can Not obtain values! Unable to calculate SNR.\r\n");
        return 0;
    }
    const float x = 5.0f * (float)s;
    const float ratio = x * x / (float)mseValue;
    const double v = 10.0 * std::log10((double)ratio / 6.25);
    const char *text = "0 Stars\r\n";
    for (const Rating &rating : kRatings) {
        if (v >= rating.from) {
            text = rating.text;
            break;
        }
    }
    info->AddResult("RXSH", text);
    return 0;
}

u32 HSS_Wendrak::GetPPM(CFunctionInfo *info)
{
    HSS_Base *current = adapter->currentHss ? adapter->currentHss : this;
    current->GetLinkMode();
    current->GetDUTLPAbilities();
    current->GetLink(); // as for the signal-to-noise rating
    std::unique_ptr<char[]> text(new (std::nothrow) char[kTextBuffer]);
    if (!(speedCode == 4 && linkUp)) {
        vexasend("Error! Improper Link Type or No Link Found!\r\n", PRI_VERBOSE);
        return 0;
    }
    SetTesk(1, 0x21, 1, 1, 0);
    SetMac(kPpmSelect, adapter->functionNumber == 0 ? 0x1750 : 0xF50);
    const u32 r = Mac(kPpmResult);
    if (!text)
        return 0;
    const u32 offset = (r >> 4) & 0x1FF;
    const bool positive = (r >> 13) & 1;
    current->ppmValue = offset;
    char *line = text.get();
    snprintf(line, kTextBuffer, "Regval: %x\r\n", r);
    vexasend(line, PRI_ACK);
    snprintf(line, kTextBuffer, "TempReg: %d\r\n", positive ? 1 : 0);
    vexasend(line, PRI_ACK);
    snprintf(line, kTextBuffer, "CalcReg: %d\r\n", positive ? (int)offset : -(int)offset);
    vexasend(line, PRI_ACK);
    info->AddResult("PPM", offset);
    return 0;
}

u32 HSS_Wendrak::GetXTX(CFunctionInfo *info)
{
    GetLinkMode();
    if (speedCode == 4) {
        info->AddResult("XTX", "NA\r\n");
        info->AddResult(std::string("XTX Not Supported in this link mode\r\n"));
        return 0;
    }
    if (Tesk(0, 0xBC, 7, 6) != 1)
        return 0;
    auto byte = [this](u32 reg) { return Tesk(0, reg, 7, 0); };
    auto wide = [&](const CrosstalkWide &group) {
        const std::string name = group.name;
        const u32 b2 = byte(group.regs[0]), b1 = byte(group.regs[1]), b0 = byte(group.regs[2]);
        info->AddResult(name + "[23:16]", b2);
        info->AddResult(name + "[15:8]", b1);
        info->AddResult(name + "[7:0]", b0);
        info->AddResult(name, b2 * 65536 + b1 * 256 + b0);
    };
    auto narrow = [&](const CrosstalkNarrow &group) {
        const std::string name = group.name;
        info->AddResult(name + "[9:8]", Tesk(0, 0xAD, group.high, group.low));
        info->AddResult(name + "[7:0]", byte(group.lowReg));
        info->AddResult(name, Tesk(0, 0xAD, group.high, group.low) * 256 + byte(group.lowReg));
    };
    wide({"mainsel_kx4", {0xA4, 0xA5, 0xA6}});
    wide({"mainsel_xaui", {0xA7, 0xA8, 0xA9}});
    narrow({"pos1se1_xaui", 3, 2, 0xB0});
    wide({"mainsel_cx4", {0xAA, 0xAB, 0xAC}});
    narrow({"pos1se1_cx4", 1, 0, 0xB1});
    return 0;
}

u32 HSS_Wendrak::ReadI2C(u32 device, u32 reg, u32 *value)
{
    return BitBangI2c(adapter, kWendrakI2cLines).ReadI2C(device, reg, value);
}

u32 HSS_Wendrak::WriteI2C(u32 device, u32 reg, u32 value)
{
    return BitBangI2c(adapter, kWendrakI2cLines).WriteI2C(device, reg, value);
}

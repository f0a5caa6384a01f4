// LinkCtrlOSML's PCS configurations: the restore of the PHY's and MAC's
// defaults, the MAC set-up that closes each configuration, and the 1G, 10G
// and 25G sequences, all as step tables.
#include <iterator>
#include <vector>

#include "adapter.h"
#include "io_controller.h"
#include "link_ctrl_osml.h"

namespace {

// One step: write a value, or read and set (or keep only) bits; on a MDIO
// register (mmd 1-31) or, with mmd kMac, on a MAC register (kPortMac: plus
// four times the port).
enum class Op { Write, Set, Keep };
constexpr u32 kMac = 0x100;
constexpr u32 kPortMac = 0x200;
struct Step {
    Op op;
    u32 space;
    u32 reg;
    u32 value;
};

constexpr u32 kLinkConfig = 0x8C260;

const Step kSetup[] = {
    {Op::Write, kMac, 0x8C000, 0xE4E4E4E4}, {Op::Write, kMac, 0x8C004, 0x00000000},
    {Op::Write, kMac, 0x8C008, 0x01127101}, {Op::Write, kMac, 0x8C00C, 0x00000000},
    {Op::Write, kMac, 0x8C480, 0x0000E4E4}, {Op::Write, kMac, 0x8C484, 0x0000E4E4},
    {Op::Write, kPortMac, kLinkConfig, 0x20080002}, {Op::Set, kPortMac, kLinkConfig, 0x08000000},
};

const Step kRestore[] = {
    {Op::Set, kPortMac, 0x1E24E0, 0x00004E20},
    {Op::Write, 31, 0xF603, 0x0037}, {Op::Write, 31, 0xF604, 0x0037},
    {Op::Write, 4, 0xF0E8, 0x5555},  {Op::Write, 3, 0xF0E8, 0xAAAA},
    {Op::Set, 4, 0xF085, 0x8000},    {Op::Set, 3, 0xF085, 0x4000},
    {Op::Write, 31, 0xF003, 0x0000}, {Op::Write, 4, 0x1000, 0x2840},
    {Op::Write, 4, 0x2200, 0x2840},  {Op::Write, 4, 0x3200, 0x2840},
    {Op::Write, 4, 0x2400, 0x2840},  {Op::Write, 4, 0x3400, 0x2840},
    {Op::Write, 4, 0x2600, 0x2840},  {Op::Write, 4, 0x3600, 0x2840},
    {Op::Keep, 7, 0x0000, 0xEFFF},   {Op::Keep, 7, 0x0011, 0x0C5F},
    {Op::Keep, 7, 0x8014, 0xFCCF},   {Op::Write, 7, 0x0012, 0x0000},
    {Op::Write, 7, 0x8015, 0x0000},  {Op::Write, 3, 0xF378, 0x0000},
    {Op::Write, 3, 0xF258, 0x0000},  {Op::Keep, 7, 0x1000, 0xEFFF},
    {Op::Keep, 7, 0x1011, 0x0C5F},   {Op::Keep, 7, 0x9014, 0xFCCF},
    {Op::Write, 7, 0x1012, 0x0000},  {Op::Write, 7, 0x9015, 0x0000},
    {Op::Write, 4, 0xF378, 0x0000},  {Op::Write, 4, 0xF258, 0x0000},
    {Op::Write, 3, 0xF000, 0x2000},  {Op::Write, 4, 0xF000, 0x2000},
};

// Sequence A without its mode word (step 13), split around it.
const Step k10GBefore[] = {
    {Op::Write, 3, 0x2000, 0x2040}, {Op::Write, 3, 0xF378, 0x0000}, {Op::Set, 3, 0xF25C, 0x0002},
    {Op::Write, 3, 0xF220, 0x1918}, {Op::Write, 3, 0xF221, 0x1819}, {Op::Write, 3, 0xF230, 0x0007},
    {Op::Write, 3, 0xF231, 0x0AFF}, {Op::Write, 3, 0xF232, 0x0000}, {Op::Write, 3, 0xF250, 0x1111},
    {Op::Write, 3, 0xF251, 0x1111}, {Op::Set, 3, 0xF258, 0x0007},
};
const Step k10GAfter[] = {
    {Op::Write, 4, 0x2000, 0x2040}, {Op::Set, 7, 0x1011, 0x0080}, {Op::Write, 7, 0x1000, 0x1200}};

const Step k1000BaseX[] = {
    {Op::Write, 3, 0xF378, 0x0001}, {Op::Set, 3, 0xF25D, 0x0008}, {Op::Write, 3, 0xF220, 0x1918},
    {Op::Write, 3, 0xF230, 0x4001}, {Op::Write, 3, 0xF231, 0x01FF}, {Op::Write, 3, 0xF250, 0x0033},
    {Op::Set, 3, 0xF25A, 0x0003},   {Op::Write, 3, 0x2000, 0x2040}, {Op::Set, 7, 0x0011, 0x0020},
    {Op::Write, 7, 0x1000, 0x1200}, {Op::Write, 4, 0x2000, 0x2040}, {Op::Write, 4, 0xF378, 0x0001},
    {Op::Set, 4, 0xF25D, 0x0008},   {Op::Write, 4, 0xF220, 0x1918}, {Op::Write, 4, 0xF230, 0x4001},
    {Op::Write, 4, 0xF231, 0x01FF}, {Op::Write, 4, 0xF250, 0x0033}, {Op::Set, 4, 0xF25A, 0x0003},
    {Op::Set, 7, 0x1011, 0x0020},   {Op::Write, 7, 0x1000, 0x1200},
};

// The 25G mode and FEC steps: per mode, per fec (OFF, BASE-R, RS), up to
// three steps (unused ones have no register).
struct Mode25G {
    const char *mode;
    Step steps[3][3];
};
const Mode25G k25GModes[] = {
    {"25G-AUI",
     {{{Op::Write, 3, 0xF000, 0x8024}}, {{Op::Write, 3, 0xF000, 0x8064}}, {{Op::Write, 3, 0xF000, 0x80A4}}}},
    {"25G-KRCR",
     {{{Op::Set, 7, 0x0011, 0xC000}},
      {{Op::Set, 7, 0x0011, 0xC000}, {Op::Set, 7, 0x0012, 0x2000}},
      {{Op::Set, 7, 0x0011, 0xC000}, {Op::Set, 7, 0x0012, 0x3000}}}},
    {"25G-KR1",
     {{{Op::Set, 7, 0x8014, 0x0010}},
      {{Op::Set, 7, 0x8014, 0x0010}, {Op::Set, 7, 0x8015, 0x0A00}, {Op::Set, 7, 0x0012, 0xC000}},
      {{Op::Set, 7, 0x8014, 0x0010}, {Op::Set, 7, 0x8015, 0x0500}}}},
    {"25G-CR1",
     {{{Op::Set, 7, 0x8014, 0x0020}},
      {{Op::Set, 7, 0x8014, 0x0020}, {Op::Set, 7, 0x8015, 0x0A00}, {Op::Set, 7, 0x0012, 0xC000}},
      {{Op::Set, 7, 0x8014, 0x0020}, {Op::Set, 7, 0x8015, 0x0500}}}},
};
const Step k25GAfter[] = {
    {Op::Write, 4, 0x1000, 0x204C}, {Op::Set, 7, 0x1011, 0x0100}, {Op::Write, 7, 0x1000, 0x1200}};

const char *const kPcsSpeeds[] = {"1G", "10G", "25G"};
const char *const kPcsFecs[] = {"OFF", "BASE-R", "RS"};
const char *const kPcsModes[] = {"1000BASEX", "SGMII-PHY", "SGMII-SYSTEM", "10G-SFI",
                                 "25G-AUI",   "25G-KRCR",  "25G-KR1",      "25G-CR1"};

int IndexOf(const char *const *table, size_t count, const std::string &name)
{
    for (size_t i = 0; i < count; ++i)
        if (name == table[i])
            return (int)i;
    return -1;
}

u32 Refuse(const char *text)
{
    vexasend(text, PRI_SILENT);
    return 1;
}

// Keeps the first failing status of a sequence.
void Note(u32 &first, u32 status)
{
    if (!first)
        first = status;
}

} // namespace

// Runs the steps in order; answers the status of the last access. A set or
// clear step whose read fails writes nothing: the register built on a value
// never read would lose every bit the step does not name.
static u32 RunSteps(CAdapter *adapter, u32 port, const Step *steps, size_t count, u32 *firstFailure)
{
    u32 status = 0;
    for (size_t i = 0; i < count; ++i) {
        const Step &s = steps[i];
        if (s.space == 0)
            continue;
        status = 0;
        if (s.space == kMac || s.space == kPortMac) {
            const u32 reg = s.reg + (s.space == kPortMac ? 4 * port : 0);
            u32 value = s.value;
            if (s.op != Op::Write) {
                u32 old = 0;
                status = adapter->ReadMac(reg, &old);
                value = s.op == Op::Set ? old | s.value : old & s.value;
            }
            if (!status)
                status = adapter->WriteMac(reg, value);
        } else {
            u16 value = (u16)s.value;
            if (s.op != Op::Write) {
                u16 old = 0;
                status = adapter->ReadPhy(s.space, s.reg, &old);
                value = (u16)(s.op == Op::Set ? old | s.value : old & s.value);
            }
            if (!status)
                status = adapter->WritePhy(s.space, s.reg, value);
        }
        if (firstFailure)
            Note(*firstFailure, status);
    }
    return status;
}

u32 LinkCtrlOSML::SetupBNQ25() { return RunSteps(adapter_, port_, kSetup, std::size(kSetup), nullptr); }

u32 LinkCtrlOSML::RestoreBNQ25DefaultValues()
{
    return RunSteps(adapter_, port_, kRestore, std::size(kRestore), nullptr);
}

u32 LinkCtrlOSML::SetPCSConfig(std::string speed, std::string termination, std::string autoneg, std::string fec,
                               std::string mode)
{
    if (u32 status = SelectQuillonPhy())
        return status;
    if (termination != "NA" || autoneg != "NA")
        return 1;
    const int speedIndex = IndexOf(kPcsSpeeds, std::size(kPcsSpeeds), speed);
    const int fecIndex = IndexOf(kPcsFecs, std::size(kPcsFecs), fec);
    const int modeIndex = IndexOf(kPcsModes, std::size(kPcsModes), mode);
    if (speedIndex < 0 || fecIndex < 0 || modeIndex < 0)
        return 1;

    // Every step runs; the answer is the first failing status of the
    // sequence (the restore and the set-up count with their own answers).
    u32 first = 0;
    auto run = [&](const Step *steps, size_t count) { RunSteps(adapter_, port_, steps, count, &first); };
    if (speed == "1G") {
        if (fec != "OFF")
            return Refuse("Invalid 1G fec input.\r\n");
        if (mode == "SGMII-PHY") {
            u16 error = 0;
            return qxdSetFixedModeSelection(qxdDev_, 0, 0, 1, 1, &error) != QXD_OK ? 1 : 0;
        }
        if (mode != "1000BASEX")
            return Refuse("Invalid 1G mode.\r\n");
        Note(first, RestoreBNQ25DefaultValues());
        run(k1000BaseX, std::size(k1000BaseX));
    } else if (speed == "10G") {
        if (mode != "10G-SFI")
            return Refuse("Invalid 10G mode.\r\n");
        if (fec == "RS")
            return Refuse("Invalid 10G fec input.\r\n");
        Note(first, RestoreBNQ25DefaultValues());
        run(k10GBefore, std::size(k10GBefore));
        const Step modeWord = {Op::Write, 3, 0xF000, fec == "OFF" ? 0x8023u : 0x8063u};
        run(&modeWord, 1);
        run(k10GAfter, std::size(k10GAfter));
    } else {
        const Mode25G *entry = nullptr;
        for (const Mode25G &m : k25GModes)
            if (mode == m.mode)
                entry = &m;
        if (!entry)
            return Refuse("Invalid 25G mode.\r\n");
        Note(first, RestoreBNQ25DefaultValues());
        const Step head = {Op::Write, 3, 0x2000, 0x2040};
        run(&head, 1);
        run(entry->steps[fecIndex], 3);
        if (mode != "25G-AUI") {
            const Step anRestart = {Op::Write, 7, 0x0000, 0x1200};
            run(&anRestart, 1);
        }
        run(k25GAfter, std::size(k25GAfter));
    }
    Note(first, SetupBNQ25());
    return first;
}

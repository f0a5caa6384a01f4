// The register-level pattern generators' codes, messages and sequences.
#include "tx_pat_gen_registers.h"

#include <vector>

#include "adapter.h"
#include "io_controller.h"
#include "link_ctrl.h"
#include "phy.h"

namespace {

void Say(const char *text)
{
    vexasend(text, PRI_SILENT);
}

// Ravesk73 test-pattern registers (port-relative).
constexpr u32 kPrbsSelect = 0x4E50;
constexpr u32 kPatternEnable = 0x4E08;
constexpr u32 kSquareValue = 0x4E3C;

struct Ravesk73Code {
    u32 code;
    const char *text;
    bool square;
    u32 argument;
};
constexpr Ravesk73Code kRavesk73Codes[] = {
    {56, "PATTERN:HIGHFREQ\r\n", true, 1},
    {57, "PATTERN:SQUARE8\r\n", true, 8},
    {59, "PATTERN:PRBS9\r\n", false, 0},
    {62, "PATTERN:PRBS31\r\n", false, 3},
};

// MeroPhy: whole-register writes on side 2.
struct RegisterWrite {
    u32 reg;
    u32 value;
};
const std::vector<RegisterWrite> kTail = {{0x104, 0x8F000800}, {0x10C, 0xF00003FF}};
struct MeroPattern {
    _tdHSS_Patterns pattern;
    const char *text;
    std::vector<RegisterWrite> writes;
    bool tail;
};
const MeroPattern kMeroPatterns[] = {
    {HSS_PATTERN_CJPAT, "PATTERN:CJPAT\r\n", {{0x100, 0xBF000000}}, true},
    {HSS_PATTERN_CRPAT, "PATTERN:CRPAT\r\n", {{0x100, 0xAF000000}}, true},
    {HSS_PATTERN_HF, "PATTERN:HF\r\n", {{0x100, 0x8F000000}, {0x110, 0x2AAAAAAA}, {0x114, 0x2AA}}, true},
    {HSS_PATTERN_LF, "PATTERN:LF\r\n", {{0x100, 0x8F000000}, {0x110, 0x3E0F83E0}, {0x114, 0x3E0}}, true},
    {HSS_PATTERN_ZEROES, "PATTERN:ZEROES\r\n", {{0x100, 0x8F000000}, {0x110, 0}, {0x114, 0}}, true},
    {HSS_PATTERN_ONES, "PATTERN:ONES\r\n", {{0x100, 0x8F000000}, {0x110, 0x3FFFFFFF}, {0x114, 0x3FF}}, true},
    {HSS_PATTERN_PRBS11,
     "PATTERN:PRBS11\r\n",
     {{0x100, 0x8F000000},
      {0x10C, 0xF00000AA},
      {0x10C, 0xF00300AA},
      {0x10C, 0xF00310AA},
      {0x10C, 0xF00330AA},
      {0x10C, 0xF00370AA},
      {0x10C, 0xF003F0AA},
      {0x104, 0x8F000800},
      {0x10C, 0xF003F0AA}},
     false},
    {HSS_PATTERN_RESET,
     "PATTERN:RESET\r\n",
     {{0x10C, 0}, {0x104, 0}, {0x100, 0}, {0x104, 0xF000}, {0x104, 0}},
     false},
};

const MeroPattern *FindMeroPattern(_tdHSS_Patterns pattern)
{
    for (const MeroPattern &known : kMeroPatterns)
        if (known.pattern == pattern)
            return &known;
    return nullptr;
}

// Runs every write, keeping the first failing status.
template <typename Writes, typename WriteOne> u32 WriteAll(const Writes &writes, WriteOne write)
{
    u32 first = 0;
    for (const auto &each : writes) {
        const u32 status = write(each);
        if (first == 0)
            first = status;
    }
    return first;
}

} // namespace

TxPatGenRavesk73::TxPatGenRavesk73(CAdapter *adapter) : TxPatGen(adapter), adapter_(adapter), port_(adapter->phyPort)
{
}

u32 TxPatGenRavesk73::setTxPattern(PHY_PARAM param)
{
    const Ravesk73Code *found = nullptr;
    for (const Ravesk73Code &code : kRavesk73Codes)
        if (code.code == param.patternCode)
            found = &code;
    // The link is forced up for every request, a code without a pattern too.
    if (Phy *phy = adapter_->getCurrentPhy())
        CallPhyRole(phy->getLinkCtrlObj(), [](LinkCtrl &link) { return link.forceLinkUp(); });
    if (!found) {
        TxPatSaysNotSupported();
        return 0;
    }
    Say(found->text);
    return found->square ? setSquarePattern(found->argument) : setPrbsPattern(found->argument);
}

u32 TxPatGenRavesk73::WriteFields(std::initializer_list<PatternField> fields)
{
    return WriteAll(fields, [&](const PatternField &f) {
        return adapter_->WriteTeskByPort(port_, f.reg, f.msb, f.lsb, f.value);
    });
}

u32 TxPatGenRavesk73::setPrbsPattern(u32 selector)
{
    return WriteFields({{kPrbsSelect, 2, 0, selector}, {kPrbsSelect, 4, 4, 1}, {kPatternEnable, 24, 24, 0}});
}

u32 TxPatGenRavesk73::setSquarePattern(u32 value)
{
    return WriteFields({{kPatternEnable, 24, 24, 0},
                        {kSquareValue, 31, 0, 0},
                        {kSquareValue, 31, 0, value},
                        {kPatternEnable, 24, 24, 1}});
}

u32 TxPatGenMeroPhy::setTxPattern(_tdHSS_Patterns pattern)
{
    const MeroPattern *known = FindMeroPattern(pattern);
    if (!known) {
        TxPatSaysNotSupported();
        return 0;
    }
    Say(known->text);
    std::vector<RegisterWrite> writes = known->writes;
    if (known->tail)
        writes.insert(writes.end(), kTail.begin(), kTail.end());
    constexpr u32 kSide = 2;
    return WriteAll(writes, [&](const RegisterWrite &w) { return adapter_->WriteTesk(kSide, w.reg, 31, 0, w.value); });
}

u32 TxPatGenRaveskMwl::setTxPattern(_tdHSS_Patterns pattern)
{
    const MeroPattern *known = FindMeroPattern(pattern);
    known ? Say(known->text) : (void)TxPatSaysNotSupported();
    (void)adapter_;
    return 0;
}

// Adapter_Oskaland's PCIe transmit commands: the full swing, low frequency
// and coefficients of one PCIe lane (the partner's, the negotiated and the
// ones its SerDes really sends), and the forced transmit FFE of one lane or
// of all sixteen. PCIe lane L is SerDes 2L + 1 of the SerDes library.
#include <algorithm>
#include <cstdlib>
#include <list>
#include <string>

#include "adapter_oskaland.h"
#include "json_writer.h"
#include "number_word.h"
#include "oskaland_words.h"
#include "pcie_tx.h"
#include "phy_ctrl_status.h"

namespace {

constexpr u16 kPcieLanes = 16;
constexpr u32 kUnread = 0xFFFFFFFFu;
constexpr s16 kUnreadCoefficient = 0x7FFF;
constexpr int kCoefficientBudget = 32;

u16 PcieSerdes(u16 lane) { return static_cast<u16>(2 * lane + 1); }

bool IsPcieLane(const std::string &value)
{
    return ReadDecimal(value, kPcieLanes - 1);
}

bool IsAccess(const std::string &value) { return value == "HOST" || value == "JTAG"; }

// Decimal digits of a signed 16-bit number up to high.
OskalandWords::Check UpTo(long high)
{
    return [high](const std::string &value) {
        return ReadDecimal(value, static_cast<u64>(std::min<long>(high, 0x7FFF)));
    };
}

// Reads the words in order; an access word "A:JTAG" ends the reading with
// 0xC86A0003 once every word before it was taken.
u32 ReadTransmitWords(CAdapter &adapter, OskalandWords &read, const std::list<std::string> &words)
{
    if (words.empty())
        return 1;
    std::list<std::string> before;
    for (const std::string &word : words) {
        before.push_back(word);
        if (const u32 status = read.Read(adapter, before))
            return status;
        if (read.Value("A:") == "JTAG")
            return ZEL_NOT_IMPLEMENTED;
        before.clear();
    }
    return 0;
}

FS_LF_STATUS UnreadFsLf() { return {kUnread, kUnread, false, false}; }

TXFFE_COEF UnreadCoefficients() { return {kUnreadCoefficient, kUnreadCoefficient, kUnreadCoefficient, 0, 0}; }

void AddCoefficients(JSONWriter &w, const std::string &prefix, const TXFFE_COEF &coefficients)
{
    w.AddKeyValue(prefix + "-CM1", coefficients.pre);
    w.AddKeyValue(prefix + "-C0", coefficients.main);
    w.AddKeyValue(prefix + "-C1", coefficients.post);
}

} // namespace

u32 Adapter_Oskaland::PCIeTxGetStatus(std::list<std::string> words, std::string &result)
{
    setCurrentPhy("OKL");
    OskalandWords read({{"L:", IsPcieLane}, {"A:", IsAccess}}, OskalandWords::Style::kStrict, false);
    if (const u32 status = ReadTransmitWords(*this, read, words))
        return status;
    if (!read.Has("L:"))
        return 1;
    const u16 lane = static_cast<u16>(CheckedDecimal(read.Value("L:")));
    Phy *current = getCurrentPhy();
    PCIeTx *tx = current ? current->getPCIeTxObj() : nullptr;
    PhyCtrlStatus *serdes = SerdesControl();
    if (!tx || !serdes)
        return ZEL_NOT_IMPLEMENTED;

    FS_LF_STATUS partner3 = UnreadFsLf(), partner4 = UnreadFsLf();
    if (const u32 status = tx->GetPartnerFsLf(partner3, partner4))
        return status;
    // The rest shows its presets where a read fails.
    FS_LF_STATUS own3 = UnreadFsLf(), own4 = UnreadFsLf();
    tx->GetFsLf(own3, own4);
    const struct {
        const char *generation, *prefix;
        bool local;
    } kNegotiated[] = {{"GEN3", "GEN3-NEGOTIATED", true},
                       {"GEN3", "GEN3-PARTNER", false},
                       {"GEN4", "GEN4-NEGOTIATED", true},
                       {"GEN4", "GEN4-PARTNER", false}};
    TXFFE_COEF negotiated[4];
    for (int i = 0; i < 4; i++) {
        negotiated[i] = UnreadCoefficients();
        tx->GetNegotiatedCoeffs(negotiated[i], lane, kNegotiated[i].generation, kNegotiated[i].local);
    }
    TXFFE_COEF observed = UnreadCoefficients();
    serdes->SDALGetTXFFECoef(true, PcieSerdes(lane), observed);

    JSONWriter w;
    const struct {
        const char *generation;
        const FS_LF_STATUS &record;
    } kPartners[] = {{"GEN3", partner3}, {"GEN4", partner4}};
    for (const auto &p : kPartners) {
        const std::string prefix = std::string(p.generation) + "-PARTNER-";
        w.AddKeyValue(prefix + "LOW-FREQ", p.record.lowFrequency);
        w.AddKeyValue(prefix + "FULL-SWING", p.record.fullSwing);
        w.AddKeyValue(prefix + "LOW-FREQ-LANES-SYNCED", p.record.lowFrequencyLanesSynced);
        w.AddKeyValue(prefix + "FULL-SWING-LANES-SYNCED", p.record.fullSwingLanesSynced);
    }
    w.AddKeyValue("GEN3-LOW-FREQ", own3.lowFrequency);
    w.AddKeyValue("GEN3-FULL-SWING", own3.fullSwing);
    w.AddKeyValue("GEN4-LOW-FREQ", own4.lowFrequency);
    w.AddKeyValue("GEN4-FULL-SWING", own4.fullSwing);
    for (int i = 0; i < 4; i++)
        AddCoefficients(w, kNegotiated[i].prefix, negotiated[i]);
    AddCoefficients(w, "OBSERVED", observed);
    result = w.GetJsonString();
    return 0;
}

u32 Adapter_Oskaland::PCIeSetTxffeForce(std::list<std::string> &words)
{
    auto lane = [](const std::string &value) { return value == "ALL" || IsPcieLane(value); };
    OskalandWords read({{"L:", lane}, {"CM1:", UpTo(15)}, {"C0:", UpTo(31)}, {"C1:", UpTo(31)}, {"A:", IsAccess}},
                       OskalandWords::Style::kLenient, false);
    if (const u32 status = ReadTransmitWords(*this, read, words))
        return status;
    for (const char *prefix : {"L:", "CM1:", "C0:", "C1:"})
        if (!read.Has(prefix))
            return 1;
    const TXFFE_COEF taps = {static_cast<s16>(CheckedDecimal(read.Value("CM1:"))),
                             static_cast<s16>(CheckedDecimal(read.Value("C0:"))),
                             static_cast<s16>(CheckedDecimal(read.Value("C1:"))), 0, 0};
    if (std::abs(taps.pre) + std::abs(taps.main) + std::abs(taps.post) > kCoefficientBudget)
        return 1;
    PhyCtrlStatus *serdes = SerdesControl();
    if (!serdes)
        return ZEL_NOT_IMPLEMENTED;
    if (read.Value("L:") != "ALL")
        return serdes->SDALSetTXFFECoef(true, PcieSerdes(static_cast<u16>(CheckedDecimal(read.Value("L:")))), taps);
    for (u16 l = 0; l < kPcieLanes; l++)
        if (const u32 status = serdes->SDALSetTXFFECoef(true, PcieSerdes(l), taps))
            return status;
    return 0;
}

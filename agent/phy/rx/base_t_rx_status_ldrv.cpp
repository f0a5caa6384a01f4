// The LDRV and TRVQ copper receive status: the pair's PMA/PMD registers read
// through the adapter's MDIO and decoded into "RX-STATUS" keys.
#include <cstdio>

#include "adapter.h"
#include "base_t_rx_status_variants.h"
#include "json_writer.h"

namespace {

// Turns a pair text into a register read and one decoded key. Every getter checks the pair first,
// reads a register of MMD 1 through the adapter, and looks up the "RX-STATUS" writer only once the
// read has succeeded. Margins and power have one register per pair, while skew, signal detection
// and polarity pack several pairs into a word and need a shift. The constructors register the
// writer that the getters rely on finding.
constexpr u16 kPma = 1;
constexpr u16 kSnrFirst = 133, kMinSnrFirst = 137, kPowerFirst = 141, kSkewB = 145, kSkewCD = 146, kPmdSignal = 10,
              kPolarity = 130;
constexpr const char *kRxStatus = "RX-STATUS";

// Where one pair's skew sits: the register and the bit at which its field begins.
struct SkewField {
    u16 reg;
    u16 shift;
};
// Pairs B, C and D, against pair A.
constexpr SkewField kSkews[] = {{kSkewB, 8}, {kSkewCD, 0}, {kSkewCD, 8}};

} // namespace

bool BaseTPairNumber(const std::string &pair, unsigned *number)
{
    // Without this check an empty text would pass the loop and count as pair 0.
    if (pair.empty())
        return false;
    unsigned value = 0;
    for (char c : pair) {
        if (c < '0' || c > '9')
            return false;
        // Leading zeros are accepted, so "03" is pair 3, while "10" is refused. The output is left
        // alone on every refusal.
        value = value * 10 + (unsigned)(c - '0');
        if (value > 3)
            return false; // no wrap for long texts
    }
    *number = value;
    return true;
}

BaseTRxStatusPhyLDRV::BaseTRxStatusPhyLDRV(CAdapter *adapter)
    : BaseTRxStatusPhy(adapter), adapter_(adapter), port_(adapter->phyPort), tag_(kRxStatus)
{
    // The adapter is handed the writer and this class keeps no pointer to it, so the getters look
    // it up by tag.
    adapter_->addJsonObj(new JSONWriter(tag_));
}

// A read that fails is the getter's answer, with nothing written: its value
// would be decoded as a reading the PHY never gave.
u32 BaseTRxStatusPhyLDRV::Read(u16 reg, u16 *value)
{
    return adapter_->AQ_API_MDIO_ReadStatus(port_, kPma, reg, value);
}

// An empty text means that the margin holds a number; "NA" leaves it unset. Zero lies at 0x8000
// and a step is a tenth, so 0x80FA gives 25.0 and 0x7FF6 gives -1.0.
std::string BaseTRxStatusPhyLDRV::MarginText(u16 raw, double *margin)
{
    switch (raw >> 12) {
    case 8:
        *margin = (raw & 0x1FF) / 10.0;
        return "";
    case 7:
        *margin = ((int)raw - 0x8000) / 10.0;
        return "";
    default:
        return "NA";
    }
}

std::string BaseTRxStatusPhyLDRV::PowerText(u16 raw)
{
    const bool positive = raw >= 0x8000;
    // The distance from 0x8000, the zero point, taken without a sign so that the division
    // truncates towards zero on both sides. For 0x7000 it is 4096, which makes 25 tenths and the
    // text "-2.5 dB".
    const u32 n = positive ? raw - 0x8000u : 0x8000u - raw;
    // n / 1638.4 dB, truncated to tenths: n * 100 / 16384 tenths exactly.
    const u32 tenths = n * 100 / 16384;
    char text[32];
    std::snprintf(text, sizeof(text), "%c%u.%u dB", positive ? '+' : '-', tenths / 10, tenths % 10);
    return text;
}

u32 BaseTRxStatusPhyLDRV::Margin(const std::string &pair, u16 first, const char *key)
{
    unsigned number = 0;
    if (!BaseTPairNumber(pair, &number))
        return 1;
    u16 raw = 0;
    // The pairs' registers are consecutive: pair 2 of the SNR margin is register 133 + 2 = 135.
    if (const u32 status = Read((u16)(first + number), &raw))
        return status;
    double margin = 0;
    const std::string text = MarginText(raw, &margin);
    JSONWriter *writer = adapter_->selectJsonObj(kRxStatus);
    // The key holds a number when the margin decodes and the text "NA" when it does not, so a
    // reader of the JSON must accept both types.
    if (text.empty())
        writer->AddKeyValue(key, margin);
    else
        writer->AddKeyValue(key, text);
    return 0;
}

u32 BaseTRxStatusPhyLDRV::GetSNROperatingMargin(std::string pair)
{
    return Margin(pair, kSnrFirst, "SNR-OP-MARGIN");
}

u32 BaseTRxStatusPhyLDRV::GetSNRMinimumOperatingMargin(std::string pair)
{
    return Margin(pair, kMinSnrFirst, "SNR-MIN-OP-MARGIN");
}

u32 BaseTRxStatusPhyLDRV::GetSkewDelay(std::string pair)
{
    unsigned number = 0;
    if (!BaseTPairNumber(pair, &number))
        return 1;
    // Succeeds without a register read and without a key.
    if (number == 0)
        return 0; // pair A is the reference
    // Pair A has no entry, hence the minus one; pair 3 takes the upper byte of register 146.
    const SkewField &field = kSkews[number - 1];
    u16 raw = 0;
    if (const u32 status = Read(field.reg, &raw))
        return status;
    const u32 skew = (raw >> field.shift) & 0x7F;
    adapter_->selectJsonObj(kRxStatus)->AddKeyValue("SKEW-DELAY-TO-PAIR-A", skew);
    return 0;
}

u32 BaseTRxStatusPhyLDRV::GetRxSignalPower(std::string pair)
{
    unsigned number = 0;
    if (!BaseTPairNumber(pair, &number))
        return 1;
    u16 raw = 0;
    if (const u32 status = Read((u16)(kPowerFirst + number), &raw))
        return status;
    adapter_->selectJsonObj(kRxStatus)->AddKeyValue("RX-SIGNAL-POWER", PowerText(raw));
    return 0;
}

u32 BaseTRxStatusPhyLDRV::GetPMDSignal(std::string pair)
{
    unsigned number = 0;
    if (!BaseTPairNumber(pair, &number))
        return 1;
    u16 raw = 0;
    if (const u32 status = Read(kPmdSignal, &raw))
        return status;
    // The pairs start at bit 1, so pair 0 is bit 1 and pair 3 is bit 4; a word of 0x0008 means
    // that pair 2 has a signal.
    const bool detected = (raw >> (number + 1)) & 1;
    adapter_->selectJsonObj(kRxStatus)->AddKeyValue("PMD-SIGNAL-DETECTED", detected);
    return 0;
}

u32 BaseTRxStatusPhyLDRV::GetMDIPairPolarity(std::string pair)
{
    unsigned number = 0;
    if (!BaseTPairNumber(pair, &number))
        return 1;
    u16 raw = 0;
    if (const u32 status = Read(kPolarity, &raw))
        return status;
    // The flags are bits 8 to 11; 0x0400 marks pair 2 as reversed.
    const bool reversed = (raw >> (8 + number)) & 1;
    adapter_->selectJsonObj(kRxStatus)->AddKeyValue("POLARITY", std::string(reversed ? "REVERSED" : "NORMAL"));
    return 0;
}

BaseTRxStatusPhyTRVQ::BaseTRxStatusPhyTRVQ(CAdapter *adapter)
    : BaseTRxStatusPhyLDRV(adapter), ownAdapter_(adapter), ownPort_(adapter->phyPort), ownTag_(kRxStatus)
{
    (void)ownPort_;
    // The base constructor has already added its writer, and the inherited getters write to the
    // first one with this tag, so their keys do not land in this second one.
    ownAdapter_->addJsonObj(new JSONWriter(ownTag_));
}

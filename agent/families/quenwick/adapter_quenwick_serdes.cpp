// Adapter_Quenwick's SerDes transmit and receive commands: the receive
// margin, transmit and receive status of the internal PHY's lane (the lane
// of the adapter's PHY port) or of one wire pair of the copper PHY, the
// internal PHY's IEEE test patterns and the copper PHY's test modes, forced
// transmit coefficients, and the reset of the copper PHY's test mode that
// ending a test asks for.
#include <cctype>
#include <algorithm>
#include <string>
#include <vector>

#include "adapter_brenmoor.h"
#include "adapter_quenwick.h"
#include "base_t_link.h"
#include "base_t_rx_status.h"
#include "json_writer.h"
#include "number_word.h"
#include "palmgate_words.h"
#include "phy.h"
#include "phy_component.h"
#include "rx_status_phy.h"
#include "tx_eq_ctrl.h"
#include "tx_link_ctrl.h"
#include "tx_pat_gen.h"
#include "zel_link_mode.h"

namespace {

constexpr u32 kRefused = 1;
constexpr int kNoLane = -1;
constexpr u32 kUnset = 128; // the start of the pattern lane and the coefficients
constexpr u32 kForcedPorts = 4;

// The copper PHY's test modes by name: speed prefix, mode number and, for
// mode 4 above 1 Gb/s, "DT" and the tone.
struct TestModeRow {
    const char *prefix;
    float speed;
    bool tones; // mode 4 only as "4DT1" to "4DT5"; modes 5 and 6 too
};
constexpr TestModeRow kTestModeRows[] = {
    {"100M", 0.1f, false}, {"G", 1.0f, false}, {"2P5G", 2.5f, true}, {"5G", 5.0f, true}, {"XG", 10.0f, true}};

struct TestModeName {
    std::string name;
    TEST_MODE_PARAM param;
};

const std::vector<TestModeName> &TestModes()
{
    static const std::vector<TestModeName> modes = [] {
        std::vector<TestModeName> all;
        for (const TestModeRow &row : kTestModeRows) {
            const u8 last = row.tones ? 6 : 4;
            for (u8 mode = 0; mode <= last; mode++) {
                if (mode == 4 && row.tones) {
                    for (u8 tone = 1; tone <= 5; tone++)
                        all.push_back({row.prefix + std::string("4DT") + std::to_string(tone), {row.speed, 4, tone}});
                } else {
                    all.push_back({row.prefix + std::to_string(mode), {row.speed, mode, 0}});
                }
            }
        }
        return all;
    }();
    return modes;
}

// The internal PHY's patterns: the link mode a speed word selects and the
// IEEE test a pattern word selects.
struct LinkModeRow {
    const char *speed;
    u32 value;
    const char *name;
};
constexpr LinkModeRow kPatternSpeeds[] = {{"1G-SFI", 14, "SFI 1gb"},
                                          {"1G-KX", 24, "KX/BX 1gb"},
                                          {"10G-KR", 17, "KR 10gb Serial No Backplane AN"},
                                          {"10G-SFI", 16, "SFI 10gb Serial No Backplane AN"}};
struct PatternRow {
    const char *pattern;
    u32 test;
};
constexpr PatternRow kPatternTests[] = {{"PRBS9", 59}, {"PRBS31", 62}, {"SQUARE8", 57}};

// The status handlers' lane: decimal digits, at most 32767.
PalmgateWords::Action StatusLane(int &lane)
{
    return [&lane](const std::string &value) -> u32 {
        u64 number = 0;
        if (!ReadDecimal(value, 0x7FFF, &number))
            return kRefused;
        lane = static_cast<int>(number);
        return 0;
    };
}

// An optional sign, then digits of a number within [low, high]; the sign
// applies after the range check when `wrap` is set (a "-" negates the
// 16-bit value modulo 65536).
bool SignedNumber(const std::string &text, long low, long high, bool wrap, long &value)
{
    const bool signed_ = !text.empty() && (text[0] == '+' || text[0] == '-');
    const std::string digits = signed_ ? text.substr(1) : text;
    u64 magnitude = 0;
    if (!ReadDecimal(digits, 0xFFFF, &magnitude))
        return false;
    long number = static_cast<long>(magnitude);
    const bool negative = signed_ && text[0] == '-';
    if (wrap) {
        if (number > high)
            return false;
        value = negative ? (0x10000 - number) & 0xFFFF : number;
        return true;
    }
    number = negative ? -number : number;
    if (number < low || number > high)
        return false;
    value = number;
    return true;
}

// The pattern and coefficient handlers' lane: an unsigned 16-bit value.
PalmgateWords::Action PatternLane(u32 &lane)
{
    return [&lane](const std::string &value) -> u32 {
        long number = 0;
        if (!SignedNumber(value, 0, 0xFFFF, true, number))
            return kRefused;
        lane = static_cast<u32>(number);
        return 0;
    };
}

PalmgateWords::Action Coefficient(long &into)
{
    return [&into](const std::string &value) -> u32 {
        return SignedNumber(value, -32768, 32767, false, into) ? 0 : kRefused;
    };
}

bool IsCopperPhy(Phy *phy)
{
    return phy && phy->getTag() == Adapter_Quenwick::kExternalTag;
}

} // namespace

u32 Adapter_Quenwick::ReadLaneWords(std::list<std::string> &words, int &lane)
{
    if (words.empty())
        return kRefused;
    const PalmgateWords read({{"PHY:", PalmgateWords::Phy(*this)},
                              {"SIDE:", PalmgateWords::SideLine()},
                              {"L:", StatusLane(lane)}},
                             PalmgateWords::Others::kRefuse);
    return read.Read(words);
}

u32 Adapter_Quenwick::InternalLane(int lane, u16 &serdesLane)
{
    if (lane < 0 || static_cast<u32>(lane) >= GetPhyLaneCount())
        return kRefused;
    // The map has a lane for PHY ports 0 to 3 only.
    if (phyPort >= laneMap.size())
        return kRefused;
    serdesLane = laneMap[phyPort];
    return 0;
}

u32 Adapter_Quenwick::TakeTagged(const char *tag, std::string &out)
{
    JSONWriter *writer = PhyResultObject(this, tag);
    if (!writer)
        return ZEL_NOT_IMPLEMENTED;
    out = writer->GetJsonString();
    writer->clear();
    return 0;
}

u32 Adapter_Quenwick::RxGetVOM(std::list<std::string> &words, std::string &out)
{
    int lane = kNoLane;
    if (const u32 status = ReadLaneWords(words, lane))
        return status;
    if (JSONWriter *writer = PhyResultObject(this, "VOM"))
        writer->clear();
    Phy *current = getCurrentPhy();
    if (IsCopperPhy(current))
        return kRefused;
    u16 serdesLane = 0;
    if (const u32 status = InternalLane(lane, serdesLane))
        return status;
    RxStatusPhy *rx = current ? current->getRxStatusPhyObj() : nullptr;
    if (!rx)
        return ZEL_NOT_IMPLEMENTED;
    if (const u32 status = rx->GetVOMImproved(serdesLane))
        return status;
    return TakeTagged("VOM", out);
}

u32 Adapter_Quenwick::TxGetStatus(std::list<std::string> &words, std::string &out)
{
    int lane = kNoLane;
    if (const u32 status = ReadLaneWords(words, lane))
        return status;
    if (JSONWriter *writer = PhyResultObject(this, "TX-STATUS"))
        writer->clear();
    Phy *current = getCurrentPhy();
    if (IsCopperPhy(current) || !current)
        return ZEL_NOT_IMPLEMENTED;
    u16 serdesLane = 0;
    if (const u32 status = InternalLane(lane, serdesLane))
        return status;
    TxLinkCtrl *polarity = current->getTxLinkCtrlObj();
    TxEqCtrl *coefficients = current->getTxEqControl();
    if (!polarity || !coefficients)
        return ZEL_NOT_IMPLEMENTED;
    if (const u32 status = polarity->GetTxPolarityImproved(serdesLane))
        return status;
    if (const u32 status = coefficients->getTxCoefsImproved(serdesLane))
        return status;
    return TakeTagged("TX-STATUS", out);
}

u32 Adapter_Quenwick::RxGetStatus(std::list<std::string> &words, std::string &out)
{
    int lane = kNoLane;
    if (const u32 status = ReadLaneWords(words, lane))
        return status;
    JSONWriter *writer = PhyResultObject(this, "RX-STATUS");
    if (writer)
        writer->clear();
    Phy *current = getCurrentPhy();
    if (!current)
        return ZEL_NOT_IMPLEMENTED;
    if (IsCopperPhy(current)) {
        // The lane word names a wire pair, 0 to 3 (no word: none).
        if (static_cast<u16>(lane) > 3)
            return kRefused;
        const std::string pair = std::to_string(lane);
        BaseTRxStatusPhy *rx = current->getBaseTRxStatusPhyObj();
        BaseTLinkStatus *link = current->getBaseTLinkStatusObj();
        if (!rx || !link || !writer)
            return ZEL_NOT_IMPLEMENTED;
        using PairReading = u32 (BaseTRxStatusPhy::*)(std::string);
        for (PairReading reading :
             {&BaseTRxStatusPhy::GetPMDSignalDetected, &BaseTRxStatusPhy::GetSkewDelay,
              &BaseTRxStatusPhy::GetMDIPairPolarity})
            if (const u32 status = (rx->*reading)(pair))
                return status;
        if (link->getPhyLinkUpStatus()) {
            for (PairReading reading :
                 {&BaseTRxStatusPhy::GetSNRMinimumOperatingMargin, &BaseTRxStatusPhy::GetSNROperatingMargin})
                if (const u32 status = (rx->*reading)(pair))
                    return status;
        } else {
            writer->AddKeyValue("SNR-OP-MARGIN", "NO-LINK");
            writer->AddKeyValue("SNR-MIN-OP-MARGIN", "NO-LINK");
        }
        return TakeTagged("RX-STATUS", out);
    }
    u16 serdesLane = 0;
    if (const u32 status = InternalLane(lane, serdesLane))
        return status;
    RxStatusPhy *rx = current->getRxStatusPhyObj();
    if (!rx)
        return ZEL_NOT_IMPLEMENTED;
    if (const u32 status = rx->GetAllRxImproved(serdesLane))
        return status;
    return TakeTagged("RX-STATUS", out);
}

u32 Adapter_Quenwick::TxSetPattern(std::list<std::string> &words, std::string &)
{
    if (words.empty())
        return kRefused;
    std::string speed, pattern, mode;
    u32 lane = kUnset;
    // "MODE:" keeps everything after its five characters, colons included.
    const PalmgateWords read({{"PHY:", PalmgateWords::Phy(*this)},
                              {"SIDE:", PalmgateWords::SideLine()},
                              {"L:", PatternLane(lane)},
                              {"SPD:", PalmgateWords::Store(speed)},
                              {"PAT:", PalmgateWords::Store(pattern)}},
                             PalmgateWords::Others::kIgnore, [&mode](const std::string &word) -> u32 {
                                 if (PalmgateWords::IsKeyWord(word, "MODE:"))
                                     mode = word.substr(5);
                                 return 0;
                             });
    if (const u32 status = read.Read(words))
        return status;
    Phy *current = getCurrentPhy();
    if (!current)
        return ZEL_NOT_IMPLEMENTED;
    if (IsCopperPhy(current)) {
        if (mode.empty())
            return kRefused;
        for (char &c : mode)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (const TestModeName &entry : TestModes()) {
            if (entry.name != mode)
                continue;
            TxPatGen *generator = current->getTxPatGenObj();
            return generator ? generator->setTxPattern(entry.param) : ZEL_NOT_IMPLEMENTED;
        }
        return kRefused;
    }
    if (speed.empty() || pattern.empty() || lane != 0)
        return kRefused;
    return SetZKTPattern(speed, pattern);
}

u32 Adapter_Quenwick::SetZKTPattern(std::string speed, std::string pattern)
{
    const LinkModeRow *linkMode = nullptr;
    for (const LinkModeRow &row : kPatternSpeeds)
        if (speed == row.speed)
            linkMode = &row;
    if (!linkMode)
        return kRefused;
    const u32 mode = _ZelMakeLinkMode(linkMode->value, linkMode->name);
    const PatternRow *test = nullptr;
    for (const PatternRow &row : kPatternTests)
        if (pattern == row.pattern)
            test = &row;
    if (!test)
        return kRefused;
    ieeeSettings.LinkMode = mode;
    ieeeSettings.TestMode = test->test;
    const u32 status = BrenmoorIeee().setupTest(nodeInUse ? nodeInUse : &adapterNode, test->test, &ieeeSettings);
    // Every port of the controller takes the link mode; their answers are
    // not the test's.
    for (u32 port = 0; port < kForcedPorts; port++)
        BrenmoorIeee().forceLinkMode(Handle(), mode, port);
    return status;
}

u32 Adapter_Quenwick::SetTxffeForce(std::list<std::string> &words)
{
    if (words.empty())
        return kRefused;
    u32 lane = kUnset;
    long cm1 = kUnset, c0 = kUnset, c1 = kUnset;
    const PalmgateWords read({{"PHY:", PalmgateWords::Phy(*this)},
                              {"SIDE:", PalmgateWords::SideLine()},
                              {"L:", PatternLane(lane)},
                              {"CM1:", Coefficient(cm1)},
                              {"C0:", Coefficient(c0)},
                              {"C1:", Coefficient(c1)}},
                             PalmgateWords::Others::kRefuse);
    if (const u32 status = read.Read(words))
        return status;
    Phy *current = getCurrentPhy();
    if (!current || IsCopperPhy(current))
        return ZEL_NOT_IMPLEMENTED;
    // Every value starts out of range, so all three and lane 0 are required.
    const bool valid = cm1 >= -63 && cm1 <= 0 && c0 >= 0 && c0 <= 63 && c1 >= -63 && c1 <= 0 && c0 - cm1 - c1 <= 63 &&
                       lane == 0;
    if (!valid)
        return kRefused;
    if (phyPort >= laneMap.size())
        return kRefused;
    TxEqCtrl *equaliser = current->getTxEqControl();
    if (!equaliser)
        return ZEL_NOT_IMPLEMENTED;
    const TXFFE_COEF coefficients = {static_cast<s16>(cm1), static_cast<s16>(c0), static_cast<s16>(c1), 0, 0};
    return equaliser->setTxCoefsImproved(laneMap[phyPort], coefficients);
}

u32 Adapter_Quenwick::ResetTestModes(std::string text)
{
    // Split at blanks, a run of blanks one separator.
    std::list<std::string> words;
    size_t start = 0;
    while (start < text.size()) {
        const size_t blank = std::min(text.find(' ', start), text.size());
        if (blank > start)
            words.push_back(text.substr(start, blank - start));
        start = blank + 1;
    }
    std::string scratch;
    return TxSetPattern(words, scratch);
}

// AdminQueueCtrlStatusOKL's LESM reads: the link-establishment state
// machine's state, PHY types, FEC modes and time-outs from the port's
// P-Stores 24 to 27 (four bytes each, times in units of 200 ms).
#include <functional>
#include <string>
#include <vector>

#include "admin_queue_ctrl_status_okl.h"

namespace {

constexpr u16 kLesmStateStore = 24, kLesmPhyTypeStore = 25, kLesmFecStore = 26, kLesmTimeoutStore = 27;
constexpr u8 kLesmDisabledType = 127;
constexpr u32 kLesmTimeUnitMs = 200;

// Codes 1 to 5 of the mode and FEC fields; the other codes are named by
// each field's own fallback.
const char *const kLesmModes[] = {"AUI-MODE-1", "AUI-MODE-2", "AUI-MODE-3", "AUI-MODE-4", "AUTO-NEG-NO-NEXT-PAGE"};
const char *const kLesmFecCodes[] = {"10G-KR-FEC", "25G-RS-FEC-528", "25G-KR-FEC", "25G-RS-FEC-544", "DISABLED"};

// The FEC-mode mask bits, in report order.
struct LesmFecBit {
    u8 mask;
    const char *name;
};
constexpr LesmFecBit kLesmFecBits[] = {
    {0x02, "10G-KR-FEC"}, {0x04, "25G-RS-FEC-528"}, {0x08, "25G-KR-FEC"}, {0x10, "25G-RS-FEC-544"}, {0x20, "DISABLED"}};

const char *LesmCode(const char *const (&table)[5], unsigned code, const char *fallback)
{
    return code >= 1 && code <= 5 ? table[code - 1] : fallback;
}

std::string LesmTime(u8 units) { return std::to_string(units * kLesmTimeUnitMs) + " ms"; }

} // namespace

u32 AdminQueueCtrlStatusOKL::LESMState(std::string &timer, std::string &phyType, std::string &modeA,
                                       std::string &modeB, u32 &value, std::string &fecMode, bool &flag)
{
    u8 b[4] = {};
    if (const u32 status = PortStore(kLesmStateStore, b, sizeof(b)))
        return status;
    timer = LesmTime(b[0]);
    phyType = b[1] == kLesmDisabledType ? "DISABLED" : GetPhyTypeFromIdx(b[1]);
    modeA = LesmCode(kLesmModes, b[2] & 0x7, "AUTO-NEG");
    const unsigned codeB = b[2] >> 4 & 0x7;
    modeB = codeB == 0 ? "AUTO-NEG" : LesmCode(kLesmModes, codeB, "UNKNOWN");
    value = b[3] & 0x7;
    fecMode = LesmCode(kLesmFecCodes, b[3] >> 4 & 0x7, "UNKNOWN");
    flag = (b[3] & 0x80) != 0;
    return 0;
}

u32 AdminQueueCtrlStatusOKL::StoreTexts(u16 address, std::vector<std::string> &texts,
                                        const std::function<std::string(u8)> &text)
{
    u8 b[4] = {};
    const u32 status = PortStore(address, b, sizeof(b));
    if (status == 0)
        for (u8 byte : b)
            texts.push_back(text(byte));
    return status;
}

u32 AdminQueueCtrlStatusOKL::LESMStateTimeout(std::vector<std::string> &timeouts)
{
    return StoreTexts(kLesmTimeoutStore, timeouts, LesmTime);
}

u32 AdminQueueCtrlStatusOKL::LESMPhyTypes(std::vector<std::string> &types)
{
    return StoreTexts(kLesmPhyTypeStore, types, [this](u8 index) { return GetPhyTypeFromIdx(index); });
}

u32 AdminQueueCtrlStatusOKL::LESMFecModes(std::vector<std::vector<std::string>> &lists)
{
    if (lists.size() != 4)
        return 1;
    u8 b[4] = {};
    const u32 status = PortStore(kLesmFecStore, b, sizeof(b));
    if (status != 0)
        return status;
    for (size_t i = 0; i < 4; i++)
        for (const LesmFecBit &bit : kLesmFecBits)
            if (b[i] & bit.mask)
                lists[i].push_back(bit.name);
    return 0;
}

// SerDes patterns of the external Vantri PHY on the platform's 40 GbE ports:
// register sequences written over I2C, each followed by a 5 ms pause.
#include <iterator>

#include "dorv_ieee.h"
#include "dorv_ieee_ulvo.h"
#include "../../zel/adapters/module5/ulvo_i2c.h"
#include "zel_os.h"
#include "zel_phy_calls.h"
#include "zel_status.h"

namespace {

struct VantriWrite {
    u16 offset, value;
};

// The pattern generator's set-up up to the pattern choice, and its start.
constexpr VantriWrite kPrbs9[] = {{0x12B4, 0x0259}, {0x1298, 0x0B84}, {0x1298, 0x0B04},
                                  {0x1892, 0x0022}, {0x1896, 0x2040}, {0x1896, 0x2041},
                                  {0x188E, 0x0018}, {0x188E, 0x0019}, {0x1892, 0x0022}};
constexpr VantriWrite kPrbs31[] = {{0x12B4, 0x0259}, {0x1298, 0x0B84}, {0x1298, 0x0B04},
                                   {0x1892, 0x0022}, {0x1896, 0x2000}, {0x1896, 0x2001},
                                   {0x188E, 0x0018}, {0x188E, 0x0019}, {0x1892, 0x0022}};
constexpr VantriWrite kSquare8[] = {{0x12B4, 0x0259}, {0x1298, 0x0B84}, {0x1298, 0x0B04}, {0x1892, 0x0022},
                                    {0x1896, 0x2000}, {0x1898, 0xFF00}, {0x1899, 0xFF00}, {0x189A, 0},
                                    {0x189B, 0},      {0x189C, 1},      {0x1896, 0x2002}, {0x188E, 0x0018},
                                    {0x188E, 0x0019}, {0x1892, 0x0022}};

struct VantriSequence {
    u32 setting;
    const VantriWrite *writes;
    size_t count;
};
constexpr VantriSequence kSequences[] = {
    {57, kSquare8, std::size(kSquare8)},
    {70, kSquare8, std::size(kSquare8)},
    {59, kPrbs9, std::size(kPrbs9)},
    {62, kPrbs31, std::size(kPrbs31)},
};

constexpr u32 kWriteGapMs = 5;
constexpr u32 kIeeeVantriUlvoModule = 5;

// The 40-gigabit module's unlocked write on its own ports; the access
// layer's locked write on the 10 GbE platform ports, whose module the
// 40-gigabit call does not know.
STATUS_CODE WriteVantri(ADAPTER_HANDLE handle, u16 offset, u16 value, u8 address)
{
    if (ZelGetAdapterFamily(handle) == kIeeeVantriUlvoModule)
        return _ZelUlvoWriteI2CCombinedUnlocked(handle, offset, value, address);
    return ZelWriteI2CCombined(handle, offset, value, address);
}

} // namespace

STATUS_CODE _IeeeVantriSetupTest(_ADAPTER_NODE *node, u32 setting, IEEE_ADAPTER_SETTINGS *settings)
{
    if (!node || !settings)
        return 1;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    _IeeeUlvoPhyDebugMode(handle, 1, 0);
    // A write the PHY refuses is the answer and ends the sequence there: the
    // writes after it would start a generator whose set-up is not complete,
    // and a later write that goes through must not hide the refusal.
    for (const VantriSequence &sequence : kSequences) {
        if (sequence.setting != setting)
            continue;
        for (size_t i = 0; i < sequence.count; i++) {
            const STATUS_CODE written =
                WriteVantri(handle, sequence.writes[i].offset, sequence.writes[i].value, settings->PhyAddress);
            ZelDelayMilliseconds(kWriteGapMs);
            if (written != ZEL_SUCCESS)
                return written;
        }
    }
    return ZEL_SUCCESS;
}

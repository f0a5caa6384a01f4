// The 40-gigabit device IDs: MAC type of each, and which need the long admin
// time-out or are slow emulation platforms. One table for classification,
// time-outs and the simulated host's functions.
#include "ulvo_hw.h"

namespace {

// X(device ID, MAC type, long time-out, slow platform)
#define ULVO_DEVICE_IDS(X) \
    X(0x4E00, 1, 0, 0) X(0x4E01, 1, 0, 0) X(0x4E02, 1, 0, 0) X(0x4E03, 1, 0, 0) X(0x4E04, 1, 0, 0) \
    X(0x4E05, 1, 0, 0) X(0x4E06, 1, 0, 0) X(0x4E07, 1, 0, 0) X(0x4E08, 1, 0, 0) X(0x4E09, 1, 0, 0) \
    X(0x4E0A, 1, 0, 0) X(0x4E0B, 1, 0, 0) X(0x4E0C, 1, 0, 0) X(0x4E0D, 1, 0, 0) X(0x4E0E, 1, 0, 0) \
    X(0x4E0F, 1, 0, 0) X(0x4E10, 1, 0, 0) X(0x4E11, 1, 0, 0) X(0x4E12, 1, 0, 0) X(0x4E13, 1, 0, 0) \
    X(0x4E14, 1, 0, 0) X(0x4E15, 1, 0, 1) X(0x4E16, 1, 1, 0) \
    X(0x4E20, 2, 0, 0) X(0x4E21, 2, 0, 0) X(0x4E22, 2, 0, 0) X(0x4E23, 2, 0, 1) \
    X(0x4E30, 3, 0, 0) X(0x4E31, 3, 0, 0) X(0x4E32, 3, 0, 0) X(0x4E33, 3, 0, 0) X(0x4E34, 3, 0, 0) \
    X(0x4E35, 3, 0, 0) X(0x4E36, 3, 0, 0) X(0x4E37, 3, 0, 1) X(0x4E38, 3, 1, 0) \
    X(0x4E40, 4, 0, 0) X(0x4E41, 4, 0, 0) X(0x4E42, 4, 0, 1) X(0x4E43, 4, 1, 0)

// The devices with an external PHY: Y(device ID, PHY access).
#define ULVO_PHY_DEVICES(Y) \
    Y(0x4E0C, ULVO_PHY_ACCESS_EXTERNAL_COPPER) Y(0x4E0D, ULVO_PHY_ACCESS_EXTERNAL_COPPER) \
    Y(0x4E0E, ULVO_PHY_ACCESS_CLAUSE45) Y(0x4E0F, ULVO_PHY_ACCESS_CLAUSE45) Y(0x4E10, ULVO_PHY_ACCESS_CLAUSE45) \
    Y(0x4E11, ULVO_PHY_ACCESS_CLAUSE45) Y(0x4E33, ULVO_PHY_ACCESS_CLAUSE45) Y(0x4E34, ULVO_PHY_ACCESS_CLAUSE22)

constexpr u8 PhyAccess(u16 id)
{
#define ULVO_PHY_CASE(device, access) if (id == (device)) return (u8)(access);
    ULVO_PHY_DEVICES(ULVO_PHY_CASE)
#undef ULVO_PHY_CASE
    return ULVO_PHY_ACCESS_NONE;
}

#define ULVO_DEVICE_ROW(id, mac, long_timeout, slow) {id, mac, long_timeout, slow, PhyAccess(id)},
constexpr ulvo_device_id_row kRows[] = {ULVO_DEVICE_IDS(ULVO_DEVICE_ROW)};
#undef ULVO_DEVICE_ROW

} // namespace

const ulvo_device_id_row *ulvo_device_id_table(u32 *count)
{
    if (count)
        *count = (u32)(sizeof(kRows) / sizeof(kRows[0]));
    return kRows;
}

const ulvo_device_id_row *ulvo_find_device_id(u16 device_id)
{
    for (const ulvo_device_id_row &row : kRows) {
        if (row.device_id == device_id)
            return &row;
    }
    return nullptr;
}

// Adapter statistics of the 100-gigabit module: the port's and the VSI's
// counter registers read into a block of 101 counters relative to the values
// captured at the last clear.
#include <string.h>

#include "ozuk_txrx.h"
#include "zel_generic.h"

namespace {

using namespace zel::ozuk;

enum class Group { Transmit, Receive, Full };
enum class Place { Port, Vsi8, Vsi4 };

// A run of counters: first index, how many, the first low register and the
// step between them, whether a high register follows, which rows update it
// and whose register block it lies in.
struct Row {
    u32 index;
    u32 count;
    u32 low;
    u32 step;
    bool wide;
    Group group;
    Place place;
};

const Row kRows[] = {
    {0, 1, 0x380000, 0, true, Group::Transmit, Place::Port},
    {1, 3, 0x381300, 64, true, Group::Transmit, Place::Port},
    {6, 1, 0x380B40, 0, true, Group::Receive, Place::Port},
    {7, 3, 0x3811C0, 64, true, Group::Receive, Place::Port},
    {15, 1, 0x380100, 0, false, Group::Full, Place::Port},
    {16, 1, 0x3801C0, 0, false, Group::Full, Place::Port},
    {17, 1, 0x380180, 0, false, Group::Full, Place::Port},
    {18, 1, 0x380040, 0, false, Group::Full, Place::Port},
    {19, 1, 0x380080, 0, false, Group::Full, Place::Port},
    {20, 1, 0x380140, 0, false, Group::Full, Place::Port},
    {21, 1, 0x380280, 0, false, Group::Full, Place::Port},
    {22, 1, 0x3802C0, 0, false, Group::Full, Place::Port},
    {23, 1, 0x381140, 0, false, Group::Full, Place::Port},
    {24, 1, 0x381180, 0, false, Group::Full, Place::Port},
    {25, 8, 0x380300, 64, false, Group::Full, Place::Port},
    {33, 8, 0x380500, 64, false, Group::Full, Place::Port},
    {41, 8, 0x380D40, 64, false, Group::Full, Place::Port},
    {49, 8, 0x380F40, 64, false, Group::Full, Place::Port},
    {57, 8, 0x380700, 64, false, Group::Full, Place::Port},
    {65, 7, 0x380900, 64, true, Group::Transmit, Place::Port},
    {72, 1, 0x380200, 0, false, Group::Full, Place::Port},
    {73, 1, 0x380AC0, 0, false, Group::Full, Place::Port},
    {74, 1, 0x380240, 0, false, Group::Full, Place::Port},
    {75, 1, 0x380B00, 0, false, Group::Full, Place::Port},
    {76, 7, 0x380B80, 64, true, Group::Receive, Place::Port},
    {83, 1, 0x3800C0, 0, false, Group::Full, Place::Port},
    {87, 4, 0x3B0000, 8192, true, Group::Transmit, Place::Vsi8},
    {91, 1, 0x294C04, 0, false, Group::Transmit, Place::Vsi4},
    {93, 1, 0x300000, 0, true, Group::Receive, Place::Vsi8},
    {94, 3, 0x30A000, 8192, true, Group::Receive, Place::Vsi8},
    {98, 1, 0x312000, 0, false, Group::Receive, Place::Vsi4},
};

// The row's offset; false for a port row whose port cannot be read, as
// port 0's counters are not this port's.
bool Offset(ADAPTER_HANDLE handle, Place place, u32 *offset)
{
    hw_100g *hw = HwOf(OpenAdapter(handle));
    u32 port = 0;
    switch (place) {
    case Place::Port:
        if (_ZelOzukReadLanPort(handle, &port) != ZEL_SUCCESS)
            return false;
        *offset = 8u * port;
        return true;
    case Place::Vsi8:
        *offset = 8u * hw->fw_vsi_num;
        return true;
    case Place::Vsi4:
        *offset = 4u * hw->fw_vsi_num;
        return true;
    }
    *offset = 0;
    return true;
}

void Update(ADAPTER_HANDLE handle, OZUK_TXRX_STATE *state, Group group)
{
    for (const Row &row : kRows) {
        if (row.group != group)
            continue;
        u32 offset = 0;
        if (!Offset(handle, row.place, &offset))
            continue; // the row's counters keep their last values
        for (u32 j = 0; j < row.count; j++) {
            const u32 low = row.low + row.step * j + offset;
            const u32 i = row.index + j;
            _ZelOzukComputeStat(handle, low, row.wide ? low + 4 : 0, &state->stats[i], state->stats_base[i]);
        }
    }
}

void ReadAll(ADAPTER_HANDLE handle, OZUK_TXRX_STATE *state)
{
    Update(handle, state, Group::Receive);
    Update(handle, state, Group::Transmit);
    Update(handle, state, Group::Full);
}

} // namespace

STATUS_CODE _ZelOzukReadLanPort(ADAPTER_HANDLE handle, u32 *port)
{
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!hw || !port)
        return ZEL_INVALID_PARAMETER;
    u32 value = 0;
    const STATUS_CODE read = ozuk_rd32_checked(hw, 0x1D2400u + 4u * hw->pf_index, &value);
    if (read == ZEL_SUCCESS)
        *port = value & 7u;
    return read;
}

u32 _ZelOzukGetLanPort(ADAPTER_HANDLE handle)
{
    u32 port = 0;
    (void)_ZelOzukReadLanPort(handle, &port); // a failed read answers port 0
    return port;
}

// A counter below its base has wrapped: it reads the difference modulo the
// counter's width. One that cannot be read keeps its last value, as its
// zeros would read as a wrap.
void _ZelOzukComputeStat(ADAPTER_HANDLE handle, u32 low, u32 high, u64 *counter, u64 base)
{
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!hw || !counter)
        return;
    u32 low_value = 0, high_value = 0;
    if (ozuk_rd32_checked(hw, low, &low_value) != ZEL_SUCCESS ||
        (high && ozuk_rd32_checked(hw, high, &high_value) != ZEL_SUCCESS))
        return;
    const u64 value = (u64)high_value << 32 | low_value;
    const u64 width_mask = high ? ~0ull : 0xFFFFFFFFull;
    *counter = value >= base ? value - base : (value - base) & width_mask;
}

STATUS_CODE _ZelOzukUpdateTxRxStatistics(ADAPTER_HANDLE handle, u8 receive, u8 transmit)
{
    OZUK_TXRX_STATE *state = _ZelOzukTxRxState(handle);
    if (!state)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (receive == 1)
        Update(handle, state, Group::Receive);
    if (transmit == 1)
        Update(handle, state, Group::Transmit);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukGetAdapterStatistics(ADAPTER_HANDLE handle, void *buffer, u32 size)
{
    OZUK_TXRX_STATE *state = _ZelOzukTxRxState(handle);
    if (!state)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (size < sizeof(state->stats))
        return OZUK_STATUS_NO_SPACE;
    if (!buffer)
        return ZEL_INVALID_PARAMETER;
    ReadAll(handle, state);
    memcpy(buffer, state->stats, sizeof(state->stats));
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukClearAdapterStatistics(ADAPTER_HANDLE handle)
{
    OZUK_TXRX_STATE *state = _ZelOzukTxRxState(handle);
    if (!state)
        return ZEL_INVALID_ADAPTER_HANDLE;
    memset(state->stats, 0, sizeof(state->stats));
    memset(state->stats_base, 0, sizeof(state->stats_base));
    ReadAll(handle, state);
    memcpy(state->stats_base, state->stats, sizeof(state->stats));
    memset(state->stats, 0, sizeof(state->stats));
    return ZEL_SUCCESS;
}

// Payload patterns of test packets and random packet lengths, over the
// process-wide pseudo-random generator.
#include <cstdlib>
#include <ctime>

#include "dorvpkt_internal.h"

namespace {

bool g_seeded = false;

// The random-walk payload over the node's shuffled table: only positions
// 0 to 250 are used; a new step is drawn after every 250 bytes.
void RandomWalk(const _ADAPTER_NODE *node, u8 *out, u32 length)
{
    auto draw_step = [] {
        const u32 step = static_cast<u32>(std::rand()) & 0xFF;
        return step ? step : 1u;
    };
    const u8 *table = node->RandomTable;
    u32 position = static_cast<u32>(std::rand()) & 0xFF;
    u32 step = draw_step();
    for (u32 done = 0; done < length;) {
        const u32 run = length - done < 250 ? length - done : 250;
        for (u32 i = 0; i < run; i++) {
            while (position > 250)
                position -= 251;
            out[done + i] = table[position];
            position += step;
        }
        done += run;
        if (run == 250)
            step = draw_step();
    }
}

void Repeat(u8 *out, u32 length, const u8 *unit, u32 unit_length)
{
    for (u32 i = 0; i < length; i++)
        out[i] = unit[i % unit_length];
}

} // namespace

void DorvSeedRandomGenerator(u32 seed)
{
    std::srand(seed);
    g_seeded = true;
}

void _DorvSeedRandomGeneratorOnce(void)
{
    if (!g_seeded)
        DorvSeedRandomGenerator(static_cast<u32>(std::time(nullptr)));
}

u32 _DorvBuildPacketData(_ADAPTER_NODE *node, u16 pattern, u8 *buffer, u16 length, const u8 *user_data,
                         u16 user_data_length)
{
    if (!buffer)
        return 0;
    static const u8 kAce53[] = {0x0A, 0x0C, 0x0E, 0x05, 0x03};
    static const u8 k0880[] = {0x00, 0x08, 0x80};
    switch (pattern) {
    case DORV_DATA_SEQUENTIAL:
        for (u32 i = 0; i < length; i++)
            buffer[i] = static_cast<u8>(i);
        break;
    case DORV_DATA_RANDOM:
    case DORV_DATA_RANDOM_TOO:
        _DorvSeedRandomGeneratorOnce();
        if (node) {
            RandomWalk(node, buffer, length);
        } else {
            for (u32 i = 0; i < length; i++)
                buffer[i] = static_cast<u8>(std::rand());
        }
        break;
    case DORV_DATA_USER:
        if (!user_data || user_data_length == 0)
            return 0;
        Repeat(buffer, length, user_data, user_data_length);
        break;
    case DORV_DATA_FF:
        std::memset(buffer, 0xFF, length);
        break;
    case DORV_DATA_AA:
        std::memset(buffer, 0xAA, length);
        break;
    case DORV_DATA_5A:
        std::memset(buffer, 0x5A, length);
        break;
    case DORV_DATA_55:
        std::memset(buffer, 0x55, length);
        break;
    case DORV_DATA_ACE53:
        Repeat(buffer, length, kAce53, sizeof(kAce53));
        break;
    case DORV_DATA_0_8_80:
        Repeat(buffer, length, k0880, sizeof(k0880));
        break;
    case DORV_DATA_PACKETSIZE: {
        const u8 size[] = {static_cast<u8>(length), static_cast<u8>(length >> 8)};
        Repeat(buffer, length, size, 2);
        break;
    }
    case DORV_DATA_BROADCAST_WUP: {
        const u32 ones = length < 6 ? length : 6;
        std::memset(buffer, 0xFF, ones);
        if (node && length > 6)
            Repeat(buffer + 6, length - 6, node->PermanentNetAddress, 6);
        break;
    }
    default: // 00, the K-codes and unknown patterns
        std::memset(buffer, 0, length);
        break;
    }
    return length;
}

u16 _DorvGenerateRandomPacketLength(const _DORV_TXRX_PARAMETERS *parameters)
{
    if (!parameters)
        return 0;
    _DorvSeedRandomGeneratorOnce();
    const u32 minimum = parameters->MinRandomPacketSize;
    const u32 maximum = parameters->MaxRandomPacketSize;
    const double span = static_cast<double>(maximum) + 1.0 - static_cast<double>(minimum);
    const double x = static_cast<double>(std::rand()) * span / 2147483648.0;
    u32 length = static_cast<u32>(static_cast<s64>(x) + minimum);
    if (length > maximum)
        length = maximum;
    return static_cast<u16>(length);
}

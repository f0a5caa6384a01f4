// The IPsec security-association tables of the 10-gigabit module from ZV59
// on: one command per table entry through the index registers (bounded
// polls, a time-out only logged), the transmit SA update, the receive IP,
// SPI and key tables kept consistent when associations are added and
// deleted, the enable bits and the counts.
#include "dulme_ipsec.h"

#include <string.h>

#include <array>

#include "dulme_adapter.h"
#include "zel_debug.h"
#include "zel_generic.h"
#include "zel_os.h"

using namespace zel::dulme;

static_assert(sizeof(DULME_IPSEC_SA) == ZEL_IPSEC_SA_BYTES, "the association record is 56 bytes");

namespace {

constexpr u32 kOffload = 0x100000u;
constexpr u32 kTxIndex = 0x8900, kTxSalt = 0x8904, kTxKey = 0x8908;
constexpr u32 kRxIndex = 0x8E00, kRxIp = 0x8E04, kRxSpi = 0x8E14, kRxIpIndex = 0x8E18, kRxKey = 0x8E1C,
              kRxSalt = 0x8E2C, kRxMode = 0x8E30;
constexpr u32 kDulmeIpsecRead = 0x40000000u, kDulmeIpsecWrite = 0x80000000u, kFieldBits = 0x1FFE | kDulmeIpsecRead | kDulmeIpsecWrite;
constexpr u32 kPolls = 10000;
constexpr STATUS_CODE kTableFull = 0xC86A0002;

u32 Read(ADAPTER_HANDLE handle, u32 reg)
{
    return _ZelReadMacReg(handle, reg);
}

void Write(ADAPTER_HANDLE handle, u32 reg, u32 value)
{
    ZelWriteMacRegister32(handle, reg, value);
}

// Register writes of one table update: the first failure is kept.
class Writes {
public:
    explicit Writes(ADAPTER_HANDLE handle) : handle_(handle) {}
    void operator()(u32 reg, u32 value)
    {
        const STATUS_CODE written = ZelWriteMacRegister32(handle_, reg, value);
        if (status_ == ZEL_SUCCESS)
            status_ = written;
    }
    STATUS_CODE status() const { return status_; }

private:
    ADAPTER_HANDLE handle_;
    STATUS_CODE status_ = ZEL_SUCCESS;
};

STATUS_CODE First(STATUS_CODE earlier, STATUS_CODE later)
{
    return earlier != ZEL_SUCCESS ? earlier : later;
}

u32 Swap(u32 value)
{
    return __builtin_bswap32(value);
}

// One table command; a command bit still set after the polls is logged.
// Answers whether the index register was read and the command written.
bool TableCommand(ADAPTER_HANDLE handle, u32 index_register, u32 index, u32 select, u32 command, const char *log)
{
    u32 value = 0;
    const bool read = ZelReadMacRegister32(handle, index_register, &value) == ZEL_SUCCESS;
    value = (value & ~kFieldBits) | (index & 0x3FF) << 3 | (select & 0x6) | command;
    const bool written = ZelWriteMacRegister32(handle, index_register, value) == ZEL_SUCCESS;
    for (u32 i = 0; i < kPolls; i++) {
        if (!(Read(handle, index_register) & command))
            return read && written;
        ZelDelayMicroseconds(10);
    }
    ZelMaskedDebugPrint(kOffload, "%s", log);
    return read && written;
}

DULME_IPSEC_SA *Table(ADAPTER_STRUCTURE *adapter)
{
    return static_cast<DULME_IPSEC_SA *>(adapter->IpSec.SecurityAssociations);
}

// The address words the receive IP table holds for an association: an
// IPv6 address as it stands; an IPv4 address, which the record keeps in its
// last word (where the diagnostics and the other modules put it), in word 0.
std::array<u32, 4> AddressWords(const DULME_IPSEC_SA *sa)
{
    if (sa->Ipv6)
        return {sa->IpAddress[0], sa->IpAddress[1], sa->IpAddress[2], sa->IpAddress[3]};
    return {sa->IpAddress[3], 0, 0, 0};
}

bool SameAddress(ADAPTER_HANDLE handle, const DULME_IPSEC_SA *sa)
{
    const std::array<u32, 4> words = AddressWords(sa);
    for (u32 w = 0; w < 4; w++) {
        if (Swap(Read(handle, kRxIp + 4 * w)) != words[w])
            return false;
    }
    return true;
}

// The IP-table entry holding the association's address, or `entries` when none.
u32 FindAddress(ADAPTER_HANDLE handle, const DULME_IPSEC_SA *sa, u32 entries)
{
    for (u32 n = 0; n < entries; n++) {
        _ZelDulmeIpSecLoadRxSaTableEntry(handle, n, DULME_IPSEC_SELECT_IP);
        if (SameAddress(handle, sa))
            return n;
    }
    return entries;
}

void ClearAddress(ADAPTER_HANDLE handle)
{
    for (u32 w = 0; w < 4; w++)
        Write(handle, kRxIp + 4 * w, 0);
}

bool Empty(const DULME_IPSEC_SA &sa)
{
    const u32 *words = reinterpret_cast<const u32 *>(&sa);
    for (u32 i = 0; i < 5; i++) {
        if (words[i])
            return false;
    }
    return true;
}

} // namespace

void _ZelDulmeIpSecStoreTxSaTableEntry(ADAPTER_HANDLE handle, u32 index)
{
    TableCommand(handle, kTxIndex, index, 0, kDulmeIpsecWrite, "Write Incomplete in ZelIpSecStoreTxSaTableEntry function");
}

void _ZelDulmeIpSecStoreRxSaTableEntry(ADAPTER_HANDLE handle, u32 index, u32 select)
{
    TableCommand(handle, kRxIndex, index, select, kDulmeIpsecWrite, "Write Incomplete in ZelIpSecStoreRxSaTableEntry function");
}

void _ZelDulmeIpSecLoadRxSaTableEntry(ADAPTER_HANDLE handle, u32 index, u32 select)
{
    TableCommand(handle, kRxIndex, index, select, kDulmeIpsecRead, "Read Incomplete in ZelIpSecLoadRxSaTableEntry function");
}

STATUS_CODE _ZelDulmeIpSecUpdateTxSaTable(ADAPTER_HANDLE handle, u32 index)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || !Table(adapter) || index >= DULME_IPSEC_MAX_SA)
        return ZEL_INVALID_PARAMETER;
    DULME_IPSEC_SA &sa = Table(adapter)[index];
    if (sa.Action == 1) {
        memset(sa.Key, 0, sizeof(sa.Key));
        sa.Salt = 0;
    }
    // A key or salt word that was not written would be stored as whatever
    // the register held: the first such failure is the answer, and the
    // entry is stored all the same (what reached the registers).
    Writes put(handle);
    for (u32 w = 1; w < 4; w++)
        put(kTxKey + 4 * w, sa.Key[w]);
    put(kTxSalt, sa.Salt);
    put(kTxKey, sa.Action == 1 ? 0 : sa.Key[0]);
    _ZelDulmeIpSecStoreTxSaTableEntry(handle, index);
    return put.status();
}

// The SPI and key updates answer their first failed write (the entry is
// stored all the same, with what reached the registers).
STATUS_CODE _ZelDulmeIpSecUpdateHwRxSpiTable(ADAPTER_HANDLE handle, const DULME_IPSEC_SA *sa, u32 index)
{
    Writes put(handle);
    put(kRxSpi, Swap(sa->Spi));
    _ZelDulmeIpSecStoreRxSaTableEntry(handle, index, DULME_IPSEC_SELECT_SPI);
    return put.status();
}

STATUS_CODE _ZelDulmeIpSecUpdateHwRxKeyTable(ADAPTER_HANDLE handle, const DULME_IPSEC_SA *sa, u32 index, u8 clear)
{
    Writes put(handle);
    for (u32 w = 0; w < 4; w++)
        put(kRxKey + 4 * w, clear ? 0 : sa->Key[w]);
    put(kRxSalt, clear ? 0 : sa->Salt);
    if (clear) {
        put(kRxMode, 0);
    } else {
        // The register still holds the last association's bits: ESP and
        // decrypt are cleared first so that they follow this association.
        u32 mode = Read(handle, kRxMode) & ~0x1Du;
        if (sa->Ipv6)
            mode |= 0x10;
        if (sa->Mode)
            mode |= 0x4;
        if (sa->Mode == 2)
            mode |= 0x8;
        put(kRxMode, mode | 0x1);
    }
    _ZelDulmeIpSecStoreRxSaTableEntry(handle, index, DULME_IPSEC_SELECT_KEY);
    return put.status();
}

u32 _ZelDulmeIpSecGetAvailableSpiTableEntry(ADAPTER_HANDLE handle)
{
    // An entry whose load was not made is passed over: the SPI register
    // still holds what the last load left there, and a 0 there would hand a
    // used entry to a new association.
    for (u32 k = 0; k < DULME_IPSEC_MAX_SA; k++) {
        if (!TableCommand(handle, kRxIndex, k, DULME_IPSEC_SELECT_SPI, kDulmeIpsecRead,
                          "Read Incomplete in ZelIpSecLoadRxSaTableEntry function"))
            continue;
        u32 spi = 0;
        if (ZelReadMacRegister32(handle, kRxSpi, &spi) == ZEL_SUCCESS && spi == 0)
            return k;
    }
    return DULME_IPSEC_MAX_SA;
}

STATUS_CODE _ZelDulmeIpSecAddRxSaTableEntry(ADAPTER_HANDLE handle, u32 *ip_used, DULME_IPSEC_SA *sa)
{
    if (!ip_used || !sa)
        return ZEL_INVALID_PARAMETER;
    STATUS_CODE status = ZEL_SUCCESS;
    u32 n = FindAddress(handle, sa, DULME_IPSEC_IP_ENTRIES);
    const bool found = n < DULME_IPSEC_IP_ENTRIES;
    if (!found) {
        if (*ip_used >= DULME_IPSEC_IP_ENTRIES) {
            ZelMaskedDebugPrint(kOffload, "Ipaddress table is full. No more IP addresses will be added.\n");
            // A full table answers at once: another address's SPI and key
            // entries are never taken over for this one.
            return kTableFull;
        }
        Writes put(handle);
        const std::array<u32, 4> words = AddressWords(sa);
        for (u32 w = 0; w < 4; w++)
            put(kRxIp + 4 * w, Swap(words[w]));
        put(kRxIpIndex, *ip_used);
        _ZelDulmeIpSecStoreRxSaTableEntry(handle, *ip_used, DULME_IPSEC_SELECT_IP);
        status = put.status();
        n = *ip_used;
        (*ip_used)++;
    }
    for (u32 k = 0; k < DULME_IPSEC_MAX_SA; k++) {
        _ZelDulmeIpSecLoadRxSaTableEntry(handle, k, DULME_IPSEC_SELECT_SPI);
        if (Read(handle, kRxIpIndex) != n)
            continue;
        const u32 spi = Read(handle, kRxSpi);
        if (Swap(spi) == sa->Spi)
            return First(status, _ZelDulmeIpSecUpdateHwRxKeyTable(handle, sa, k, 0));
        if (!found && spi != 0) {
            status = First(status, _ZelDulmeIpSecUpdateHwRxSpiTable(handle, sa, k));
            return First(status, _ZelDulmeIpSecUpdateHwRxKeyTable(handle, sa, k, 0));
        }
    }
    const u32 k = _ZelDulmeIpSecGetAvailableSpiTableEntry(handle);
    if (k >= DULME_IPSEC_MAX_SA)
        return kTableFull;
    Writes put(handle);
    put(kRxIpIndex, n);
    status = First(status, put.status());
    status = First(status, _ZelDulmeIpSecUpdateHwRxSpiTable(handle, sa, k));
    return First(status, _ZelDulmeIpSecUpdateHwRxKeyTable(handle, sa, k, 0));
}

STATUS_CODE _ZelDulmeIpSecDeleteRxSaTableEntry(ADAPTER_HANDLE handle, u32 *ip_used, DULME_IPSEC_SA *sa)
{
    if (!ip_used || !sa)
        return ZEL_INVALID_PARAMETER;
    // The IP table has 128 entries: the search stops there.
    const u32 j = FindAddress(handle, sa, DULME_IPSEC_IP_ENTRIES);
    if (j >= DULME_IPSEC_IP_ENTRIES)
        return ZEL_SUCCESS;
    // Only entries in use count: a free entry also reads IP index 0.
    u32 users = 0;
    for (u32 k = 0; k < DULME_IPSEC_MAX_SA && users < 2; k++) {
        _ZelDulmeIpSecLoadRxSaTableEntry(handle, k, DULME_IPSEC_SELECT_SPI);
        if (Read(handle, kRxIpIndex) == j && Read(handle, kRxSpi) != 0)
            users++;
    }
    if (users == 1) {
        ClearAddress(handle);
        _ZelDulmeIpSecStoreRxSaTableEntry(handle, j, DULME_IPSEC_SELECT_IP);
        if (*ip_used)
            (*ip_used)--;
    }
    const u32 spi = sa->Spi;
    for (u32 k = 0; k < DULME_IPSEC_MAX_SA; k++) {
        _ZelDulmeIpSecLoadRxSaTableEntry(handle, k, DULME_IPSEC_SELECT_SPI);
        if (Read(handle, kRxIpIndex) != j || Swap(Read(handle, kRxSpi)) != spi)
            continue;
        memset(sa, 0, sizeof(*sa));
        _ZelDulmeIpSecUpdateHwRxSpiTable(handle, sa, k);
        _ZelDulmeIpSecUpdateHwRxKeyTable(handle, sa, k, 1);
    }
    return ZEL_SUCCESS;
}

void _ZelDulmeIpSecSetEnableBit(ADAPTER_HANDLE handle, u8 transmit, u8 receive)
{
    Write(handle, kTxIndex, transmit ? Read(handle, kTxIndex) | 0x1 : Read(handle, kTxIndex) & ~0x1u);
    Write(handle, kRxIndex, receive ? Read(handle, kRxIndex) | 0x1 : Read(handle, kRxIndex) & ~0x1u);
}

u32 _ZelDulmeGetIpSecMaxSaCount(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    return adapter && CodeOf(adapter) >= 0x30002 ? DULME_IPSEC_MAX_SA : 0;
}

u32 _ZelDulmeGetUsedSaCount(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    const u32 max = _ZelDulmeGetIpSecMaxSaCount(handle);
    if (!adapter || !Table(adapter))
        return max;
    for (u32 i = 0; i < max; i++) {
        if (Empty(Table(adapter)[i]))
            return i + 1;
    }
    return max;
}

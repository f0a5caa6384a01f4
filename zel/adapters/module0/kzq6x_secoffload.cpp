// The security offloads of the gigabit module: IPsec security associations
// written to the transmit table and added to or deleted from the receive
// table, the MACsec (LinkSec) defaults and set-up, and the CM tag. Keys come
// from the parameter blocks or the built-in test key setting and are never
// printed: register tracing is off while key registers are touched.
#include <stddef.h>
#include <string.h>

#include <algorithm>
#include <optional>

#include "kzq6x_offload.h"
#include "public_call.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_generic.h"
#include "zel_link_calls.h"

using namespace zel::module0;

namespace {

constexpr u32 kTxSetupClasses = ZEL_DEBUG_TX_SETUP | ZEL_DEBUG_RX_SETUP;
constexpr u32 kCtrlExt = 0x0018;

// IPsec registers.
constexpr u32 kRxSaIndex = 0xB400;
constexpr u32 kRxSaSalt = 0xB404;
constexpr u32 kKzq6xSecoffloadRxSaControl = 0xB408;
constexpr u32 kRxSaSpi = 0xB40C;
constexpr u32 kRxSaKey = 0xB410;
constexpr u32 kRxSaAddress = 0xB420;
constexpr u32 kIpSecControl = 0xB430;
constexpr u32 kTxSaIndex = 0xB450;
constexpr u32 kTxSaSalt = 0xB454;
constexpr u32 kTxSaKey = 0xB460;
constexpr u32 kSaBusy = 1u << 31;
constexpr u32 kSaValid = 1u << 30;
constexpr u32 kSaTableEntries = 256;
// The longest wait for the receive table's busy bit.
constexpr u64 kSaBusyLimitUs = 10000;

// MACsec registers.
constexpr u32 kMacSecTxControl = 0xB004;
constexpr u32 kMacSecTxSciLow = 0xB008;
constexpr u32 kMacSecTxSciHigh = 0xB00C;
constexpr u32 kMacSecTxSa = 0xB010;
constexpr u32 kMacSecTxPacketNumber0 = 0xB018;
constexpr u32 kMacSecTxPacketNumber1 = 0xB01C;
constexpr u32 kMacSecTxKey = 0xB020;
constexpr u32 kMacSecRxControl = 0xB304;
constexpr u32 kMacSecRxSa = 0xB310;
constexpr u32 kMacSecRxSaPacketNumber = 0xB314;
constexpr u32 kMacSecRxSaLowestPacket = 0xB330;
constexpr u32 kMacSecRxKey = 0xB350;
constexpr u32 kMacSecRxSciLow = 0xB3D0;
constexpr u32 kMacSecRxSciHigh = 0xB3E0;
// The YKH10 part whose MACsec set-up also takes receive address 0 and clears
// extended-control bit 12.
constexpr u16 kMacSecReceiveAddressDeviceId = 0x1250;
const u8 kMacSecReceiveAddress[6] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05};

// CM-tag registers.
constexpr u32 kKzq6xSecoffloadCmTagControl = 0x35A4;
constexpr u32 kKzq6xSecoffloadCmTagEthertype = 0xB200;

// One security association of the IPsec parameter table.
struct SecurityAssociation {
    u32 key[4]; // all zero ends the table
    u32 salt;
    u32 address[4];
    u32 spi;
    u32 mode; // 0, 1 or 2
    u32 counters[2]; // the diagnostics' TCP sequence number and sequence counter
    u8 remove;       // byte 52
    u8 receive_bit4; // byte 53
    u8 reserved[2];
};
static_assert(sizeof(SecurityAssociation) == ZEL_IPSEC_SA_BYTES, "a security association is 56 bytes");
static_assert(offsetof(SecurityAssociation, address) == 20 && offsetof(SecurityAssociation, spi) == 36 &&
                  offsetof(SecurityAssociation, remove) == 52,
              "the IPv4 destination (the last address word) at 32, the SPI at 36, the flag bytes at 52 and 53");

// The flag bytes of the IPsec parameter record.
enum IpSecFlag : u32 { kEnable1 = 3, kEnable2 = 4, kControlBit2 = 5, kInitialized = 6 };

u32 Swap32(u32 value)
{
    return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

u32 KeyWord(const u8 *key, u32 word)
{
    return (u32)key[4 * word] | (u32)key[4 * word + 1] << 8 | (u32)key[4 * word + 2] << 16 |
           (u32)key[4 * word + 3] << 24;
}

// The transmit or receive entry: salt and key.
struct SaEntry {
    u32 salt;
    u32 key[4];
    bool operator==(const SaEntry &other) const
    {
        return salt == other.salt && memcmp(key, other.key, sizeof(key)) == 0;
    }
};

// The salt and key of an entry; the first read that fails is the answer.
STATUS_CODE ReadEntry(ADAPTER_STRUCTURE *adapter, u32 salt_register, u32 key_register, SaEntry &entry)
{
    QuietRegisterTrace quiet;
    entry = {};
    STATUS_CODE status = ZelReadMacRegister32(adapter, salt_register, &entry.salt);
    for (u32 i = 0; i < 4 && status == ZEL_SUCCESS; i++)
        status = ZelReadMacRegister32(adapter, key_register + 4 * i, &entry.key[i]);
    return status;
}

// The receive table's occupancy (bits 16:8 of its control).
STATUS_CODE ReadSaUsed(ADAPTER_STRUCTURE *adapter, u32 &used)
{
    u32 control = 0;
    const STATUS_CODE status = ZelReadMacRegister32(adapter, kKzq6xSecoffloadRxSaControl, &control);
    used = (control >> 8) & 0x1FFu;
    return status;
}

void WriteEntry(ADAPTER_STRUCTURE *adapter, u32 salt_register, u32 key_register, const SecurityAssociation &sa)
{
    QuietRegisterTrace quiet;
    for (u32 i = 0; i < 4; i++)
        WriteRegister(adapter, key_register + 4 * i, sa.key[i]);
    WriteRegister(adapter, salt_register, sa.salt);
}

// Waits for the receive table's busy bit to clear, polling every 100 µs.
bool WaitSaIdle(ADAPTER_STRUCTURE *adapter)
{
    const u64 per_us = ZelGetTimeStampsPerMicrosecond();
    const u64 start = ZelGetTimeStamp();
    while (ReadRegister(adapter, kKzq6xSecoffloadRxSaControl) & kSaBusy) {
        if (per_us && (ZelGetTimeStamp() - start) / per_us > kSaBusyLimitUs) {
            ZelMaskedDebugPrint(kTxSetupClasses, "Error Rx SA table stays busy\n");
            return false;
        }
        ZelDelayMicroseconds(100);
    }
    return true;
}

// Removes the receive entry that matches the transmit entry just written.
// An occupancy that cannot be read answers the read's failure; an entry
// that cannot be read is no match.
STATUS_CODE DeleteReceiveEntry(ADAPTER_STRUCTURE *adapter, const SaEntry &wanted)
{
    u32 used = 0;
    if (const STATUS_CODE status = ReadSaUsed(adapter, used); status != ZEL_SUCCESS)
        return status;
    for (u32 k = 0; k < used; k++) {
        // The index field takes k alone: an OR would mix in the previous index.
        ModifyRegister(adapter, kRxSaIndex, 0xFFu, kSaBusy | k);
        ZelDelayMicroseconds(100);
        SaEntry entry;
        if (ReadEntry(adapter, kRxSaSalt, kRxSaKey, entry) == ZEL_SUCCESS && entry == wanted) {
            ZelMaskedDebugPrint(kTxSetupClasses, "Found a match to delete from Rx SA entry\n");
            ModifyRegister(adapter, kKzq6xSecoffloadRxSaControl, kSaValid, 0);
            return ZEL_SUCCESS;
        }
    }
    ZelMaskedDebugPrint(kTxSetupClasses, "Error Found no match in Rx table\n");
    return ZEL_INVALID_PARAMETER;
}

// Adds an entry; a table control that cannot be read is not written (the
// entry is not marked valid) and the read's failure is answered.
STATUS_CODE AddReceiveEntry(ADAPTER_STRUCTURE *adapter, const SecurityAssociation &sa)
{
    u32 used = 0;
    if (const STATUS_CODE status = ReadSaUsed(adapter, used); status != ZEL_SUCCESS)
        return status;
    if (used >= kSaTableEntries) {
        ZelMaskedDebugPrint(kTxSetupClasses, "Error Rx SA table is full\n");
        return ZEL_INVALID_PARAMETER;
    }
    if (!WaitSaIdle(adapter))
        return ZEL_TIMEOUT_ERROR;
    WriteEntry(adapter, kRxSaSalt, kRxSaKey, sa);
    WriteRegister(adapter, kRxSaSpi, Swap32(sa.spi));
    for (u32 i = 0; i < 4; i++)
        WriteRegister(adapter, kRxSaAddress + 4 * i, Swap32(sa.address[i]));
    u32 control = 0;
    if (const STATUS_CODE status = ZelReadMacRegister32(adapter, kKzq6xSecoffloadRxSaControl, &control);
        status != ZEL_SUCCESS)
        return status;
    control &= ~((1u << 2) | (1u << 3) | (1u << 4));
    if (sa.receive_bit4)
        control |= 1u << 4;
    if (sa.mode != 0)
        control |= 1u << 2;
    if (sa.mode == 2)
        control |= 1u << 3;
    WriteRegister(adapter, kKzq6xSecoffloadRxSaControl, control | kSaValid);
    return ZEL_SUCCESS;
}

} // namespace

namespace zel::module0 {

MacSecDefaults &MacSecDefaultSettings()
{
    // Four equal 32-bit words.
    static MacSecDefaults defaults = {
        {0x5C, 0x3E, 0x7A, 0x91, 0x5C, 0x3E, 0x7A, 0x91, 0x5C, 0x3E, 0x7A, 0x91, 0x5C, 0x3E, 0x7A, 0x91},
    };
    return defaults;
}

} // namespace zel::module0

void _ZelKzq6xIpSecSetEnableBit(ADAPTER_HANDLE handle, u8 flag1, u8 flag2)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return;
    ModifyRegister(adapter, kIpSecControl, 0x3u, (flag1 ? 0x1u : 0) | (flag2 ? 0x2u : 0));
}

STATUS_CODE _ZelKzq6xSetupIpSecOffload(ADAPTER_HANDLE handle, u8 defaults, u8 enable)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (CodeOf(adapter) != 62)
        return enable ? ZEL_FEATURE_NOT_SUPPORTED : ZEL_SUCCESS;
    if (defaults)
        _ZelSetupIpSecDefaults(handle);
    const u8 *flags = adapter->IpSec.Flags;
    if (enable != 1 || flags[kInitialized])
        return ZEL_SUCCESS;
    ZelMaskedDebugPrint(kTxSetupClasses, "Initializing IpSec configuration settings:\n");
    // Register tracing for the control bits and the first association only.
    std::optional<DebugClassScope> trace;
    trace.emplace(kTxSetupClasses, ZEL_DEBUG_MAC_WRITES);
    _ZelKzq6xIpSecSetEnableBit(handle, flags[kEnable1], flags[kEnable2]);
    if (flags[kControlBit2] == 1)
        ModifyRegister(adapter, kIpSecControl, 0, 1u << 2);
    auto *table = static_cast<SecurityAssociation *>(adapter->IpSec.SecurityAssociations);
    // The loop stays inside the adapter's table however long the caller's was.
    const u32 capacity = table ? std::min(kSaTableEntries, adapter->Offload.IpSecCapacity) : 0;
    for (u32 j = 0; j < capacity; j++) {
        SecurityAssociation &sa = table[j];
        if ((sa.key[0] | sa.key[1] | sa.key[2] | sa.key[3]) == 0)
            break;
        ModifyRegister(adapter, kTxSaIndex, 0xFFu, j);
        if (sa.remove) {
            memset(sa.key, 0, sizeof(sa.key));
            sa.salt = 0;
        }
        // A removal finds its receive entry by the transmit entry saved here:
        // one that cannot be read is not overwritten, its failure answered.
        SaEntry saved;
        const STATUS_CODE read = ReadEntry(adapter, kTxSaSalt, kTxSaKey, saved);
        if (read != ZEL_SUCCESS && sa.remove)
            return read;
        WriteEntry(adapter, kTxSaSalt, kTxSaKey, sa);
        const STATUS_CODE status = sa.remove ? DeleteReceiveEntry(adapter, saved) : AddReceiveEntry(adapter, sa);
        if (status != ZEL_SUCCESS)
            return status;
        if (!WaitSaIdle(adapter))
            return ZEL_TIMEOUT_ERROR;
        ZelMaskedDebugPrint(kTxSetupClasses, "IPSec initialization complete.\n");
        trace.reset();
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xSetupMacSecDefaults(ADAPTER_HANDLE handle)
{
    if (!OpenAdapter(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    ZEL_MACSEC_PARAMETERS parameters;
    memset(&parameters, 0, sizeof(parameters));
    u8 mac[6] = {};
    ZelReadAdapterMacAddress(handle, mac);
    parameters.SecureChannelAddressLow = (u32)mac[0] | (u32)mac[1] << 8 | (u32)mac[2] << 16 | (u32)mac[3] << 24;
    parameters.SecureChannelAddressHigh = (u16)(mac[4] | mac[5] << 8);
    parameters.TransmitMode = 2;
    parameters.ReceiveValidationMode = 2;
    parameters.AddSci = 1;
    parameters.PacketNumberThreshold = 0xFFFFFF;
    parameters.TransmitSaSelection = 1;
    parameters.TransmitPacketNumber[0] = 1;
    parameters.TransmitPacketNumber[1] = 1;
    parameters.ReceiveSaValid = 1;
    parameters.ReceiveControlFlag = 1;
    const MacSecDefaults &settings = MacSecDefaultSettings();
    memcpy(parameters.TransmitKey, settings.key, sizeof(parameters.TransmitKey));
    memcpy(parameters.ReceiveKey, settings.key, sizeof(parameters.ReceiveKey));
    const STATUS_CODE status = ZelSetMacSecParams(handle, &parameters);
    memset(&parameters, 0, sizeof(parameters)); // the local copy held the keys
    return status;
}

STATUS_CODE _ZelKzq6xSetupMacSecOffload(ADAPTER_HANDLE handle, u8 defaults, u8 enable)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (defaults)
        _ZelKzq6xSetupMacSecDefaults(handle);
    const u32 code = CodeOf(adapter);
    if (enable == 0) {
        ModifyRegister(adapter, kMacSecTxControl, 0x3u, 0);
        ModifyRegister(adapter, kMacSecRxControl, 0xCu, 0);
        return ZEL_SUCCESS;
    }
    const ZEL_MACSEC_PARAMETERS &p = adapter->Offload.MacSec;
    if (enable != 1 || p.SkipSetup)
        return ZEL_SUCCESS;
    ZelMaskedDebugPrint(kTxSetupClasses, "Initializing LinkSec configuration settings:\n");
    DebugClassScope trace(kTxSetupClasses, ZEL_DEBUG_MAC_WRITES);
    if (code >= 54 && code <= 58)
        ZelConfigureJumboFrames(handle, 0);
    if (adapter->DeviceId == kMacSecReceiveAddressDeviceId) {
        ModifyRegister(adapter, kCtrlExt, 1u << 12, 0);
        _ZelKzq6xSetRarEntry(handle, const_cast<u8 *>(kMacSecReceiveAddress), 0);
    }
    // The threshold word fills bits 31:8; the parameter block keeps it as it
    // is, so a second set-up programs the same threshold.
    // A transmit or receive control that cannot be read is left as it is
    // rather than written as the set-up's bits over 0.
    u32 control = 0;
    if (ZelReadMacRegister32(adapter, kMacSecTxControl, &control) == ZEL_SUCCESS) {
        control &= ~((0xFFFFFFu << 8) | 0x3u | (1u << 5) | (1u << 7));
        control |= (p.TransmitMode & 0x3u) | (p.AddSci ? 1u << 5 : 0) | (p.PacketNumberThreshold << 8);
        if (code == 52)
            control |= 1u << 7;
        ZelMaskedDebugPrint(ZEL_DEBUG_MAC_WRITES, "Regvalue %x\n", control);
        WriteRegister(adapter, kMacSecTxControl, control);
    }
    u8 mac[6] = {};
    ZelReadAdapterMacAddress(handle, mac);
    WriteRegister(adapter, kMacSecTxSciLow, (u32)mac[0] | (u32)mac[1] << 8 | (u32)mac[2] << 16 | (u32)mac[3] << 24);
    WriteRegister(adapter, kMacSecTxSciHigh, (u32)mac[4] | (u32)mac[5] << 8);
    ModifyRegister(adapter, kMacSecTxSa, 1u << 4, (1u << 3) | (p.TransmitSaSelection == 2 ? 1u << 4 : 0));
    WriteRegister(adapter, kMacSecTxPacketNumber0, Swap32(p.TransmitPacketNumber[0]));
    WriteRegister(adapter, kMacSecTxPacketNumber1, Swap32(p.TransmitPacketNumber[1]));
    {
        QuietRegisterTrace quiet;
        for (u32 i = 0; i < 4; i++)
            WriteRegister(adapter, kMacSecTxKey + 4 * i, KeyWord(p.TransmitKey, i));
    }
    if (u32 receive = 0; ZelReadMacRegister32(adapter, kMacSecRxControl, &receive) == ZEL_SUCCESS) {
        receive &= ~((0x3u << 2) | (1u << 7));
        receive |= (1u << 4) | (1u << 5) | ((p.ReceiveValidationMode & 0x3u) << 2);
        if (p.ReceiveControlBit6 == 1)
            receive |= 1u << 6;
        if (p.ReceiveControlFlag)
            receive |= 1u << 7;
        WriteRegister(adapter, kMacSecRxControl, receive);
    }
    WriteRegister(adapter, kMacSecRxSciLow, p.SecureChannelAddressLow);
    WriteRegister(adapter, kMacSecRxSciHigh, (u32)p.SecureChannelPort << 16 | p.SecureChannelAddressHigh);
    WriteRegister(adapter, kMacSecRxSa, (p.ReceiveAssociationNumber & 0x3u) | (p.ReceiveSaValid == 1 ? 1u << 2 : 0));
    WriteRegister(adapter, kMacSecRxSaPacketNumber, 1);
    WriteRegister(adapter, kMacSecRxSaLowestPacket, 0x01000000u);
    {
        QuietRegisterTrace quiet;
        for (u32 i = 0; i < 4; i++)
            WriteRegister(adapter, kMacSecRxKey + 4 * i, KeyWord(p.ReceiveKey, i));
    }
    ZelMaskedDebugPrint(kTxSetupClasses, "LinkSec initialization complete.\n");
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xSetupCmTagOffload(ADAPTER_HANDLE handle, u8 enable)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (CodeOf(adapter) != 62)
        return enable ? ZEL_FEATURE_NOT_SUPPORTED : ZEL_SUCCESS;
    if (enable == 1) {
        ModifyRegister(adapter, kCtrlExt, 0, 1u << 29);
        ModifyRegister(adapter, kKzq6xSecoffloadCmTagControl, 1u << 31, 0x3u);
        ModifyRegister(adapter, kKzq6xSecoffloadCmTagEthertype, 0, 0x88860000u);
    } else {
        ModifyRegister(adapter, kCtrlExt, 1u << 29, 0);
        ModifyRegister(adapter, kKzq6xSecoffloadCmTagControl, (1u << 31) | 0x3u, 0);
    }
    return ZEL_SUCCESS;
}

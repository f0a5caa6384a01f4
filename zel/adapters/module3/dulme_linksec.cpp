// LinkSec (MACsec) of the 10-gigabit module: the defaults with their
// default key, and the programming of the transmit and receive registers.
// The default key is never a constant of the code: it comes from
// ZKT_LINKSEC_KEY (32 hexadecimal digits) or is drawn once per run; no key
// word ever reaches a log.
#include <string.h>

#include <mutex>
#include <random>

#include "dulme_queue.h"
#include "dulme_setups.h"
#include "public_call.h"
#include "quiet_register_trace.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_os.h"

namespace {

using namespace zel::dulme;

constexpr u32 kTxControl = 0x8A04, kTxSciLow = 0x8A08, kTxSciHigh = 0x8A0C, kTxSa = 0x8A10, kTxPn = 0x8A14,
              kDulmeLinksecTxKey = 0x8A1C, kRxControl = 0x8F04, kRxSciLow = 0x8F08, kRxSciHigh = 0x8F0C, kRxSa = 0x8F10,
              kRxSaPn = 0x8F14, kRxPn = 0x8F18, kDulmeLinksecRxKey = 0x8F20, kSecTxControl = 0x8800, kSecRxControl = 0x8D00;
constexpr u32 kLog = 0x18;

u32 Le32(const u8 *p)
{
    return (u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24;
}

bool ParseKey(const char *text, u8 key[16])
{
    if (!text || strlen(text) != 32)
        return false;
    for (int i = 0; i < 16; i++) {
        u32 byte = 0;
        for (int n = 0; n < 2; n++) {
            const char c = text[2 * i + n];
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0)
                return false;
            byte = byte << 4 | (u32)digit;
        }
        key[i] = (u8)byte;
    }
    return true;
}

// The default key: the environment's when it holds one, else the one drawn
// for this run.
void DefaultKey(u8 key[16])
{
    if (ParseKey(ZelGetEnvironmentVariable("ZKT_LINKSEC_KEY", nullptr, 0), key))
        return;
    static std::once_flag once;
    static u8 drawn[16];
    std::call_once(once, [] {
        std::random_device device;
        for (int i = 0; i < 16; i += 4) {
            const u32 word = device();
            memcpy(drawn + i, &word, 4);
        }
    });
    memcpy(key, drawn, 16);
}

void WriteKey(ADAPTER_STRUCTURE *adapter, u32 first, const u8 key[16])
{
    zel::QuietRegisterTrace quiet;
    for (u32 i = 0; i < 4; i++)
        SetReg(adapter, first + 4 * i, Le32(key + 4 * i));
}

} // namespace

STATUS_CODE _ZelDulmeSetupMacSecDefaults(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ZEL_MACSEC_PARAMETERS &p = adapter->Offload.MacSec;
    memset(&p, 0, sizeof(p));
    p.TransmitMode = 2;
    p.ReceiveValidationMode = 2;
    p.AddSci = 1;
    p.PacketNumberThreshold = 0xFFFFFF;
    p.TransmitSaSelection = 1;
    p.TransmitPacketNumber[0] = 1;
    p.ReceiveAssociationNumber = 0;
    p.ReceiveSaValid = 1;
    p.ReceiveControlFlag = 1;
    DefaultKey(p.TransmitKey);
    memcpy(p.ReceiveKey, p.TransmitKey, sizeof(p.ReceiveKey));
    u8 mac[6] = {};
    ZelReadAdapterMacAddress(handle, mac);
    ZelMaskedDebugPrint(kLog, "Permanent mac %x %x %x %x %x %x\n", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    p.SecureChannelAddressLow = Le32(mac);
    p.SecureChannelAddressHigh = (u16)(mac[4] | mac[5] << 8);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeSetupMacSecOffload(ADAPTER_HANDLE handle, u8 defaults, u8 on)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (CodeOf(adapter) == 0x30001)
        return on ? ZEL_FEATURE_NOT_SUPPORTED : ZEL_SUCCESS;
    if (defaults)
        _ZelDulmeSetupMacSecDefaults(handle);
    if (!on)
        return ZEL_SUCCESS;
    SetReg(adapter, kSecTxControl, 0);
    SetReg(adapter, kSecRxControl, 0);
    ZEL_MACSEC_PARAMETERS &p = adapter->Offload.MacSec;
    if (p.SkipSetup)
        return ZEL_SUCCESS;
    ZelMaskedDebugPrint(kLog, "Initializing LinkSec configuration settings:\n");
    // 1. Mode, SCI and the threshold, whose shifted value is kept for the next time.
    const u32 threshold = p.PacketNumberThreshold >> 8;
    p.PacketNumberThreshold = threshold;
    const u32 control = (p.TransmitMode & 0x3u) | (p.AddSci ? 0x20u : 0) | threshold << 8;
    SetReg(adapter, kTxControl, control);
    ZelMaskedDebugPrint(kLog, "LSecTxCtrl Regvalue %08x\n", control);
    // 2. The transmit SCI from the adapter's address.
    u8 mac[6] = {};
    ZelReadAdapterMacAddress(handle, mac);
    SetReg(adapter, kTxSciLow, Le32(mac));
    SetReg(adapter, kTxSciHigh, (u32)mac[4] | (u32)mac[5] << 8);
    ZelMaskedDebugPrint(kLog, "LSECTXSCL = %08X\n", Reg(adapter, kTxSciLow));
    ZelMaskedDebugPrint(kLog, "LSECTXSCH = %08X\n", Reg(adapter, kTxSciHigh));
    // 3. The transmit SA select.
    ModifyReg(adapter, kTxSa, 0x10, 0x8 | (p.TransmitSaSelection == 2 ? 0x10u : 0));
    ZelMaskedDebugPrint(kLog, "LSECTXSA = %08X\n", Reg(adapter, kTxSa));
    // 4. The packet number and the key.
    const u32 pn = p.TransmitPacketNumber[0];
    SetReg(adapter, kTxPn, pn >> 24 | (pn >> 8 & 0xFF00) | (pn << 8 & 0xFF0000) | pn << 24);
    ZelMaskedDebugPrint(kLog, "LSECTXPN0 = %08X\n", Reg(adapter, kTxPn));
    WriteKey(adapter, kDulmeLinksecTxKey, p.TransmitKey);
    // 5. Receive control, low byte only.
    // A receive control that could not be read is not written with its
    // other bits cleared; the set-up goes on and answers the failure.
    u32 rx = 0;
    const STATUS_CODE read = ZelReadMacRegister32(adapter, kRxControl, &rx);
    if (read == ZEL_SUCCESS) {
        u32 low = rx & 0xC3u;
        if (p.ReceiveControlBit6 == 1)
            low |= 0x40;
        low |= (p.ReceiveValidationMode & 0x3u) << 2;
        low = p.ReceiveControlFlag == 1 ? (low | 0x80u) : (low & ~0x80u);
        rx = (rx & ~0xFFu) | low;
        SetReg(adapter, kRxControl, rx);
        ZelMaskedDebugPrint(kLog, "LSecRxCtrl Regvalue %x\n", rx);
    }
    // 6. The receive SCI with its port.
    SetReg(adapter, kRxSciLow, p.SecureChannelAddressLow);
    SetReg(adapter, kRxSciHigh, (u32)p.SecureChannelPort << 16 | p.SecureChannelAddressHigh);
    ZelMaskedDebugPrint(kLog, "LSECRXSCL = %08X\n", Reg(adapter, kRxSciLow));
    ZelMaskedDebugPrint(kLog, "LSECRXSCH = %08X\n", Reg(adapter, kRxSciHigh));
    // 7. The receive SA, its packet number and the key.
    SetReg(adapter, kRxSa, (p.ReceiveAssociationNumber & 0x3u) | (p.ReceiveSaValid ? 0x4u : 0));
    SetReg(adapter, kRxSaPn, 1);
    ZelMaskedDebugPrint(kLog, "LSECRXSA(0) = %08X\n", Reg(adapter, kRxSa));
    SetReg(adapter, kRxPn, 0x1000000);
    ZelMaskedDebugPrint(kLog, "LSECRXPN(0) = %08X\n", Reg(adapter, kRxPn));
    WriteKey(adapter, kDulmeLinksecRxKey, p.ReceiveKey);
    ZelMaskedDebugPrint(kLog, "LinkSec initialization complete.\n");
    return read;
}

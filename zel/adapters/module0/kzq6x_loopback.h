/* The gigabit module's loopback and power features: loopback mode selection
 * and the MAC, transceiver, mPHY, line, PHY (per PHY kind) and external
 * loopbacks; Energy Efficient Ethernet parameters, K1, packet-buffer ECC, the
 * jumbo-frame work-around, LED toggle and blink, and the wake-up registers.
 * Also the names these operations answer to in the function-table filler. */
#ifndef ZEL_MODULE0_KZQ6X_LOOPBACK_H
#define ZEL_MODULE0_KZQ6X_LOOPBACK_H

#include "kzq6x_adapter.h"
#include "zel_debug.h"
#include "zel_link_calls.h"
#include "zel_phy_calls.h"

/* Loopback modes of LINK_SETTINGS and LINK_STATE. */
#define ZEL_LOOPBACK_MODE_NONE 0u
#define ZEL_LOOPBACK_MODE_MAC 1u
#define ZEL_LOOPBACK_MODE_PHY 2u
#define ZEL_LOOPBACK_MODE_TRANSCEIVER 3u
#define ZEL_LOOPBACK_MODE_EXTERNAL 4u
#define ZEL_LOOPBACK_MODE_MPHY 5u

/* Registers of the loopback and power features. */
#define KZQ6X_SERDES_CONTROL 0x0024u
#define KZQ6X_COPPER_FIBRE_CONTROL 0x0034u
#define KZQ6X_PCS_CONFIG0 0x4200u
#define KZQ6X_EEE_CONTROL 0x0E30u
#define KZQ6X_EEE_SETUP 0x0E34u
#define KZQ6X_EEE_EXTRA 0x0E3Cu
#define KZQ6X_PACKET_BUFFER_ECC 0x100Cu
#define KZQ6X_WAKEUP_CONTROL 0x5808u
#define KZQ6X_WAKEUP_STATUS 0x5810u

/* ---- Loopback selection, MAC, transceiver and mPHY loopback ---- */
ZEL_API u8 _ZelKzq6xSetLoopbackMode(ADAPTER_STRUCTURE *adapter, LINK_SETTINGS *settings);
ZEL_API u8 _ZelKzq6xSetMacLoopback(ADAPTER_STRUCTURE *adapter);
ZEL_API u8 _ZelKzq6xSetSerdesLoopback(ADAPTER_STRUCTURE *adapter);
ZEL_API STATUS_CODE _ZelKzq6xSetMphySapisMode(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xSetMphyLoopbackInSapisMode(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xSetMphyGbeMode(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xSetLineLoopback(ADAPTER_HANDLE handle, u8 enable);
ZEL_API STATUS_CODE _ZelKzq6xSetQuillonLineLoopback(ADAPTER_HANDLE handle, u8 enable, u32 page, u32 reg);

/* ---- PHY loopback per PHY kind (speed in Mb/s; 1 done, 0 refused) ---- */
ZEL_API u8 _ZelKzq6xSetPhyLoopback(ADAPTER_STRUCTURE *adapter, u32 speed);
ZEL_API u8 _ZelKzq6xSetZgqPhyLoopback(ADAPTER_STRUCTURE *adapter, u32 speed);
ZEL_API u8 _ZelKzq6xSetZfqPhyLoopback(ADAPTER_STRUCTURE *adapter, u32 speed);
ZEL_API u8 _ZelKzq6xSetLodricPhyLoopback(ADAPTER_STRUCTURE *adapter, u32 speed);
ZEL_API u8 _ZelKzq6xSetSkarnPhyLoopback(ADAPTER_STRUCTURE *adapter, u32 speed);
ZEL_API u8 _ZelKzq6xSetQualdorPhyLoopback(ADAPTER_STRUCTURE *adapter, u32 speed);
ZEL_API u8 _ZelKzq6xSetYorskmanPhyLoopback(ADAPTER_STRUCTURE *adapter, u32 speed);
ZEL_API u8 _ZelKzq6xSetHesrakPhyLoopback(ADAPTER_STRUCTURE *adapter, u32 speed);
ZEL_API u8 _ZelKzq6xSetPelioLoopback(ADAPTER_STRUCTURE *adapter, u32 speed);
ZEL_API u8 _ZelKzq6xSetIntegratedM88PhyLoopback(ADAPTER_STRUCTURE *adapter, u32 speed);
ZEL_API u8 _ZelKzq6xSetNonIntegratedPhyLoopback(ADAPTER_STRUCTURE *adapter);
ZEL_API u8 _ZelJQ40SetZgqPhyLoopback(ADAPTER_STRUCTURE *adapter, u32 speed);
ZEL_API u8 _ZelJQ63SetZgqPhyLoopback(ADAPTER_STRUCTURE *adapter, u32 speed);
ZEL_API void _ZelKzq6xDisableM88PhyReceiver(ADAPTER_STRUCTURE *adapter);
ZEL_API void _ZelKzq6xResetJorvanClkAndCrs(ADAPTER_STRUCTURE *adapter);

/* ---- External loopback ---- */
ZEL_API u8 _ZelKzq6xSetExternalLoopback(ADAPTER_STRUCTURE *adapter, LINK_SETTINGS *settings);
ZEL_API u8 _ZelJQ63xSetExternalLoopback(ADAPTER_STRUCTURE *adapter, LINK_SETTINGS *settings);
ZEL_API void _ZelKzq6xEnableOdrinExternalLoopback1000(ADAPTER_STRUCTURE *adapter);
ZEL_API void _ZelKzq6xEnableDunvelExternalLoopback1000(ADAPTER_STRUCTURE *adapter);

/* ---- Power, LED and wake-up ---- */
ZEL_API STATUS_CODE _ZelKzq6xGetEeeParameter(ADAPTER_HANDLE handle, u32 parameter, u32 *value);
ZEL_API STATUS_CODE _ZelKzq6xSetEeeParameter(ADAPTER_HANDLE handle, u32 parameter, u32 value);
ZEL_API STATUS_CODE _ZelKzq6xSetEeeParametersDefaults(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xSetEeeSupport(ADAPTER_HANDLE handle, u8 enable);
ZEL_API STATUS_CODE _ZelKzq6xGetEeeStatus(ADAPTER_HANDLE handle, u8 *status);
ZEL_API STATUS_CODE _ZelWkhConfigureEcc(ADAPTER_HANDLE handle, u8 enable);
ZEL_API STATUS_CODE _ZelKzq6xConfigureK1(ADAPTER_HANDLE handle, u8 enable);
ZEL_API STATUS_CODE _ZelWkh2ConfigureJumboFrames(ADAPTER_HANDLE handle, u8 enable);
ZEL_API STATUS_CODE _ZelKzq6xToggleAdapterLed(ADAPTER_HANDLE handle, u8 on);
ZEL_API STATUS_CODE _ZelKzq6xBlinkAdapterLed(ADAPTER_HANDLE handle, u32 seconds, u32 interval_ms);
ZEL_API STATUS_CODE _ZelJQ80BlinkAdapterLeds(ADAPTER_HANDLE handle, u32 seconds, u32 interval_ms);
ZEL_API STATUS_CODE _ZelKzq6xSetWakeUpFilters(ADAPTER_HANDLE handle, u32 value);
ZEL_API STATUS_CODE _ZelKzq6xClearWakeUpStatus(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xGetWakeUpStatus(ADAPTER_HANDLE handle, u32 *value);

#ifdef __cplusplus
namespace zel::module0 {

/* Whether the adapter can be asked for a loopback mode at all: modes above 5
 * do not exist, transceiver loopback needs a fibre or SerDes part (codes 6 to
 * 8 take it as PHY loopback) and mPHY loopback the part with an mPHY. */
bool LoopbackModeSupported(ADAPTER_STRUCTURE *adapter, u32 mode);

/* The loopback and power operation answering to a name; null for none. */
const Operation *FindLoopbackOperation(const char *name);
/* The name of a loopback or power operation, or null. */
const char *LoopbackOperationName(ZEL_SLOT_FUNCTION function);

/* The EEE parameters: register, shift and width of each (0 width: none). */
struct EeeField {
    u32 reg;
    u32 shift;
    u32 width;
    bool settable;
};
/* The field of parameter 1-17; null for 0 and above 17. */
const EeeField *EeeParameterField(u32 parameter);

/* Accesses of the loopback set-ups through the public calls, whose failures
 * the sequences ignore (a failed read gives 0). */
namespace loopback {
inline u16 Phy(ADAPTER_STRUCTURE *adapter, u32 reg)
{
    u16 value = 0;
    ZelReadPhyRegister16(adapter, reg, &value);
    return value;
}
inline void SetPhy(ADAPTER_STRUCTURE *adapter, u32 reg, u16 value)
{
    ZelWritePhyRegister16(adapter, reg, value);
}
inline u16 PhyEx(ADAPTER_STRUCTURE *adapter, u32 page, u32 reg)
{
    u16 value = 0;
    ZelReadPhyRegister16Ex(adapter, page, reg, &value);
    return value;
}
inline void SetPhyEx(ADAPTER_STRUCTURE *adapter, u32 page, u32 reg, u16 value)
{
    ZelWritePhyRegister16Ex(adapter, page, reg, value);
}
/* Read-modify-write of PHY bits, plain and paged. */
inline void PhyBits(ADAPTER_STRUCTURE *adapter, u32 reg, u16 clear, u16 set)
{
    SetPhy(adapter, reg, (u16)((Phy(adapter, reg) & ~clear) | set));
}
inline void PhyExBits(ADAPTER_STRUCTURE *adapter, u32 page, u32 reg, u16 clear, u16 set)
{
    SetPhyEx(adapter, page, reg, (u16)((PhyEx(adapter, page, reg) & ~clear) | set));
}
// A register that cannot be read is left as it is, not written over 0.
inline void RegisterBits(ADAPTER_STRUCTURE *adapter, u32 offset, u32 clear, u32 set)
{
    (void)ModifyRegister(adapter, offset, clear, set);
}
// True when the register was read and shows none of `bits` set; a register
// that cannot be read is not taken as a link that is down.
inline bool ReadBitsClear(ADAPTER_STRUCTURE *adapter, u32 offset, u32 bits)
{
    u32 value = 0;
    return ZelReadMacRegister32(adapter, offset, &value) == ZEL_SUCCESS && !(value & bits);
}
inline bool Copper(ADAPTER_STRUCTURE *adapter)
{
    return ZelGetMediaType(adapter) == ZEL_MEDIA_COPPER;
}
/* The Quillon PHYs that take the extra bits of page 6. */
inline bool IsQuillonPage6Reg18(u32 id)
{
    return id == 0x01410DC0u || id == 0x01410DD0u || id == 0x01410DF0u || id == 0x01410EA0u;
}
constexpr u32 kQuillonPage6Reg16 = 0x01410C90u;
constexpr u32 kMessages = ZEL_DEBUG_LINK_RESET;
constexpr u32 kExternalMessages = ZEL_DEBUG_DIAG | ZEL_DEBUG_LINK_RESET;
} // namespace loopback

} // namespace zel::module0
#endif

#endif

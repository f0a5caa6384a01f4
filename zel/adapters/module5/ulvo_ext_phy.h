/* The external PHY of a 40-gigabit port as the module reaches it: PHY
 * register paths (MDIO, firmware, the Orrimo retimer), the PHY identity and
 * address map, the external-PHY kinds by device ID, the PHY debug mode and
 * interface ownership, the resets of each kind, the SFP type, and the QSM
 * PHY's FEC, loopbacks, faults, counters and temperature. Also the link
 * modes, the physical-layer mask, FEC setting and the QSM advertisement. */
#ifndef ULVO_EXT_PHY_H
#define ULVO_EXT_PHY_H

#include "ulvo_adapter.h"
#include "zel_link_mode.h"

/* External PHY types by device ID. */
#define ULVO_EXT_PHY_QSM 31u
#define ULVO_EXT_PHY_ORRIMO 3u
#define ULVO_EXT_PHY_NERIDA 19u
#define ULVO_EXT_PHY_HALVIK 49u
#define ULVO_EXT_PHY_PLAIN 18u
/* A PHY ID not read yet. */
#define ULVO_PHY_ID_UNREAD 0xDEADBEAFu

/* The external-PHY settings of the module's device IDs. */
enum ULVO_EXT_PHY_SETTING {
    ULVO_IDS_QSM,
    ULVO_IDS_RETIMER,
    ULVO_IDS_NERIDA,
    ULVO_IDS_FIRST_HALVIK,
    ULVO_IDS_SECOND_HALVIK,
    ULVO_IDS_PLAIN,
    ULVO_IDS_LODREVAN, /* the last two Nerida IDs */
    ULVO_IDS_NERIDA_LED, /* the first two Nerida IDs */
};
ZEL_API u8 _ZelUlvoDeviceInSetting(u16 device_id, ULVO_EXT_PHY_SETTING setting);

/* PHY registers. */
ZEL_API STATUS_CODE _ZelUlvoReadPhyRegister16Ex(ADAPTER_HANDLE handle, u32 page, u32 reg, u16 *value);
ZEL_API STATUS_CODE _ZelUlvoWritePhyRegister16Ex(ADAPTER_HANDLE handle, u32 page, u32 reg, u16 value);
ZEL_API STATUS_CODE _ZelUlvoReadPhyRegister16(ADAPTER_HANDLE handle, u32 reg, u16 *value);
ZEL_API STATUS_CODE _ZelUlvoWritePhyRegister16(ADAPTER_HANDLE handle, u32 reg, u16 value);
ZEL_API STATUS_CODE _ZelUlvoReadPhyRegisterViaMacRegisters16Ex(ADAPTER_HANDLE handle, u32 page, u32 reg, u16 *value);
ZEL_API STATUS_CODE _ZelUlvoWritePhyRegisterViaMacRegisters16Ex(ADAPTER_HANDLE handle, u32 page, u32 reg, u16 value);
ZEL_API STATUS_CODE _ZelUlvoOrrimoReadPhyRegister16Ex(ADAPTER_HANDLE handle, u32 page, u32 reg, u16 *value);
ZEL_API STATUS_CODE _ZelUlvoOrrimoWritePhyRegister16Ex(ADAPTER_HANDLE handle, u32 page, u32 reg, u16 value);
ZEL_API STATUS_CODE _ZelUlvoOrrimoReadPhyRegister16(ADAPTER_HANDLE handle, u32 reg, u16 *value);
ZEL_API STATUS_CODE _ZelUlvoOrrimoWritePhyRegister16(ADAPTER_HANDLE handle, u32 reg, u16 value);
ZEL_API STATUS_CODE _ZelUlvoReadPhyRegisterSafe16Ex(ADAPTER_HANDLE handle, u32 page, u32 reg, u16 *value);
ZEL_API STATUS_CODE _ZelUlvoGetPhyId(ADAPTER_HANDLE handle, u32 *id);
ZEL_API u32 _ZelUlvoGetPhyAddress(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoSetPhyAddress(ADAPTER_HANDLE handle, u32 address);

/* Detection, ownership, resets, SFP type. */
ZEL_API STATUS_CODE _ZelUlvoGetExternalPhyType(ADAPTER_HANDLE handle, u32 *type);
ZEL_API STATUS_CODE _ZelUlvoFillExternalPhyInfo(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoGetExternalPhyAddress(ADAPTER_HANDLE handle, u8 mdio_port, u8 index, u32 *address);
ZEL_API STATUS_CODE _ZelUlvoSetPhyDebugMode(ADAPTER_HANDLE handle, u8 enable, u8 all_link_functions);
ZEL_API STATUS_CODE _ZelUlvoAcquirePhyInterface(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoReleasePhyInterface(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoQsmResetPhy(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoQsmResetPhyEx(ADAPTER_HANDLE handle, u16 flags);
ZEL_API STATUS_CODE _ZelUlvoQsmResetPhyViaGpio(ADAPTER_HANDLE handle);
/* Runs reset steps with the PHY interface owned, given back after. */
ZEL_API STATUS_CODE _ZelUlvoResetWithPhyInterface(ADAPTER_HANDLE handle, STATUS_CODE (*steps)(ADAPTER_HANDLE));
ZEL_API STATUS_CODE _ZelUlvoTqmResetPhy(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoOrrimoResetPhy(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoNeridaResetPhy(ADAPTER_HANDLE handle);
ZEL_API u32 _ZelUlvoGetSfpType(ADAPTER_HANDLE handle);
/* The external-PHY rows of the operation table. */
ZEL_API void _ZelUlvoFillExternalPhySlots(ADAPTER_STRUCTURE *adapter, INIT_FLAGS flags);

/* The QSM PHY. */
ZEL_API STATUS_CODE _ZelUlvoQsmGetFecMode(ADAPTER_HANDLE handle, u8 lane, u8 side, u32 *mode);
ZEL_API STATUS_CODE _ZelUlvoQsmSetFecMode(ADAPTER_HANDLE handle, u8 lane, u8 side, u32 mode);
ZEL_API STATUS_CODE _ZelUlvoQsmSetLineLoopback(ADAPTER_HANDLE handle, u8 enable);
ZEL_API u8 _ZelUlvoQsmSetPmaLoopback(ADAPTER_HANDLE handle, u8 enable);
ZEL_API u8 _ZelUlvoQsmSetPcsLoopback(ADAPTER_HANDLE handle, u8 enable);
ZEL_API STATUS_CODE _ZelUlvoQsmForceLinkOnPhy(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoQsmGetTxRxFaults(ADAPTER_HANDLE handle, u64 *faults);
ZEL_API STATUS_CODE _ZelUlvoQsmCalculateStatistic(ADAPTER_HANDLE handle, u16 reg, u8 side, u64 *value);
ZEL_API STATUS_CODE _ZelUlvoQsmResetStatiscs(ADAPTER_HANDLE handle, u16 control);
ZEL_API STATUS_CODE _ZelUlvoQsmClearStatiscs(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoQsmGetTxRxStatistics(ADAPTER_HANDLE handle, u8 side1, u8 side0);
ZEL_API STATUS_CODE _ZelUlvoQsmGetPhyTemperature(ADAPTER_HANDLE handle, s8 *celsius);
ZEL_API STATUS_CODE _ZelUlvoQsmGetPhyTemperatureThreshold(ADAPTER_HANDLE handle, s8 *celsius);
ZEL_API STATUS_CODE _ZelUlvoQsmSetPhyTemperatureThreshold(ADAPTER_HANDLE handle, s32 celsius);
ZEL_API STATUS_CODE _ZelUlvoQsmReadThermalData(ADAPTER_HANDLE handle, void *data);

/* Link modes, the physical-layer mask, FEC, the QSM advertisement and link
 * events. */
ZEL_API LINK_MODE _ZelUlvoGetLinkMode(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoGetSupportedLinkMode(ADAPTER_HANDLE handle, LINK_MODE *modes, u32 *count);
ZEL_API STATUS_CODE _ZelUlvoSetLinkMode(ADAPTER_HANDLE handle, LINK_MODE mode);
ZEL_API STATUS_CODE _ZelUlvoGetSupportedPhyLayerType(ADAPTER_HANDLE handle, u64 *mask);
ZEL_API STATUS_CODE _ZelUlvoGetFecCapabilities(ADAPTER_HANDLE handle, u32 *capabilities);
ZEL_API STATUS_CODE _ZelUlvoSetFecMode(ADAPTER_HANDLE handle, u32 mode);
ZEL_API STATUS_CODE _ZelUlvoGetAutoNegAdvertisedMode(ADAPTER_HANDLE handle, u32 *mode);
ZEL_API STATUS_CODE _ZelUlvoSetAutoNegAdvertisedMode(ADAPTER_HANDLE handle, u32 mode);
ZEL_API u8 _ZelUlvoHasLinkChanged(ADAPTER_HANDLE handle);
/* The FEC byte of a set-PHY-config request for an access-layer FEC mode
 * word, over the current byte. */
ZEL_API u8 _ZelUlvoFecByte(u8 current, u32 mode);

/* Loopbacks beyond MAC loopback. */
ZEL_API STATUS_CODE _ZelUlvoSetLoopbackOnSwitch(ADAPTER_HANDLE handle, u32 mode, u8 enable);
ZEL_API u8 _ZelUlvoEnablePhyLoopbackLdrv(ADAPTER_HANDLE handle);
ZEL_API u8 _ZelUlvoDisablePhyLoopbackLdrv(ADAPTER_HANDLE handle);
ZEL_API u8 _ZelUlvoIsPhyLoopbackLdrvEnabled(ADAPTER_HANDLE handle);
ZEL_API u8 _ZelUlvoEnableExternalLoopbackLdrv(ADAPTER_HANDLE handle);
ZEL_API u8 _ZelUlvoDisableExternalLoopbackLdrv(ADAPTER_HANDLE handle);
ZEL_API u8 _ZelUlvoIsExternalLoopbackLdrvEnabled(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoSetLineLoopback(ADAPTER_HANDLE handle, u8 enable);

#endif

/* The gigabit module's open adapters: the private block each one carries (the
 * shared-code record first, then the module's own fields), the INIT_FLAGS bits
 * the module reads, the MAC type code ranges, and every operation the module
 * puts into an adapter's function table. */
#ifndef ZEL_MODULE0_KZQ6X_ADAPTER_H
#define ZEL_MODULE0_KZQ6X_ADAPTER_H

#include "kzq6x.h"
#include "shared/tavo_api.h"
#include "zel_call_records.h"
#include "zel_link_calls.h"

/* INIT_FLAGS bits read by the gigabit module. */
#define KZQ6X_FLAG_CONFIG_WINDOW 0x00000002u
#define KZQ6X_FLAG_PORT_IO 0x00000004u
#define KZQ6X_FLAG_PHY_RESET_BLOCK_CHECK 0x00000010u
#define KZQ6X_FLAG_FLASH_MEMORY_MAPPED 0x00000100u
#define KZQ6X_FLAG_FLASH_PORT_IO 0x00000200u
#define KZQ6X_FLAG_BASE_DRIVER 0x00002000u
#define KZQ6X_FLAG_BASE_DRIVER_IF_EXCLUSIVE 0x00004000u
#define KZQ6X_FLAG_PCI_COMMAND 0x08000000u
#define KZQ6X_FLAG_PHY_RESET 0x10000000u
#define KZQ6X_FLAG_NVM 0x20000000u
#define KZQ6X_FLAG_FLASH 0x40000000u
#define KZQ6X_FLAG_TXRX 0x80000000u
#define KZQ6X_FLAG_REGISTER_PATH (KZQ6X_FLAG_CONFIG_WINDOW | KZQ6X_FLAG_PORT_IO)

/* Statuses of the gigabit module that the shared status header does not name. */
#define KZQ6X_REGISTERS_UNREACHABLE 0xC86A2054u
#define KZQ6X_INVALID_REGISTER 0xC86A2006u
#define KZQ6X_FLASH_NOT_PRESENT 0xC86A200Du
#define KZQ6X_CONFIG_WINDOW_NOT_AVAILABLE 0xC86A2014u
#define KZQ6X_RESOURCES_NOT_AVAILABLE 0xC86A4011u
#define KZQ6X_NO_IO_BAR 0xC86A8002u
#define KZQ6X_LINK_NOT_ESTABLISHED 0xC86A2008u
#define KZQ6X_PHY_ACCESS_FAILED 0xC86A2019u
#define KZQ6X_PHY_RESET_FAILED 0xC86A2005u
#define KZQ6X_LINK_MODE_NOT_SUPPORTED 0xC86A2026u
#define KZQ6X_FIRMWARE_COMMAND_FAILED 0xC86A201Cu
#define KZQ6X_PART_NUMBER_FAILED 0xC86A2029u
#define KZQ6X_PHY_MODE_NOT_SUPPORTED 0xC86A100Du
#define KZQ6X_SFP_ACCESS_FAILED 0xC86A100Au
#define KZQ6X_MPHY_READ_FAILED 0xC86A203Cu
#define KZQ6X_MPHY_WRITE_FAILED 0xC86A203Du

#define KZQ6X_REGISTER_WINDOW_SIZE 0x20000u
#define KZQ6X_MSIX_WINDOW_SIZE 0x4000u
#define KZQ6X_MAX_REGISTER_OFFSET 0x1FFFFu
#define KZQ6X_STATISTICS_WORDS 84u
#define KZQ6X_SPEED_NONE 0xFFFFu
#define KZQ6X_LOOPBACK_UNCHANGED 0xFFFFu

/* The private block of an open gigabit adapter, zero-filled at open. */
typedef struct _KZQ6X_PRIVATE {
    struct tavo_hw Hw;
    u32 TxQueueCount;
    u32 RxQueueCount;
    u32 CurrentTxQueue;
    u32 CurrentRxQueue;
    TX_QUEUE_CONTROL *TxQueues;
    RX_QUEUE_CONTROL *RxQueues;
    u32 LoopbackMode;
    u32 FlashIdentified;
    u64 Statistics[KZQ6X_STATISTICS_WORDS];
    /* The module's own fields after the statistics. */
    u32 *SavedExtendedControl; /* code 40: CTRL_EXT kept for the loopback restore */
    /* The receive side sorts into VMDq pools (address classification or the
     * VFs switched on): no RSS queues then. Kept here, not read back from the
     * multiple-receive-queue register, whose low bits other set-ups (the
     * ZV16 arbiter's bit 0, RSS's bit 1) also set. */
    u8 PoolMode;
    /* The name of the operation the last fill chose for each slot (null:
     * emptied or never named), also for operations not part of this tree. */
    const char *FilledNames[ZEL_FUNCTION_TABLE_SIZE];
} KZQ6X_PRIVATE;

#ifdef __cplusplus
static_assert(sizeof(((KZQ6X_PRIVATE *)0)->Statistics) == 672, "the statistics accumulators are 672 bytes");

namespace zel::module0 {

/* The module-0 MAC type code of an adapter (the family index of its MAC_TYPE_CODE). */
inline u32 CodeOf(const ADAPTER_STRUCTURE *adapter)
{
    return ZEL_MAC_TYPE_FAMILY_INDEX(adapter->MacType);
}
inline KZQ6X_PRIVATE *PrivateOf(const ADAPTER_STRUCTURE *adapter)
{
    return static_cast<KZQ6X_PRIVATE *>(adapter->FamilyPrivate);
}
/* The shared-code record of an adapter; null before the open allocated it. */
inline tavo_hw *HwOf(const ADAPTER_STRUCTURE *adapter)
{
    KZQ6X_PRIVATE *block = PrivateOf(adapter);
    return block ? &block->Hw : nullptr;
}
/* The life-cycle bytes: hardware initialised, and stopped (needs a start). */
inline u8 &HardwareInitialized(ADAPTER_STRUCTURE *adapter)
{
    return adapter->FamilyState;
}
inline u8 &Stopped(ADAPTER_STRUCTURE *adapter)
{
    return adapter->FamilyOperationsInstalled;
}
/* The chipset LAN parts, whose NVM is the chipset's flash. */
inline bool IsChipsetLan(u32 code)
{
    return code >= 50 && code <= 60;
}

/* The open adapter behind a handle, or null for a handle that is not one. */
ADAPTER_STRUCTURE *OpenAdapter(ADAPTER_HANDLE handle);

/* Register accesses through the public calls (the adapter's register path). */
u32 ReadRegister(ADAPTER_STRUCTURE *adapter, u32 offset);
// The adapter's address from receive-address register 0 (reloading the
// EEPROM when both halves read 0), a register that could not be read taken
// as 0; the first failure, for a caller that may use the address anyway.
STATUS_CODE ReadAddressRegisters(ADAPTER_STRUCTURE *adapter, u8 *bytes);
STATUS_CODE WriteRegister(ADAPTER_STRUCTURE *adapter, u32 offset, u32 value);
// Clears and sets bits over a register's value as read; a value that cannot
// be read is not written back as the bits of 0, its failure is the answer.
STATUS_CODE ModifyRegister(ADAPTER_STRUCTURE *adapter, u32 offset, u32 clear, u32 set);
// Reads `count` registers in order; the first read that fails ends the reads
// and is the answer.
STATUS_CODE ReadRegisters(ADAPTER_STRUCTURE *adapter, const u32 *offsets, u32 *values, u32 count);

/* A debug class added for the span of a call while another one is enabled. */
class DebugClassScope {
public:
    DebugClassScope(u32 check_mask, u32 added_mask);
    ~DebugClassScope();
    DebugClassScope(const DebugClassScope &) = delete;
    DebugClassScope &operator=(const DebugClassScope &) = delete;

private:
    u32 check_mask_;
    u32 depth_ = 0;
    bool pushed_ = false;
};

/* An operation the filler can place, with the name it answers to. */
using Operation = zel::core::NamedOperation;
/* Every operation the module can put in a slot; null past the end. */
const Operation *Operations(u32 *count);
/* The name of a placed operation, or null for one the module does not know. */
const char *OperationName(ZEL_SLOT_FUNCTION function);
/* The operation answering to a name; null when it is not part of this tree. */
const Operation *FindOperation(const char *name);

} // namespace zel::module0
#endif

/* ---- Open (module 0's adapter open) ---- */
ZEL_API u8 _ZelKzq6xSetMacIdFromPci(ADAPTER_STRUCTURE *adapter);
ZEL_API u8 _ZelKzq6xIsVirtualFunction(u16 device_id);
ZEL_API STATUS_CODE _ZelKzq6xVfResetAdapter(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xInitializeSharedCode(ADAPTER_STRUCTURE *adapter, INIT_FLAGS flags);
ZEL_API void _ZelKzq6xInitPhyWithoutReset(ADAPTER_STRUCTURE *adapter);
ZEL_API void _ZelKzq6xDetermineQueueCounts(ADAPTER_STRUCTURE *adapter, INIT_FLAGS flags);
ZEL_API void _ZelKzq6xInitAdapterFunctions(ADAPTER_STRUCTURE *adapter, INIT_FLAGS flags);

/* ---- Life cycle ---- */
ZEL_API STATUS_CODE _ZelKzq6xStartAdapter(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xStopAdapter(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xResetAdapter(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xReleaseAdapter(ADAPTER_HANDLE handle);
// address_read, when given, takes the status of the station address read.
ZEL_API u8 _ZelKzq6xInitHardware(ADAPTER_STRUCTURE *adapter, STATUS_CODE *address_read = nullptr);
ZEL_API STATUS_CODE _ZelKzq6xPerformHardwareReset(ADAPTER_STRUCTURE *adapter, u8 force_eeprom_reload);
ZEL_API STATUS_CODE _ZelKzq6xPartitionFifo(ADAPTER_HANDLE handle, u32 type);
ZEL_API u32 _ZelKzq6xCalculateMaxPacketSize(ADAPTER_HANDLE handle);
ZEL_API void _ZelKzq6xSetDriverLoadedBit(ADAPTER_HANDLE handle, u8 on);
ZEL_API STATUS_CODE _ZelKzq6xSetInterrupts(ADAPTER_HANDLE handle, u8 enable);
ZEL_API u32 _ZelKzq6xGetMsixMemorySize(ADAPTER_HANDLE handle);
ZEL_API u32 _ZelKzq6xGetAdapterMsiXInterruptMask(ADAPTER_HANDLE handle);
ZEL_API void _ZelKzq6xPerformTwqSwWorkaround(ADAPTER_STRUCTURE *adapter);
ZEL_API void _ZelKzq6xInitializeChickenBits(ADAPTER_HANDLE handle);
ZEL_API void _ZelKzq6xResetFirmware(ADAPTER_STRUCTURE *adapter);

/* ---- Register paths ---- */
ZEL_API STATUS_CODE _ZelKzq6xReadMacRegister32(ADAPTER_HANDLE handle, u32 offset, u32 *value);
ZEL_API STATUS_CODE _ZelKzq6xWriteMacRegister32(ADAPTER_HANDLE handle, u32 offset, u32 value);
ZEL_API STATUS_CODE _ZelKzq6xReadMacRegisterIo32(ADAPTER_HANDLE handle, u32 offset, u32 *value);
ZEL_API STATUS_CODE _ZelKzq6xWriteMacRegisterIo32(ADAPTER_HANDLE handle, u32 offset, u32 value);
ZEL_API STATUS_CODE _ZelKzq6xReadMacRegisterPci32(ADAPTER_HANDLE handle, u32 offset, u32 *value);
ZEL_API STATUS_CODE _ZelKzq6xWriteMacRegisterPci32(ADAPTER_HANDLE handle, u32 offset, u32 value);
ZEL_API u32 _ZelKZQ62TranslateMacRegister(ADAPTER_HANDLE handle, u32 offset);
ZEL_API STATUS_CODE _ZelKzq6xTestRegisterAccess(ADAPTER_STRUCTURE *adapter);
ZEL_API STATUS_CODE _ZelKzq6xTestRegisterPortIoAccess(ADAPTER_STRUCTURE *adapter);
ZEL_API STATUS_CODE _ZelKzq6xConfigurePciCsr(ADAPTER_HANDLE handle);
ZEL_API u8 _ZelKzq6xIsPciCsrSupported(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xSetIoMode(ADAPTER_HANDLE handle, u32 mode, u32 flash_mode);
ZEL_API void *_ZelKzq6xGetRegisterSetAddress(ADAPTER_HANDLE handle, u64 *physical_address);
ZEL_API u64 _ZelKzq6xGetRegisterSetIoAddress(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelReadCircuitBreakerReg32(ADAPTER_HANDLE handle, u32 offset, u32 *value);
ZEL_API STATUS_CODE _ZelWriteCircuitBreakerReg32(ADAPTER_HANDLE handle, u32 offset, u32 value);

/* ---- Link ---- */
ZEL_API void _ZelKzq6xMapLinkSettingsToShared(const LINK_SETTINGS *settings, struct tavo_hw *hw);
ZEL_API void _ZelKzq6xMapSharedToLinkSettings(const struct tavo_hw *hw, LINK_SETTINGS *settings);
ZEL_API void _ZelKzq6xSetDefaultLinkSettings(ADAPTER_HANDLE handle, LINK_SETTINGS *settings);
ZEL_API STATUS_CODE _ZelKzq6xGetLinkSettings(ADAPTER_HANDLE handle, LINK_SETTINGS *settings);
ZEL_API STATUS_CODE _ZelKzq6xResetLink(ADAPTER_HANDLE handle, LINK_SETTINGS *settings, LINK_STATE *state);
ZEL_API STATUS_CODE _ZelKzq6xGetLinkState(ADAPTER_HANDLE handle, LINK_STATE *state);
ZEL_API u8 _ZelKzq6xHasLinkChanged(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xGetLinkCapabilities(ADAPTER_HANDLE handle, u32 *capabilities);
ZEL_API STATUS_CODE _ZelKzq6xGetFlowControlPauseTime(ADAPTER_HANDLE handle, u32 *pause_time);
ZEL_API STATUS_CODE _ZelKzq6xSetFlowControlPauseTime(ADAPTER_HANDLE handle, u32 pause_time);
ZEL_API STATUS_CODE _ZelKzq6xGetSupportedLinkMode(ADAPTER_HANDLE handle, LINK_MODE *modes, u32 *count);
ZEL_API LINK_MODE _ZelKzq6xGetLinkMode(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xSetLinkMode(ADAPTER_HANDLE handle, LINK_MODE mode);
ZEL_API u32 _ZelKzq6xGetMediaType(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xSetCurrentMediaType(ADAPTER_HANDLE handle, u32 phy_mode);
ZEL_API u32 _ZelKzq6xGetSfpType(ADAPTER_HANDLE handle);
ZEL_API u8 _ZelZQ6xIsSfpModulePlugged(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xReadAdapterMacAddress(ADAPTER_HANDLE handle, u8 *address);
/* The loopback mode in force (0 none), from the registers or the recorded mode. */
ZEL_API STATUS_CODE _ZelKzq6xGetLoopbackMode(ADAPTER_STRUCTURE *adapter, u32 *mode, u32 media);

/* ---- PHY ---- */
ZEL_API u32 _ZelKzq6xDetectPhy(ADAPTER_STRUCTURE *adapter);
ZEL_API STATUS_CODE _ZelKzq6xReadPhyRegister16(ADAPTER_HANDLE handle, u32 reg, u16 *value);
ZEL_API STATUS_CODE _ZelKzq6xWritePhyRegister16(ADAPTER_HANDLE handle, u32 reg, u16 value);
ZEL_API STATUS_CODE _ZeIKzq6xReadPhyRegister16Ex(ADAPTER_HANDLE handle, u32 page, u32 reg, u16 *value);
ZEL_API STATUS_CODE _ZelKzq6xWritePhyRegister16Ex(ADAPTER_HANDLE handle, u32 page, u32 reg, u16 value);
/* The JQ84's mPHY: a 32-bit register by address; the write's line override is
   the low byte of its third argument. */
ZEL_API STATUS_CODE _ZeIKzq6xReadMphyRegister32(ADAPTER_HANDLE handle, u32 address, u32 *value);
ZEL_API STATUS_CODE _ZelKzq6xWriteMphyRegister32(ADAPTER_HANDLE handle, u32 address, u32 value, u8 line_override);
ZEL_API STATUS_CODE _ZelKzq6xGetPhyId(ADAPTER_HANDLE handle, u32 *id);
ZEL_API u32 _ZelKzq6xGetPhyAddress(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xSetPhyAddress(ADAPTER_HANDLE handle, u32 address);
ZEL_API STATUS_CODE _ZelKzq6xResetPhy(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xExtractPhyPage(ADAPTER_HANDLE handle, u16 reg, u16 *value);
ZEL_API u8 _ZelKzq6xCheckIfPhyResetIsBlocked(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xReadI2CEeprom8(ADAPTER_HANDLE handle, u32 offset, u8 *value);
ZEL_API STATUS_CODE _ZelKzq6xWriteI2CEeprom8(ADAPTER_HANDLE handle, u32 offset, u8 value);
ZEL_API STATUS_CODE _ZelKzq6xAccessPhyWakeupRegMemory(ADAPTER_HANDLE handle, u32 address, u16 *value, u8 read,
                                                      u8 host_page);
ZEL_API STATUS_CODE _ZelKzq6xPhyInitScripts(ADAPTER_HANDLE handle);

/* ---- Firmware, thermal, identity ---- */
ZEL_API STATUS_CODE _ZelKzq6xHostInterfaceCommand(ADAPTER_HANDLE handle, u8 command);
ZEL_API STATUS_CODE _ZelKzq6xHostInterfaceClockOff(ADAPTER_HANDLE handle);
ZEL_API u8 _ZelKzq6xUpdateHostInterfaceChecksum(const u8 *bytes, u32 length);
ZEL_API STATUS_CODE _ZelJQ40GetFirmwareStatus(ADAPTER_HANDLE handle, u32 *status);
/* Firmware version texts (at most 30 characters with the terminator). */
ZEL_API STATUS_CODE _ZelJQ80GetFirmwareVersion(ADAPTER_HANDLE handle, char *version);
ZEL_API STATUS_CODE _ZelJQ40GetFirmwareVersion(ADAPTER_HANDLE handle, char *version);
/* Firmware loaded by the host: the image and a pointer to its length in bytes. */
ZEL_API STATUS_CODE _ZelJQ41LoadFirmware(ADAPTER_HANDLE handle, void *image, void *length);
/* The virtual functions the flash leaves room for (code 62; 0 elsewhere). */
ZEL_API u32 _ZelKzq6xGetNumOfSupportedVfs(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelJQ80ReadThermalData(ADAPTER_HANDLE handle, void *data);
ZEL_API STATUS_CODE _ZelJQ80GetOverheatingMitigation(ADAPTER_HANDLE handle, u32 *value);
ZEL_API STATUS_CODE _ZelJQ80CheckOverheating(ADAPTER_HANDLE handle, u8 *overheated);
ZEL_API STATUS_CODE _ZelKzq6xGetUltData(ADAPTER_HANDLE handle, ZEL_ULT_DATA *data);
ZEL_API STATUS_CODE _ZelKzq6xReadPartNumberString(ADAPTER_HANDLE handle, char *text, u32 *length);
ZEL_API STATUS_CODE _ZelKzq6xGetBusInfo(ADAPTER_HANDLE handle, u8 print);
ZEL_API STATUS_CODE _ZelKzq6xGetVfDeviceCount(ADAPTER_HANDLE handle, u32 *value);
ZEL_API STATUS_CODE _ZelKzq6xSendPhysicalFunctionMail(ADAPTER_HANDLE handle, void *record);
ZEL_API STATUS_CODE _ZelKzq6xRcvPhysicalFunctionMail(ADAPTER_HANDLE handle, void *record);
ZEL_API s32 _ZelKzq6xGetVfNumber(u32 routing_value);
ZEL_API u32 _ZelKzq6xGetAdapterFamily(ADAPTER_HANDLE handle);
/* The shared code's FPGA-model flag (emulation_device). */
ZEL_API u8 _ZelKzq6xIsFpgaDevice(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xGetFlashOffset(ADAPTER_HANDLE handle, u32 *value);

#endif

// The 40-gigabit function table of an opened function, per MAC type and per
// device role (the plain first and second MAC types, alternate RAM, the
// Nerida-style PHYs, the plain external PHY, the retimer, QSM on either MAC
// type, both Halvik IDs and the virtual functions) and for every other
// device ID of the four MAC-type groups, opened with no flags, with the
// EEPROM and flash flags and with the null register path, and in the other
// open modes (the PCI-configuration window, a blank NVM, the firmware's
// debug mode, a mapped flash window, driverless with no driver): every
// slot holds what the family's slot table below gives for that function,
// or stays empty where no row names it. The rows are the family's own
// table (a slot named after its public call gets the operation of the same
// name, the exceptions written out), with their conditions; a later row
// for the same slot overrides an earlier one, as the filling order does.
// Each filled slot's public call, made once with plain arguments, then
// reaches an operation that answers something other than Not Implemented
// (unless the operation itself answers so in that state), and the second
// table holds the family's operations in its slot order.
#include <string>
#include <vector>

#include "../function_table_ids_support.h"
#include "brenmoor_test_support.h"
#include "phy_flash.h"
#include "zel/adapters/module5/ulvo_adapter.h"
#include "zel/adapters/module5/ulvo_base_driver.h"
#include "zel/adapters/module5/ulvo_blank_flash.h"
#include "zel/adapters/module5/ulvo_dnh_flash.h"
#include "zel/adapters/module5/ulvo_eeprom.h"
#include "zel/adapters/module5/ulvo_ext_phy.h"
#include "zel/adapters/module5/ulvo_features.h"
#include "zel/adapters/module5/ulvo_flash.h"
#include "zel/adapters/module5/ulvo_i2c.h"
#include "zel/adapters/module5/ulvo_nvm_config.h"
#include "zel/adapters/module5/ulvo_nvm_update_signal.h"
#include "zel/adapters/module5/ulvo_phy.h"
#include "zel/adapters/module5/ulvo_phy_memory.h"
#include "zel/adapters/module5/ulvo_port_filters.h"
#include "zel/adapters/module5/ulvo_secure_update.h"
#include "zel/adapters/module5/ulvo_sr_image.h"
#include "zel/adapters/module5/ulvo_txrx.h"
#include "zel/adapters/module5/ulvo_vf.h"
#include "zel_generic.h"
#include "zel_pciexp.h"

namespace zkt::test {
namespace ulvo_table_ids {
namespace {

using namespace function_table_ids;

// What the rows look at: the opened function's identity and open mode.
struct Id {
    u16 device_id;
    MAC_TYPE_CODE mac_type;
    INIT_FLAGS flags;      // as the open kept them
    bool blank;            // flash-programming mode
    bool fw_debug;         // firmware debug mode
    bool flash_window;     // a flash window is mapped
    bool bar_exclusive;    // the memory-BAR-exclusive flag
    bool driverless;       // the OS layer runs without its kernel driver
    bool driver;           // driverless, with a base-driver connection
};
using When = std::function<bool(const Id &)>;

When Flag(INIT_FLAGS flag)
{
    return [=](const Id &f) { return (f.flags & flag) != 0; };
}
When Role(ULVO_DEVICE_ROLE role)
{
    return [=](const Id &f) { return _ZelUlvoDeviceHasRole(f.device_id, role) != 0; };
}
When Any(When a, When b)
{
    return [=](const Id &f) { return a(f) || b(f); };
}
When All(When a, When b)
{
    return [=](const Id &f) { return a(f) && b(f); };
}
When Not(When w)
{
    return [=](const Id &f) { return !w(f); };
}
const When kAlways = [](const Id &) { return true; };
const When kFlags = [](const Id &f) { return f.flags != 0; };
const When kDriverless = [](const Id &f) { return f.driverless; };
const When kDriver = [](const Id &f) { return f.driver; };
const When kBlank = [](const Id &f) { return f.blank; };
const When kFwDebug = [](const Id &f) { return f.fw_debug; };
const When kWindow = [](const Id &f) { return f.flash_window; };
const When kDnh = [](const Id &f) { return f.mac_type == ULVO_MAC_TYPE_DNH; };
const When kEeprom = Flag(ULVO_FLAG_EEPROM), kFlash = Flag(ULVO_FLAG_FLASH);
const When kNullRegisters =
    Any(Flag(ULVO_FLAG_NULL_REGISTERS), All(Flag(ULVO_FLAG_BAR_EXCLUSIVE), [](const Id &f) { return f.bar_exclusive; }));
const When kNerida = Any(Any(Role(ULVO_DEV_AQPHY), Role(ULVO_DEV_LDRV)), Role(ULVO_DEV_BASET2));
const When kLodrevan = Any(Role(ULVO_DEV_LDRV), Role(ULVO_DEV_BASET2));

#define ULVO_RULE(name) ZEL_SLOT_##name, ZKT_OP(_ZelUlvo##name)

std::vector<Row<Id>> SlotTable()
{
    std::vector<Row<Id>> t;
    const auto rule = [&t](When w, std::initializer_list<Row<Id>> rows) {
        for (Row<Id> row : rows) {
            row.when = w;
            t.push_back(row);
        }
    };

    rule(kAlways, {
                      {ULVO_RULE(InitializeAdapter)},
                      {ULVO_RULE(InitAdapterFunctions)},
                      {ULVO_RULE(ReleaseAdapter)},
                      {ULVO_RULE(StartAdapter)},
                      {ULVO_RULE(StopAdapter)},
                      {ULVO_RULE(ResetAdapter)},
                      {ULVO_RULE(ResetAdapterEx)},
                      {ULVO_RULE(ToggleAdapterLed)},
                      {ULVO_RULE(BlinkAdapterLeds)},
                      {ZEL_SLOT_BlinkAdapterLed, ZKT_OP(_ZelUlvoBlinkAdapterLeds)},
                      // The family number comes from a forwarder: the
                      // operation takes no handle.
                      {ZEL_SLOT_GetAdapterFamily, Forwarded(ZKT_OP(_ZelUlvoGetAdapterFamily))},
                      {ULVO_RULE(GetRegisterSetAddress)},
                      {ULVO_RULE(ReadMacRegister32)},
                      {ULVO_RULE(WriteMacRegister32)},
                      {ULVO_RULE(GetFirmwareStatus)},
                      {ULVO_RULE(GetFirmwareVersion)},
                      {ULVO_RULE(GetFirmwareRecoveryMode)},
                      {ULVO_RULE(GetMsixMemorySize)},
                      {ZEL_SLOT_ReadMsixMemory32, ZKT_OP(_ZelGenericReadMsixMemory32)},
                      {ZEL_SLOT_WriteMsixMemory32, ZKT_OP(_ZelGenericWriteMsixMemory32)},
                      {ULVO_RULE(GetQueueFromRDTable)},
                      {ULVO_RULE(GetLanPort)},
                      {ULVO_RULE(ValidateImageForUpdate)},
                      {ZEL_SLOT_SerialFlashWriteStatusRegister, ZKT_OP(_ZelSerialFlashWriteStatusRegister)},
                      // The is-FPGA and serial-number slots every family of
                      // this kind fills, and the update-flow slots of the
                      // family's update signalling.
                      {ULVO_RULE(IsFpgaDevice)},
                      {ZEL_SLOT_ReadSerialNumber, ZKT_OP(_ZelGenericReadSerialNumber)},
                      {ULVO_RULE(PrepareUpdate)},
                      {ULVO_RULE(CompleteUpdate)},
                      {ULVO_RULE(GetFwLockdownSupport)},
                      {ULVO_RULE(GetFwLockdownStatus)},
                  });
    rule(Flag(ULVO_FLAG_PCI_WINDOW), {
                                         {ZEL_SLOT_ReadMacRegister32, ZKT_OP(_ZelGenericReadMacRegister32Pci)},
                                         {ZEL_SLOT_WriteMacRegister32, ZKT_OP(_ZelGenericWriteMacRegister32Pci)},
                                         {ULVO_RULE(IsPciCsrSupported)},
                                     });
    // No register access wins over the configuration window (a later row).
    rule(kNullRegisters,
         {
             {ZEL_SLOT_ReadMacRegister32, ZKT_OP(_ZelUlvoReadMacRegister32Null)},
             {ZEL_SLOT_WriteMacRegister32, ZKT_OP(_ZelUlvoWriteMacRegister32Null)},
         });
    rule(All(kFlags, Not(kDriverless)), {
                                            {ULVO_RULE(InitializeAdminQ)},
                                            {ULVO_RULE(ShutdownAdminQ)},
                                            {ULVO_RULE(SendAdminQCmd)},
                                            {ULVO_RULE(ClearSendAdminQ)},
                                            {ULVO_RULE(ReceiveAdminQCmd)},
                                            {ULVO_RULE(InitializeControlQ)},
                                            {ULVO_RULE(ShutdownControlQ)},
                                            {ULVO_RULE(SendControlQCmd)},
                                            {ULVO_RULE(ClearSendControlQ)},
                                            {ULVO_RULE(ReceiveControlQCmd)},
                                            {ULVO_RULE(IsControlQSupported)},
                                            {ULVO_RULE(AddUdpTunnel)},
                                            {ULVO_RULE(DelUdpTunnel)},
                                            {ULVO_RULE(RunOemPostUpdate)},
                                            {ULVO_RULE(ReadNvmImmediateFields)},
                                            {ULVO_RULE(WriteNvmImmediateFields)},
                                            {ULVO_RULE(ReadNvmFeatureConfig)},
                                            {ULVO_RULE(WriteNvmFeatureConfig)},
                                            {ULVO_RULE(CheckFwApiSupport)},
                                        });
    rule(kDriver, {
                      {ZEL_SLOT_ReadNvmImmediateFields, ZKT_OP(_ZelUlvoBaseDriverReadNvmImmediateFields)},
                      {ZEL_SLOT_WriteNvmImmediateFields, ZKT_OP(_ZelUlvoBaseDriverWriteNvmImmediateFields)},
                      {ZEL_SLOT_ReadNvmFeatureConfig, ZKT_OP(_ZelUlvoBaseDriverReadNvmFeatureConfig)},
                      {ZEL_SLOT_WriteNvmFeatureConfig, ZKT_OP(_ZelUlvoBaseDriverWriteNvmFeatureConfig)},
                      {ULVO_RULE(RunOemPostUpdate)},
                      {ULVO_RULE(SendAdminQCmd)},
                  });

    // PHY, I2C and the external PHYs.
    rule(kAlways, {
                      {ULVO_RULE(ReadPhyRegister16)},
                      {ULVO_RULE(ReadPhyRegister16Ex)},
                      {ULVO_RULE(WritePhyRegister16)},
                      {ULVO_RULE(WritePhyRegister16Ex)},
                      {ULVO_RULE(GetPhyId)},
                      {ULVO_RULE(GetPhyAddress)},
                      {ULVO_RULE(SetPhyAddress)},
                      {ZEL_SLOT_GetPhyFirmwareVersion, ZKT_OP(_ZelNeridaGetExternalPhyFirmwareVersion)},
                      // The I2C calls reach their operations through
                      // forwarders of the slots' own argument widths.
                      {ZEL_SLOT_ReadI2CByte, Forwarded(ZKT_OP(_ZelUlvoReadI2CByte))},
                      {ZEL_SLOT_ReadI2CEeprom8, Forwarded(ZKT_OP(_ZelUlvoReadI2CEeprom8))},
                      {ZEL_SLOT_WriteI2CByte, Forwarded(ZKT_OP(_ZelUlvoWriteI2CByte))},
                      {ZEL_SLOT_WriteI2CEeprom8, Forwarded(ZKT_OP(_ZelUlvoWriteI2CEeprom8))},
                      {ZEL_SLOT_ReadI2CByteByMdioPort, Forwarded(ZKT_OP(_ZelUlvoReadI2CByteByMdioPort))},
                      {ULVO_RULE(ReadI2CCombined)},
                      {ULVO_RULE(WriteI2CCombined)},
                      {ULVO_RULE(GetSfpType)},
                      {ZEL_SLOT_AcquirePhyFlashOwnership, ZKT_OP(_ZelUlvoFakeAcquirePhyFlashOwnership)},
                      {ZEL_SLOT_ReleasePhyFlashOwnership, ZKT_OP(_ZelUlvoFakeReleasePhyFlashOwnership)},
                      {ZEL_SLOT_AcquirePhyInterfaceOwnership, ZKT_OP(_ZelUlvoAcquirePhyInterface)},
                      {ZEL_SLOT_ReleasePhyInterfaceOwnership, ZKT_OP(_ZelUlvoReleasePhyInterface)},
                  });
    rule(All(kFlags, Any(Role(ULVO_DEV_ORRIMO), Role(ULVO_DEV_BASET1))),
         {
             {ZEL_SLOT_AcquirePhyFlashOwnership, ZKT_OP(_ZelUlvoAcquirePhyFlashOwnership)},
             {ZEL_SLOT_ReleasePhyFlashOwnership, ZKT_OP(_ZelUlvoReleasePhyFlashOwnership)},
         });
    rule(Any(Role(ULVO_DEV_AQPHY), Role(ULVO_DEV_LDRV)),
         {
             {ZEL_SLOT_BlinkAdapterLeds, ZKT_OP(_ZelUlvoBlinkAdapterExternalPhyLed)},
             {ZEL_SLOT_BlinkAdapterLed, ZKT_OP(_ZelUlvoBlinkAdapterExternalPhyLed)},
         });
    rule(kNerida, {
                      {ULVO_RULE(WritePhyFlash8)},
                      {ZEL_SLOT_WritePhyFlash16, ZKT_OP(_ZelWritePhyFlash16)},
                      {ZEL_SLOT_WritePhyFlash32, ZKT_OP(_ZelWritePhyFlash32)},
                      {ULVO_RULE(WritePhyFlashImage)},
                      {ULVO_RULE(ReadPhyFlash8)},
                      {ZEL_SLOT_ReadPhyFlash16, ZKT_OP(_ZelReadPhyFlash16)},
                      {ZEL_SLOT_ReadPhyFlash32, ZKT_OP(_ZelReadPhyFlash32)},
                      {ULVO_RULE(ReadPhyFlashImage)},
                      {ULVO_RULE(ErasePhyFlash)},
                      {ZEL_SLOT_GetPhyFlashInfo, ZKT_OP(_ZelUlvoDetectPhyFlash)},
                      {ZEL_SLOT_AcquirePhyFlashOwnership, ZKT_OP(_ZelUlvoNeridaAcquirePhyFlashOwnership)},
                      {ZEL_SLOT_ReleasePhyFlashOwnership, ZKT_OP(_ZelUlvoNeridaReleasePhyFlashOwnership)},
                      {ZEL_SLOT_ResetPhy, ZKT_OP(_ZelUlvoNeridaResetPhy)},
                  });
    rule(kLodrevan,
         {
             // The record is passed on untyped by a forwarder.
             {ZEL_SLOT_GetPhyFirmwareVersionEx, Forwarded(ZKT_OP(_ZelUlvoLodrevanGetPhyFirmwareVersionEx))},
             {ZEL_SLOT_GetPhyFirmwareVersionExString, ZKT_OP(_ZelUlvoLodrevanGetPhyFirmwareVersionExString)},
         });
    rule(Role(ULVO_DEV_ORRIMO),
         {
             {ZEL_SLOT_WritePhyEeprom8, ZKT_OP(_ZelOrrimoWritePhyEeprom8)},
             // The image write drops the slot's flag argument in a forwarder.
             {ZEL_SLOT_WritePhyEepromImage, Forwarded(ZKT_OP(_ZelUlvoOrrimoWritePhyEepromImage))},
             {ZEL_SLOT_ReadPhyEeprom8, ZKT_OP(_ZelOrrimoReadPhyEeprom8)},
             {ZEL_SLOT_ReadPhyEepromImage, ZKT_OP(_ZelUlvoOrrimoReadPhyEepromImage)},
             {ZEL_SLOT_ErasePhyEeprom, ZKT_OP(_ZelOrrimoErasePhyEeprom)},
             {ZEL_SLOT_GetPhyEepromInfo, ZKT_OP(_ZelUlvoOrrimoDetectI2CPhyEeprom)},
             {ZEL_SLOT_GetPhyAddress, ZKT_OP(_ZelOrrimoGetI2CPhyAddress)},
             {ZEL_SLOT_GetPhyFirmwareVersion, ZKT_OP(_ZelOrrimoGetPhyFirmwareVersion)},
             {ZEL_SLOT_GetPhyFirmwareVersionEx, ZKT_OP(_ZelOrrimoGetPhyFirmwareVersionEx)},
             {ZEL_SLOT_GetPhyFirmwareVersionExString, ZKT_OP(_ZelOrrimoGetPhyFirmwareVersionExString)},
             {ZEL_SLOT_ReadPhyRegister16, ZKT_OP(_ZelUlvoOrrimoReadPhyRegister16)},
             {ZEL_SLOT_ReadPhyRegister16Ex, ZKT_OP(_ZelUlvoOrrimoReadPhyRegister16Ex)},
             {ZEL_SLOT_WritePhyRegister16, ZKT_OP(_ZelUlvoOrrimoWritePhyRegister16)},
             {ZEL_SLOT_WritePhyRegister16Ex, ZKT_OP(_ZelUlvoOrrimoWritePhyRegister16Ex)},
             {ZEL_SLOT_AcquirePhyFlashOwnership, ZKT_OP(_ZelUlvoAcquirePhyFlashOwnership)},
             {ZEL_SLOT_ReleasePhyFlashOwnership, ZKT_OP(_ZelUlvoReleasePhyFlashOwnership)},
             {ZEL_SLOT_ResetPhy, ZKT_OP(_ZelUlvoOrrimoResetPhy)},
         });
    rule(kDnh, {
                   {ZEL_SLOT_ReadSideBandOxbrRegister32, ZKT_OP(_ZelUlvoReadSBOxbrRegister32)},
                   {ZEL_SLOT_WriteSideBandOxbrRegister32, ZKT_OP(_ZelUlvoWriteSBOxbrRegister32)},
               });
    rule(kAlways, {
                      {ULVO_RULE(IsPhyIdNvmSupported)},
                      {ULVO_RULE(WritePhyIdNvm8)},
                      {ULVO_RULE(ReadPhyIdNvm8)},
                      {ULVO_RULE(WritePhyIdNvmImage)},
                      {ULVO_RULE(ReadPhyIdNvmImage)},
                  });

    // The shadow RAM.
    rule(kEeprom, {
                      {ZEL_SLOT_GetEepromSize, ZKT_OP(_ZelUlvoGetShadowRamSize)},
                      {ULVO_RULE(GetEepromVersion)},
                      {ULVO_RULE(GetEepromVersionEx)},
                      {ZEL_SLOT_IsEepromWordPointer, ZKT_OP(_ZelUlvoIsShadowRamWordAPointer)},
                      {ULVO_RULE(ReadMacAddressFromEeprom)},
                      {ULVO_RULE(WriteMacAddressToEeprom)},
                      {ZEL_SLOT_WriteEepromImage, ZKT_OP(_ZelUlvoWriteShadowRamImage)},
                      {ZEL_SLOT_WriteEepromImageToBuffer, ZKT_OP(_ZelUlvoWriteShadowRamImageToBuffer)},
                      {ZEL_SLOT_WriteEepromImageKeepConfig, ZKT_OP(_ZelUlvoWriteShadowRamImageKeepConfig)},
                      {ZEL_SLOT_WriteSharedEepromImage, ZKT_OP(_ZelUlvoWriteSharedShadowRamImage)},
                      {ULVO_RULE(ReadETrackId)},
                      {ULVO_RULE(WriteETrackId)},
                      {ULVO_RULE(ReadPartNumberString)},
                      {ZEL_SLOT_WriteEeprom16, ZKT_OP(_ZelUlvoWriteShadowRam16)},
                      {ZEL_SLOT_WriteEepromBuffer16, ZKT_OP(_ZelUlvoWriteShadowRamBuffer16)},
                      {ZEL_SLOT_ReadEeprom16, ZKT_OP(_ZelUlvoReadShadowRam16)},
                      {ZEL_SLOT_ReadEepromBuffer16, ZKT_OP(_ZelUlvoReadShadowRamBuffer16)},
                      {ZEL_SLOT_CalculateEepromChecksum, ZKT_OP(_ZelUlvoCalculateShadowRamSwChecksum)},
                      {ZEL_SLOT_ValidateEepromChecksum, ZKT_OP(_ZelUlvoVerifyShadowRamSwChecksum)},
                      {ZEL_SLOT_ReadMacAddressFromEepromByIndex, ZKT_OP(_ZelUlvoReadMacAddressByIndex)},
                      {ZEL_SLOT_WriteMacAddressToEepromByIndex, ZKT_OP(_ZelUlvoWriteMacAddressByIndex)},
                      {ZEL_SLOT_UpdateEepromChecksum, ZKT_OP(_ZelUlvoUpdateShadowRamSwChecksum)},
                  });
    rule(All(kEeprom, kBlank),
         {
             {ZEL_SLOT_WriteEepromBuffer16, ZKT_OP(_ZelUlvoSrRegWriteShadowRamBuffer16)},
             {ZEL_SLOT_WriteMacAddressToEepromByIndex, ZKT_OP(_ZelUlvoBlankFlashWriteMacAddressByIndex)},
             {ZEL_SLOT_UpdateEepromChecksum, ZKT_OP(_ZelUlvoBlankFlashUpdateChecksum)},
         });
    rule(All(kEeprom, kDriver),
         {
             {ZEL_SLOT_WriteEeprom16, ZKT_OP(_ZelUlvoBaseDriverWriteEeprom16)},
             {ZEL_SLOT_ReadEeprom16, ZKT_OP(_ZelUlvoBaseDriverReadEeprom16)},
             {ZEL_SLOT_ReadEepromBuffer16, ZKT_OP(_ZelUlvoBaseDriverReadEepromBuffer16)},
             {ZEL_SLOT_UpdateEepromChecksum, ZKT_OP(_ZelUlvoBaseDriverUpdateEepromChecksum)},
             {ZEL_SLOT_WriteSharedEepromImage, ZKT_OP(_ZelUlvoBaseDriverWriteSharedEepromImage)},
             {ZEL_SLOT_ValidateEepromChecksum, ZKT_OP(_ZelUlvoBaseDriverVerifyShadowRamSwChecksum)},
             {ZEL_SLOT_WriteEepromBuffer16, ZKT_OP(_ZelUlvoBaseDriverWriteShadowRamBuffer16)},
             {ULVO_RULE(VerifyNvm)},
             {ZEL_SLOT_VerifyNvmModule, ZKT_OP(_ZelGenericVerifyNvmModule)},
         });
    rule(kAlways, {{ULVO_RULE(GetFlashProgrammingMode)}});

    // The flash.
    rule(kFlash, {
                     {ULVO_RULE(ReadFlashImage)},
                     {ULVO_RULE(GetFlashSize)},
                     {ULVO_RULE(GetFlashChipId)},
                     {ULVO_RULE(GetFlashInfoStructure)},
                     {ZEL_SLOT_FlashWriteEnable, ZKT_OP(_ZelFlswFlashWriteEnable)},
                     {ZEL_SLOT_FlashWriteDisable, ZKT_OP(_ZelFlswFlashWriteDisable)},
                     {ULVO_RULE(AcquireFlashOwnership)},
                     {ULVO_RULE(ReleaseFlashOwnership)},
                     {ZEL_SLOT_VerifyFlash, ZKT_OP(_ZelVerifyFlash)},
                     {ULVO_RULE(IsAnvmSupported)},
                     {ULVO_RULE(IsOptInSupported)},
                     {ZEL_SLOT_UpdateMinimalSecurityRevision, Forwarded(ZKT_OP(_ZelUlvoUpdateMinimalSecurityRevision))},
                     {ZEL_SLOT_ReadFlash32, ZKT_OP(_ZelUlvoAqReadFlash32)},
                     {ZEL_SLOT_ReadFlash16, ZKT_OP(_ZelUlvoAqReadFlash16)},
                     {ZEL_SLOT_ReadFlash8, ZKT_OP(_ZelUlvoAqReadFlash8)},
                 });
    rule(All(kFlash, kBlank), {
                                  {ZEL_SLOT_ReadFlash32, ZKT_OP(_ZelUlvoSerialReadFlash32)},
                                  {ZEL_SLOT_ReadFlash16, ZKT_OP(_ZelUlvoSerialReadFlash16)},
                                  {ZEL_SLOT_ReadFlash8, ZKT_OP(_ZelUlvoSerialReadFlash8)},
                              });
    rule(All(kFlash, kWindow), {
                                   {ZEL_SLOT_ReadFlash32, ZKT_OP(_ZelUlvoMemReadFlash32)},
                                   {ZEL_SLOT_ReadFlash16, ZKT_OP(_ZelUlvoMemReadFlash16)},
                                   {ZEL_SLOT_ReadFlash8, ZKT_OP(_ZelUlvoMemReadFlash8)},
                               });
    const When host_writes = All(kFlash, Any(kBlank, kFwDebug));
    rule(All(host_writes, kDnh), {
                                     {ZEL_SLOT_GetFlashSize, ZKT_OP(_ZelDnhGetFlashSize)},
                                     {ZEL_SLOT_EraseFlashImage, ZKT_OP(_ZelDnhEraseFlashImage)},
                                     {ZEL_SLOT_WriteFlashImage, ZKT_OP(_ZelDnhWriteFlashImage)},
                                     {ZEL_SLOT_WriteFlashImageEx, ZKT_OP(_ZelDnhWriteFlashImageEx)},
                                     {ZEL_SLOT_WriteSharedFlashImageEx, ZKT_OP(_ZelDnhWriteFlashImageEx)},
                                 });
    rule(All(host_writes, Not(kDnh)), {
                                          {ULVO_RULE(EraseFlashImage)},
                                          {ULVO_RULE(WriteFlashImage)},
                                          {ULVO_RULE(WriteFlashImageEx)},
                                          {ZEL_SLOT_WriteSharedFlashImageEx, ZKT_OP(_ZelUlvoWriteFlashImageEx)},
                                          {ULVO_RULE(EraseFlashRegion)},
                                          {ULVO_RULE(WriteFlashRegion)},
                                          {ULVO_RULE(WriteFlashRegionEx)},
                                          {ZEL_SLOT_WriteFlash32, ZKT_OP(_ZelUlvoEmpWriteFlash32)},
                                          {ZEL_SLOT_WriteFlash16, ZKT_OP(_ZelUlvoEmpWriteFlash16)},
                                          {ZEL_SLOT_WriteFlash8, ZKT_OP(_ZelUlvoEmpWriteFlash8)},
                                      });
    rule(All(All(host_writes, Not(kDnh)), All(kBlank, kWindow)),
         {
             {ZEL_SLOT_WriteFlash32, ZKT_OP(_ZelUlvoMemWriteFlash32)},
             {ZEL_SLOT_WriteFlash16, ZKT_OP(_ZelUlvoMemWriteFlash16)},
             {ZEL_SLOT_WriteFlash8, ZKT_OP(_ZelUlvoMemWriteFlash8)},
         });
    rule(All(kFlash, Not(kBlank)), {
                                       {ULVO_RULE(IsFlashModuleSupported)},
                                       {ULVO_RULE(IsFlashModuleSigned)},
                                       {ULVO_RULE(GetFlashModuleSize)},
                                       {ULVO_RULE(GetFlashModuleSizeFromBuffer)},
                                       {ULVO_RULE(GetModuleFromComboImage)},
                                       {ULVO_RULE(GetFlashModulePointerOffset)},
                                       {ULVO_RULE(GetFlashModuleOffset)},
                                       {ULVO_RULE(ReadFlashModule)},
                                       {ULVO_RULE(UpdateFlashModule)},
                                       {ULVO_RULE(WriteSharedFlashImageEx)},
                                       {ULVO_RULE(VerifyNvm)},
                                       {ZEL_SLOT_VerifyNvmModule, ZKT_OP(_ZelGenericVerifyNvmModule)},
                                   });
    rule(All(kFlash, kDriver), {
                                   {ZEL_SLOT_ReadFlash32, ZKT_OP(_ZelUlvoBaseDriverReadFlash32)},
                                   {ZEL_SLOT_ReadFlash16, ZKT_OP(_ZelUlvoBaseDriverReadFlash16)},
                                   {ZEL_SLOT_ReadFlash8, ZKT_OP(_ZelUlvoBaseDriverReadFlash8)},
                                   {ZEL_SLOT_ReadFlashImage, ZKT_OP(_ZelUlvoBaseDriverReadFlashImage)},
                                   {ZEL_SLOT_ReadFlashModule, ZKT_OP(_ZelUlvoBaseDriverReadFlashModule)},
                                   {ZEL_SLOT_UpdateFlashModule, ZKT_OP(_ZelUlvoBaseDriverUpdateFlashModule)},
                                   {ZEL_SLOT_AcquireFlashOwnership, ZKT_OP(_ZelUlvoBaseDriverAcquireFlashOwnership)},
                                   {ZEL_SLOT_ReleaseFlashOwnership, ZKT_OP(_ZelUlvoBaseDriverReleaseFlashOwnership)},
                                   {ZEL_SLOT_GetFlashSize, ZKT_OP(_ZelUlvoBaseDriverGetFlashSize)},
                                   {ULVO_RULE(VerifyNvm)},
                                   {ZEL_SLOT_VerifyNvmModule, ZKT_OP(_ZelGenericVerifyNvmModule)},
                                   {ULVO_RULE(WriteSharedFlashImageEx)},
                                   {ZEL_SLOT_GetBaseDriverFeatures, ZKT_OP(_ZelUlvoBaseDriverGetDriverFeatures)},
                               });
    rule(All(All(kFlash, kDriver), kDnh), {{ZEL_SLOT_GetFlashSize, ZKT_OP(_ZelDnhBaseDriverGetFlashSize)}});
    rule(All(kFlags, Not(kDriverless)), {
                                            {ULVO_RULE(ReadAltRam32)},
                                            {ULVO_RULE(ReadAltRam)},
                                            {ULVO_RULE(WriteAltRam32)},
                                            {ULVO_RULE(WriteAltRam)},
                                            {ULVO_RULE(GetAltRamSize)},
                                        });

    // Link, MAC, queues, statistics, traffic and offloads.
    rule(kAlways,
         {
             {ULVO_RULE(GetLinkState)},
             {ULVO_RULE(GetMediaType)},
             {ULVO_RULE(GetLinkMode)},
             {ULVO_RULE(GetLinkCapabilities)},
             {ULVO_RULE(ResetLink)},
             {ULVO_RULE(SetLinkMode)},
             {ZEL_SLOT_GetSupportedLinkModes, ZKT_OP(_ZelUlvoGetSupportedLinkMode)},
             {ULVO_RULE(GetLinkSettings)},
             {ULVO_RULE(HasLinkChanged)},
             {ZEL_SLOT_GetSupportedPhysicalLayerType, ZKT_OP(_ZelUlvoGetSupportedPhyLayerType)},
             {ULVO_RULE(SetLineLoopback)},
             {ULVO_RULE(SetPromiscuousMode)},
             {ULVO_RULE(ReadAdapterMacAddress)},
             {ULVO_RULE(SetMacAddress)},
             {ULVO_RULE(SetStoreBadPacket)},
             {ULVO_RULE(AllocateTransmitResources)},
             {ULVO_RULE(AllocateReceiveResources)},
             {ULVO_RULE(FreeTransmitResources)},
             {ULVO_RULE(FreeReceiveResources)},
             {ZEL_SLOT_ReleaseReceiveResourcesPerQueue, ZKT_OP(_ZelUlvoFreeReceiveResourcesPerQueue)},
             {ULVO_RULE(MoveAndSetupRxResourcesToQueue)},
             {ULVO_RULE(GetTxResourceAllocationAmount)},
             {ULVO_RULE(GetRxResourceAllocationAmount)},
             {ZEL_SLOT_GetTransmitResourceCountOnQueue, ZKT_OP(_ZelGetTransmitResourceCountOnQueue)},
             {ULVO_RULE(GetReceiveResourceCountOnQueue)},
             {ULVO_RULE(GetTransmitDescriptorCountOnQueue)},
             {ULVO_RULE(GetTxQueueCount)},
             {ULVO_RULE(GetRxQueueCount)},
             {ULVO_RULE(GetCurrentTxQueue)},
             {ULVO_RULE(GetCurrentRxQueue)},
             {ULVO_RULE(SetCurrentTxQueue)},
             {ULVO_RULE(SetCurrentRxQueue)},
             {ULVO_RULE(DisableRxQueue)},
             {ULVO_RULE(IsQueueEnabled)},
             {ULVO_RULE(GetTxControlStructure)},
             {ULVO_RULE(GetRxControlStructure)},
             {ULVO_RULE(GetTxControlStructureForQueue)},
             {ULVO_RULE(GetRxControlStructureForQueue)},
             {ULVO_RULE(SetTransmitUnit)},
             {ULVO_RULE(SetReceiveUnit)},
             {ULVO_RULE(GetAdapterStatistics)},
             {ULVO_RULE(UpdateTxRxStatistics)},
             {ULVO_RULE(ClearAdapterStatistics)},
             {ULVO_RULE(GetHwStatFailures)},
             {ULVO_RULE(UpdatePacketContextInfo)},
             {ULVO_RULE(LoadPackets)},
             {ULVO_RULE(TransmitPackets)},
             {ULVO_RULE(TransmitDataOnQueue)},
             {ULVO_RULE(TransmitDescriptorOnQueue)},
             {ULVO_RULE(TransmitDataOnQueueAndConfirm)},
             {ULVO_RULE(TransmitDataAndDescriptorOnQueue)},
             {ULVO_RULE(TransmitDataAndDescOnQueueAndConfirm)},
             {ULVO_RULE(ReceiveDataOnQueue)},
             {ULVO_RULE(ReceiveDataAndDescriptorOnQueue)},
             {ZEL_SLOT_GetMaxPacketSize, ZKT_OP(_ZelUlvoCalculateMaxPacketSize)},
             {ULVO_RULE(SetRxDescriptorType)},
             {ULVO_RULE(GetRxDescriptorType)},
             {ULVO_RULE(GetSupportedResourceMethods)},
             {ULVO_RULE(SetResourceCalculationMethod)},
             {ULVO_RULE(SetOffloadMode)},
             {ZEL_SLOT_InitializeOffloadCapabilities, ZKT_OP(_ZelUlvoInitOffloadCapabilities)},
             {ULVO_RULE(IsVlanIdEnabled)},
             {ULVO_RULE(SetupVlanFiltering)},
             {ULVO_RULE(IsRscCapable)},
             {ULVO_RULE(GetFilterCount)},
             {ULVO_RULE(EnableEth2FilterRx)},
             {ULVO_RULE(GetRssHwSpecs)},
             // The RSS set-up drops the slot's three table arguments.
             {ZEL_SLOT_ConfigureRssForTest, Forwarded(ZKT_OP(_ZelUlvoSetupRss))},
             {ULVO_RULE(TimesyncGetSystemTime)},
             {ULVO_RULE(TimesyncGetTxPacketTimestamp)},
             {ULVO_RULE(TimesyncGetRxPacketTimestamp)},
             {ULVO_RULE(TimesyncClearTxPacketTimestamp)},
             {ULVO_RULE(TimesyncClearRxPacketTimestamp)},
             {ULVO_RULE(TimesyncAdjustForClockRateError)},
             {ULVO_RULE(TimesyncSetupSystemTimer)},
             {ULVO_RULE(TimesyncWriteTimeAdjustment)},
             {ZEL_SLOT_GetMsiCapabilities, ZKT_OP(_ZelGenericGetMsiCapabilities)},
             {ZEL_SLOT_GetMsiXCapabilities, ZKT_OP(_ZelGenericGetMsiXCapabilities)},
             {ULVO_RULE(GetAdapterMsiXInterruptMask)},
             {ULVO_RULE(EnableRxFcoeFiltering)},
             {ULVO_RULE(SetWakeUpFilters)},
             {ULVO_RULE(ClearWakeUpStatus)},
             {ULVO_RULE(GetWakeUpStatus)},
             {ZEL_SLOT_SetHwDceArbiterConfiguration, ZKT_OP(_ZelUlvoSetHwDcbArbiterConfiguration)},
             {ULVO_RULE(CheckOverheating)},
         });
    rule(Role(ULVO_DEV_QSM),
         {
             {ZEL_SLOT_ResetPhy, ZKT_OP(_ZelUlvoQsmResetPhy)},
             {ZEL_SLOT_UploadPhyFirmwareModule, ZKT_OP(_ZelUlvoQsmUploadFirmwareModule)},
             {ZEL_SLOT_ReadThermalData, ZKT_OP(_ZelUlvoQsmReadThermalData)},
             {ZEL_SLOT_SetLineLoopback, ZKT_OP(_ZelUlvoQsmSetLineLoopback)},
             {ZEL_SLOT_GetFecModeFromPhy, ZKT_OP(_ZelUlvoQsmGetFecMode)},
             {ZEL_SLOT_SetFecModeToPhy, ZKT_OP(_ZelUlvoQsmSetFecMode)},
             {ZEL_SLOT_GetPhyEepromInfo, ZKT_OP(_ZelUlvoQsmDetectPhyEeprom)},
             {ZEL_SLOT_ReadPhyEeprom8, ZKT_OP(_ZelUlvoQsmReadPhyEeprom8)},
             {ZEL_SLOT_WritePhyEeprom8, ZKT_OP(_ZelUlvoQsmWritePhyEeprom8)},
             {ZEL_SLOT_ReadPhyEepromImage, ZKT_OP(_ZelUlvoQsmReadPhyEepromImage)},
             {ZEL_SLOT_WritePhyEepromImage, Forwarded(ZKT_OP(_ZelUlvoQsmWritePhyEepromImage))},
             {ZEL_SLOT_ErasePhyEeprom, ZKT_OP(_ZelUlvoQsmErasePhyEeprom)},
             {ZEL_SLOT_AcquirePhyFlashOwnership, ZKT_OP(_ZelUlvoQsmPrepareEepromAccess)},
             {ZEL_SLOT_ReleasePhyFlashOwnership, ZKT_OP(_ZelUlvoQsmReleaseEepromAccess)},
             {ZEL_SLOT_GetPhyFirmwareVersionEx, Forwarded(ZKT_OP(_ZelUlvoQsmGetFirmwareVersionEx))},
             {ZEL_SLOT_GetPhyFirmwareVersionExString, ZKT_OP(_ZelUlvoQsmGetFirmwareVersionExString)},
             {ULVO_RULE(GetFecMode)},
             {ULVO_RULE(GetFecCapabilities)},
             {ULVO_RULE(SetFecMode)},
         });
    rule(Role(ULVO_DEV_TQM), {
                                 {ZEL_SLOT_ResetPhy, ZKT_OP(_ZelUlvoTqmResetPhy)},
                                 {ZEL_SLOT_UploadPhyFirmwareModule, ZKT_OP(_ZelUlvoTqmUploadFirmwareModule)},
                             });
    return t;
}

#undef ULVO_RULE

// A function of one device ID on the simulated host (with these model
// settings and this OS network driver, none when empty), and the open flags
// it is opened with, one after the other.
struct Function {
    const char *name;
    u16 device_id;
    const char *settings = "";
    const char *driver = "ulvo";
    std::vector<INIT_FLAGS> flags = {0u, 0x60000000u, 0x2000u};
};

// One function per MAC type and device role.
const std::vector<Function> kFunctions = {
    {"first MAC type, ANVM", 0x4E00},
    {"second MAC type", 0x4E30},
    {"Nerida with its own flash", 0x4E0C},
    {"Lodrevan", 0x4E0D},
    {"plain external PHY", 0x4E0E},
    {"second Nerida-style PHY", 0x4E0F},
    {"retimer", 0x4E10},
    {"QSM", 0x4E11},
    {"QSM, second MAC type", 0x4E33},
    {"first Halvik", 0x4E34},
    {"second Halvik", 0x4E35},
    {"alternate RAM", 0x4E03},
    {"virtual function", 0x4E20},
    {"virtual function, second MAC type", 0x4E40},
};

// The other device IDs of each MAC type and virtual-function group: the
// rest of the ANVM and alternate-RAM roles, the first MAC type's IDs of no
// role (among them the slow platform 0x4E15 and the long time-out 0x4E16),
// and the same for the second MAC type and both virtual-function groups.
const std::vector<Function> kOtherIds = {
    {"ANVM", 0x4E01},
    {"ANVM", 0x4E02},
    {"alternate RAM", 0x4E04},
    {"first MAC type", 0x4E05},
    {"first MAC type", 0x4E06},
    {"first MAC type", 0x4E07},
    {"first MAC type", 0x4E08},
    {"first MAC type", 0x4E09},
    {"first MAC type", 0x4E0A},
    {"first MAC type", 0x4E0B},
    {"first MAC type", 0x4E12},
    {"first MAC type", 0x4E13},
    {"first MAC type", 0x4E14},
    {"first MAC type, slow platform", 0x4E15},
    {"first MAC type, long time-out", 0x4E16},
    {"virtual function", 0x4E21},
    {"virtual function", 0x4E22},
    {"virtual function, slow platform", 0x4E23},
    {"second MAC type", 0x4E31},
    {"second MAC type", 0x4E32},
    {"second MAC type", 0x4E36},
    {"second MAC type, slow platform", 0x4E37},
    {"second MAC type, long time-out", 0x4E38},
    {"virtual function, second MAC type", 0x4E41},
    {"virtual function, second MAC type, slow platform", 0x4E42},
    {"virtual function, second MAC type, long time-out", 0x4E43},
};

constexpr const char *kMappedFlash = "flash-size 4M\nflash-bar 0x1C8";

// The other open modes: registers through the PCI-configuration window, the
// flash-programming mode (a blank NVM), the firmware debug mode, a mapped
// flash window (with and without the flash-programming mode), the register
// BAR held by the OS network driver (the null register path of flag 0x4000;
// with the admin queue too the open fails, as no register answers), the
// driverless open with the EEPROM and flash through the OS network driver,
// through the PCI window, and with no OS network driver to connect to (which
// only a virtual function survives: a physical function asks its firmware
// through that driver). A blank NVM must leave the module slots empty
// although the first fill, before the NVM is read, took it for a valid one;
// the debug mode of a valid NVM takes the module-wise shared-image write, the
// row after the host's own image writes. A driverless open of a blank NVM
// learns it only after its last fill, so its table is a valid NVM's.
const std::vector<Function> kOpenModes = {
    {"PCI window, first MAC type", 0x4E00, "", "ulvo", {0x2u, 0x60000002u}},
    {"PCI window, second MAC type", 0x4E30, "", "ulvo", {0x2u, 0x60000002u}},
    {"PCI window, retimer", 0x4E10, "", "ulvo", {0x2u, 0x60000002u}},
    {"PCI window, QSM", 0x4E11, "", "ulvo", {0x60000002u}},
    {"PCI window, virtual function", 0x4E20, "", "ulvo", {0x2u}},
    {"flash programming, first MAC type", 0x4E00, "nvm-blank yes", "ulvo", {0u, 0x60000000u, 0x40000000u}},
    {"flash programming, second MAC type", 0x4E30, "nvm-blank yes", "ulvo", {0u, 0x60000000u, 0x40000000u}},
    {"flash programming, a part the chip table knows", 0x4E00, "nvm-blank yes\nflash-size 2M", "ulvo",
     {0x60000000u}},
    {"flash programming, retimer", 0x4E10, "nvm-blank yes", "ulvo", {0x60000000u}},
    {"flash programming, Nerida", 0x4E0C, "nvm-blank yes", "ulvo", {0x60000000u}},
    {"firmware debug, first MAC type", 0x4E00, "fw-debug-mode yes", "ulvo", {0x60000000u}},
    {"firmware debug, second MAC type", 0x4E30, "fw-debug-mode yes", "ulvo", {0x60000000u}},
    {"mapped flash, first MAC type", 0x4E00, kMappedFlash, "ulvo", {0x60000000u, 0x40000000u}},
    {"mapped flash, second MAC type", 0x4E30, kMappedFlash, "ulvo", {0x60000000u, 0x40000000u}},
    {"mapped flash, flash programming", 0x4E00, "nvm-blank yes\nflash-size 4M\nflash-bar 0x1C8", "ulvo",
     {0x60000000u}},
    {"mapped flash, flash programming, second MAC type", 0x4E30, "nvm-blank yes\nflash-size 4M\nflash-bar 0x1C8",
     "ulvo", {0x60000000u}},
    {"memory BAR held by the OS driver, first MAC type", 0x4E00, "", "ulvo", {0x4000u}},
    {"memory BAR held by the OS driver, second MAC type", 0x4E30, "", "ulvo", {0x4000u}},
    {"driverless with the NVM, first MAC type", 0x4E00, "", "ulvo", {0x60002000u}},
    {"driverless with the NVM, second MAC type", 0x4E30, "", "ulvo", {0x60002000u}},
    {"driverless with the NVM, Nerida", 0x4E0C, "", "ulvo", {0x60002000u}},
    {"driverless with the NVM, retimer", 0x4E10, "", "ulvo", {0x60002000u}},
    {"driverless with the NVM, QSM", 0x4E11, "", "ulvo", {0x60002000u}},
    {"driverless with a blank NVM", 0x4E00, "nvm-blank yes", "ulvo", {0x60002000u}},
    {"driverless with a blank NVM, second MAC type", 0x4E30, "nvm-blank yes", "ulvo", {0x60002000u}},
    {"driverless through the PCI window", 0x4E00, "", "ulvo", {0x2002u}},
    {"driverless without connection, virtual function", 0x4E20, "", "", {0x2000u}},
    {"driverless without connection, second MAC type's", 0x4E40, "", "", {0x2000u}},
};

class UlvoFunctionTableIds : public BrenmoorTest {
protected:
    void SetUp() override {}

    // Runs check on every function, opened with each of its flags, and
    // releases it again.
    template <typename Check> void ForEachOpened(const std::vector<Function> &functions, Check check)
    {
        for (const Function &f : functions) {
            Build(f.settings, f.device_id, f.driver);
            if (HasFatalFailure())
                return;
            for (INIT_FLAGS flags : f.flags) {
                char trace[160];
                snprintf(trace, sizeof(trace), "%s 0x%04X, flags 0x%X", f.name, f.device_id, flags);
                SCOPED_TRACE(trace);
                ASSERT_EQ(Reopen(flags), ZEL_SUCCESS);
                ADAPTER_STRUCTURE &a = *_ZelHandleToStructurePtr(handle_);
                const ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(handle_);
                ASSERT_NE(interface, nullptr);
                // The open's last fill comes before the driverless open reads
                // the NVM's state through the firmware: on the null register
                // path it saw the flash-programming mode off.
                const bool null_path = (a.InitFlags & ULVO_FLAG_NULL_REGISTERS) ||
                                       ((a.InitFlags & ULVO_FLAG_BAR_EXCLUSIVE) && a.MemoryBarExclusive);
                const Id id{a.DeviceId,
                            a.MacType,
                            a.InitFlags,
                            interface->hw.nvm.blank_nvm_mode && !null_path,
                            interface->fw_debug_mode != 0,
                            a.Flash.FlashMappedAddress != nullptr,
                            a.MemoryBarExclusive != 0,
                            _ZelUlvoIsDriverless() != 0,
                            _ZelUlvoIsDriverless() && a.BaseDriverDescriptor >= 0};
                EXPECT_EQ(id.device_id, f.device_id);
                check(a, Resolve(table_, id));
            }
        }
    }

    const std::vector<Row<Id>> table_ = SlotTable();

    void ExpectTheRowsOperations(const std::vector<Function> &functions)
    {
        ForEachOpened(functions, [&](const ADAPTER_STRUCTURE &a, const std::vector<Operation> &expected) {
            EXPECT_EQ(Differences(a, table_, expected), "");
        });
    }
    void ExpectNoNotImplementedAnswers(const std::vector<Function> &functions);
};

TEST_F(UlvoFunctionTableIds, EverySlotHoldsTheOperationOfItsRowForTheFunctionsIdentity)
{
    ExpectTheRowsOperations(kFunctions);
}
TEST_F(UlvoFunctionTableIds, EverySlotHoldsItsRowsOperationForTheOtherIdsOfEachGroup)
{
    ExpectTheRowsOperations(kOtherIds);
}
TEST_F(UlvoFunctionTableIds, EverySlotHoldsItsRowsOperationInTheOtherOpenModes)
{
    ExpectTheRowsOperations(kOpenModes);
}

const std::vector<NotCalled> kNotCalled = {
    {0, "the opening: the test's open goes down it"},
    {1, "the release ends the handle: the test's release goes down it"},
    {223, "the filler itself, no public call"},
    {19, "ZelIsControlQSupported answers a flag, so Not Implemented cannot show"},
    {31, "ZelGetPhyAddress answers an address, all ones for an empty slot"},
    {179, "ZelUnprotectFlash answers nothing"},
    {190, "ZelGetLanPort answers a port number, 0 for an empty slot"},
    {251, "the RSC capability has no public call"},
    {292, "ZelIsEepromWordPointer answers a flag"},
    {309, "ZelIsPciCsrSupported answers a flag"},
    {372, "ZelIsAnvmSupported answers a flag"},
    {378, "ZelIsPhyIdNvmSupported answers a flag"},
    {400, "ZelIsFpgaDevice answers a flag"},
};

// The family's calls the shared groups leave out, with plain arguments: the
// PHY address set back to what it was, the combined and by-port I2C
// accesses, the shadow-RAM buffer write of the word read, the image write
// that keeps the configuration (of the device's own words) and the one to a
// buffer, the alternate RAM, the
// physical layer types, the RSS set-up for a test, the PHY thermal data,
// a PHY firmware module upload of a short image and the PHY ID NVM bytes.
std::vector<public_calls::Case> OwnCases()
{
    using namespace public_calls;
    return {
        Call("ZelSetPhyAddress", ZEL_SLOT_SetPhyAddress,
             [](ADAPTER_HANDLE h) { return (u64)ZelSetPhyAddress(h, ZelGetPhyAddress(h)); }),
        Call("ZelReadI2CCombined", ZEL_SLOT_ReadI2CCombined,
             [](ADAPTER_HANDLE h) { return (u64)ZelReadI2CCombined(h, 0, &g_u16, 0xA0); }),
        Call("ZelWriteI2CCombined", ZEL_SLOT_WriteI2CCombined,
             [](ADAPTER_HANDLE h) { return (u64)ZelWriteI2CCombined(h, 0x7F, 0, 0xA0); }),
        Call("ZelReadI2CByteByMdioPort", ZEL_SLOT_ReadI2CByteByMdioPort,
             [](ADAPTER_HANDLE h) { return (u64)ZelReadI2CByteByMdioPort(h, 0, 0xA0, 0, &g_u8); }),
        Call("ZelWriteEepromBuffer16", ZEL_SLOT_WriteEepromBuffer16,
             [](ADAPTER_HANDLE h) {
                 u16 word = 0;
                 ZelReadEeprom16(h, 0x10, &word);
                 return (u64)ZelWriteEepromBuffer16(h, 0x10, 1, &word);
             }),
        Call("ZelWriteEepromImageKeepConfig", ZEL_SLOT_WriteEepromImageKeepConfig,
             [](ADAPTER_HANDLE h) {
                 // The device's own words, every protected block, nothing written.
                 static u16 image[2048];
                 ZelReadEepromBuffer16(h, 0, 2048, image);
                 return (u64)ZelWriteEepromImageKeepConfig(h, image, 2048, 0, nullptr, 0xFFFFFFFF, nullptr, 0);
             }),
        Call("ZelWriteEepromImageToBuffer", ZEL_SLOT_WriteEepromImageToBuffer,
             [](ADAPTER_HANDLE h) {
                 static u16 image[64], buffer[64];
                 return (u64)ZelWriteEepromImageToBuffer(h, image, 64, 0, buffer, 64);
             }),
        Call("ZelReadAltRam", ZEL_SLOT_ReadAltRam,
             [](ADAPTER_HANDLE h) { return (u64)ZelReadAltRam(h, 0, 4, g_buffer); }),
        Call("ZelWriteAltRam", ZEL_SLOT_WriteAltRam,
             [](ADAPTER_HANDLE h) {
                 ZelReadAltRam(h, 0, 4, g_buffer);
                 return (u64)ZelWriteAltRam(h, 0, 4, g_buffer);
             }),
        Call("ZelGetSupportedPhysicalLayerType", ZEL_SLOT_GetSupportedPhysicalLayerType,
             [](ADAPTER_HANDLE h) { return (u64)ZelGetSupportedPhysicalLayerType(h, &g_u64); }),
        Call("_ZelConfigureRssForTest", ZEL_SLOT_ConfigureRssForTest,
             [](ADAPTER_HANDLE h) { return (u64)_ZelConfigureRssForTest(h, 1, 8, 0, 0); }),
        Call("ZelReadThermalData", ZEL_SLOT_ReadThermalData,
             [](ADAPTER_HANDLE h) { return (u64)ZelReadThermalData(h, g_buffer); }),
        Call("ZelUploadPhyFirmwareModule", ZEL_SLOT_UploadPhyFirmwareModule,
             [](ADAPTER_HANDLE h) { return (u64)ZelUploadPhyFirmwareModule(h, 0, g_buffer, sizeof(g_buffer), nullptr); }),
        Call("ZelWritePhyIdNvm8", ZEL_SLOT_WritePhyIdNvm8,
             [](ADAPTER_HANDLE h) { return (u64)ZelWritePhyIdNvm8(h, 0, 0xFF); }),
        Call("ZelReadPhyIdNvm8", ZEL_SLOT_ReadPhyIdNvm8,
             [](ADAPTER_HANDLE h) { return (u64)ZelReadPhyIdNvm8(h, 0, &g_u8); }),
        Call("ZelGetBaseDriverFeatures", ZEL_SLOT_GetBaseDriverFeatures,
             [](ADAPTER_HANDLE h) {
                 u32 size = sizeof(g_buffer);
                 return (u64)ZelGetBaseDriverFeatures(h, g_buffer, &size);
             }),
    };
}

bool Among(u32 slot, std::initializer_list<u32> slots)
{
    for (u32 s : slots) {
        if (slot == s)
            return true;
    }
    return false;
}

// The family's operations that answer Not Implemented themselves on the
// opened function, as the table left it (`expected`) and as its firmware
// described it.
bool AnswersNotImplementedItself(u32 slot, const std::vector<Operation> &expected, const ADAPTER_STRUCTURE &a,
                                 const hw_40g &hw)
{
    // Fixed answers: the Ethernet II filter and the DCE arbiters.
    if (Among(slot, {ZEL_SLOT_EnableEth2FilterRx, ZEL_SLOT_SetHwDceArbiterConfiguration}))
        return true;
    // The first MAC type's slow platform has no physical layer types.
    if (slot == ZEL_SLOT_GetSupportedPhysicalLayerType && hw.mac_type == 1 && hw.slow_platform)
        return true;
    // Keeping the configuration counts the device's protected blocks when
    // no current image is given: the first MAC type reads its shadow RAM
    // through the registers, which a driverless open leaves null.
    if (slot == ZEL_SLOT_WriteEepromImageKeepConfig && hw.mac_type == 1 &&
        (a.InitFlags & ULVO_FLAG_NULL_REGISTERS))
        return true;
    // A region write needs the chip's description, which a flash part the
    // chip table does not know leaves out.
    if (Among(slot, {ZEL_SLOT_WriteFlashRegion, ZEL_SLOT_WriteFlashRegionEx}) && !a.Flash.FlashInformationValid)
        return true;
    // The minimal security revision update takes only the mask of every
    // signed module at once; the plain call's mask is another.
    if (slot == ZEL_SLOT_UpdateMinimalSecurityRevision)
        return true;
    // The RSS calls, and an offload mode that switches RSS, need RSS among
    // the device capabilities the firmware reported (none without the
    // admin queue, nor on a virtual function).
    if (!hw.dev_caps.rss &&
        Among(slot, {ZEL_SLOT_GetRssHwSpecs, ZEL_SLOT_ConfigureRssForTest, ZEL_SLOT_SetOffloadMode}))
        return true;
    // The image validation takes each signed module from the image through
    // the combo-image lookup, which the table fills only with the flash.
    if (!*expected[ZEL_SLOT_GetModuleFromComboImage].name && slot == ZEL_SLOT_ValidateImageForUpdate)
        return true;
    // The PHY firmware upload asks the size of the NVM's PHY firmware
    // module first, which the table gives only with the flash.
    if (!*expected[ZEL_SLOT_GetFlashModuleSize].name && slot == ZEL_SLOT_UploadPhyFirmwareModule)
        return true;
    // Without the flash the NVM ownership slot stays empty: a PHY flash
    // ownership that takes it first (all but the stand-in one) answers Not
    // Implemented, and with it every PHY flash and PHY EEPROM access and
    // every I2C and PHY ID NVM access whose command-engine read takes the
    // PHY flash ownership (the byte writes read the next byte first).
    const bool phy_ownership_needs_nvm =
        !*expected[ZEL_SLOT_AcquireFlashOwnership].name &&
        expected[ZEL_SLOT_AcquirePhyFlashOwnership].address !=
            reinterpret_cast<const void *>(&_ZelUlvoFakeAcquirePhyFlashOwnership);
    return phy_ownership_needs_nvm &&
           (Among(slot, {ZEL_SLOT_AcquirePhyFlashOwnership, ZEL_SLOT_ReleasePhyFlashOwnership, ZEL_SLOT_ReadI2CByte,
                         ZEL_SLOT_ReadI2CEeprom8, ZEL_SLOT_ReadI2CByteByMdioPort, ZEL_SLOT_WriteI2CByte,
                         ZEL_SLOT_WriteI2CEeprom8, ZEL_SLOT_ReadPhyIdNvm8,
                         ZEL_SLOT_WritePhyIdNvm8, ZEL_SLOT_ReadPhyIdNvmImage, ZEL_SLOT_WritePhyIdNvmImage}) ||
            (slot >= ZEL_SLOT_WritePhyFlash8 && slot <= ZEL_SLOT_GetPhyFlashInfo) ||
            (slot >= ZEL_SLOT_WritePhyEeprom8 && slot <= ZEL_SLOT_GetPhyEepromInfo));
}

void UlvoFunctionTableIds::ExpectNoNotImplementedAnswers(const std::vector<Function> &functions)
{
    const std::vector<public_calls::Case> cases = CasesWith(OwnCases());
    ForEachOpened(functions, [&](const ADAPTER_STRUCTURE &a, const std::vector<Operation> &expected) {
        const hw_40g &hw = _ZelUlvoInterfaceFromHandle(handle_)->hw;
        EXPECT_EQ(SlotsLeftUncalled(expected, cases, kNotCalled), "") << "filled slots no call reaches";
        EXPECT_EQ(NotImplementedAnswers(handle_, expected, cases,
                                        [&](u32 slot) { return AnswersNotImplementedItself(slot, expected, a, hw); }),
                  "")
            << "these answer Not Implemented";
    });
}

TEST_F(UlvoFunctionTableIds, EveryFilledSlotsPublicCallAnswersSomethingOtherThanNotImplemented)
{
    ExpectNoNotImplementedAnswers(kFunctions);
}
TEST_F(UlvoFunctionTableIds, TheOtherIdsOfEachGroupAnswerSomethingOtherThanNotImplemented)
{
    ExpectNoNotImplementedAnswers(kOtherIds);
}
TEST_F(UlvoFunctionTableIds, TheOtherOpenModesAnswerSomethingOtherThanNotImplemented)
{
    ExpectNoNotImplementedAnswers(kOpenModes);
}

// The second table, in its slot order: the queue, virtual-function, E-Track
// offset and feature-preservation operations, the admin-queue send and
// receive slots and the PHY flash page slot left empty.
TEST_F(UlvoFunctionTableIds, TheSecondTableHoldsTheFamilysOperationsInItsSlotOrder)
{
    const Operation expected[ZEL_VF_OPERATIONS_SLOTS] = {
        ZKT_OP(_ZelUlvoEnableQueue),
        ZKT_OP(_ZelUlvoDisableQueue),
        ZKT_OP(_ZelUlvoVfInitializeAdapter),
        ZKT_OP(_ZelUlvoVfReleaseAdapter),
        Forwarded(ZKT_OP(_ZelUlvoVfInitializeAdminQ)), // with the family's entry count
        ZKT_OP(_ZelUlvoVfShutdownAdminQ),
        kEmptySlot,
        ZKT_OP(_ZelUlvoVfClearSendAdminQ),
        ZKT_OP(_ZelUlvoVfSendMessageToPf),
        ZKT_OP(_ZelUlvoVfReceiveMessageFromVf),
        ZKT_OP(_ZelUlvoVfSendMessageToVf),
        ZKT_OP(_ZelUlvoVfReceiveMessageFromPf),
        ZKT_OP(_ZelUlvoVfGetCurrentTxQueue),
        ZKT_OP(_ZelUlvoVfGetCurrentRxQueue),
        kEmptySlot,
        ZKT_OP(_ZelUlvoVfReset),
        ZKT_OP(_ZelUlvoVfEnableQueue),
        ZKT_OP(_ZelUlvoVfDisableQueue),
        ZKT_OP(_ZelUlvoVfAllocateTransmitResources),
        ZKT_OP(_ZelUlvoVfAllocateTransmitResourcesPerQueue),
        ZKT_OP(_ZelUlvoVfAllocateReceiveResources),
        ZKT_OP(_ZelUlvoVfAllocateReceiveResourcesPerQueue),
        ZKT_OP(_ZelUlvoVfFreeTransmitResources),
        ZKT_OP(_ZelUlvoVfFreeTransmitResourcesPerQueue),
        ZKT_OP(_ZelUlvoVfFreeReceiveResources),
        ZKT_OP(_ZelUlvoVfFreeReceiveResourcesPerQueue),
        ZKT_OP(_ZelUlvoGetOriginalETrackIdOffset),
        ZKT_OP(_ZelUlvoPreserveFeatureConfig),
        kEmptySlot,
    };
    ForEachOpened(kFunctions, [&](const ADAPTER_STRUCTURE &a, const std::vector<Operation> &) {
        ASSERT_NE(a.VfOperations, nullptr);
        for (u32 slot = 0; slot < ZEL_VF_OPERATIONS_SLOTS; slot++) {
            const void *held = reinterpret_cast<const void *>(a.VfOperations->Slot[slot]);
            if (expected[slot].forwarded)
                EXPECT_NE(held, nullptr) << "slot " << slot << " " << expected[slot].name;
            else
                EXPECT_EQ(held, expected[slot].address) << "slot " << slot << " " << expected[slot].name;
        }
    });
}

} // namespace
} // namespace ulvo_table_ids
} // namespace zkt::test

// The 40-gigabit function table of an opened function, per MAC type and per
// device role (the plain first and second MAC types, alternate RAM, the
// Nerida-style PHYs, the plain external PHY, the retimer, QSM on either MAC
// type, both Halvik IDs and the virtual functions), opened with no flags,
// with the EEPROM and flash flags and with the null register path: every
// slot holds what the family's slot table below gives for that function,
// or stays empty where no row names it. The rows are the family's own
// table (a slot named after its public call gets the operation of the same
// name, the exceptions written out), with their conditions; a later row
// for the same slot overrides an earlier one, as the filling order does.
// Each filled slot's public call, made once with plain arguments, then
// reaches an operation.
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
    rule(All(Not(Flag(ULVO_FLAG_PCI_WINDOW)), kNullRegisters),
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
             {ULVO_RULE(CheckOverheating)},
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

// One function per MAC type and device role, and the open flags it is
// opened with.
struct Function {
    const char *name;
    u16 device_id;
};
const Function kFunctions[] = {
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
const INIT_FLAGS kFlagSets[] = {0u, 0x60000000u, 0x2000u};

class UlvoFunctionTableIds : public BrenmoorTest {
protected:
    void SetUp() override {}

    // Runs check on every function, opened with each set of flags, and
    // releases it again.
    template <typename Check> void ForEachOpened(Check check)
    {
        for (const Function &f : kFunctions) {
            Build("", f.device_id);
            if (HasFatalFailure())
                return;
            for (INIT_FLAGS flags : kFlagSets) {
                SCOPED_TRACE(std::string(f.name) + ", flags " + std::to_string(flags));
                ASSERT_EQ(Reopen(flags), ZEL_SUCCESS);
                ADAPTER_STRUCTURE &a = *_ZelHandleToStructurePtr(handle_);
                const ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(handle_);
                ASSERT_NE(interface, nullptr);
                const Id id{a.DeviceId,
                            a.MacType,
                            a.InitFlags,
                            interface->hw.nvm.blank_nvm_mode,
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
};

TEST_F(UlvoFunctionTableIds, EverySlotHoldsTheOperationOfItsRowForTheFunctionsIdentity)
{
    ForEachOpened([&](const ADAPTER_STRUCTURE &a, const std::vector<Operation> &expected) {
        EXPECT_EQ(Differences(a, table_, expected), "");
    });
}

} // namespace
} // namespace ulvo_table_ids
} // namespace zkt::test

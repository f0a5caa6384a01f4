// The operation-table rows of the external PHYs' memories and firmware: the
// PHY flash ownership by device (the retimer, the plain external PHY opened
// with initialisation flags, the Nerida PHYs, the QSM PHY's EEPROM
// preparation), the QSM EEPROM and Orrimo EEPROM rows, the Nerida flash rows,
// the firmware uploads and the firmware versions.
#include "ulvo_ext_phy.h"
#include "ulvo_phy_memory.h"
#include "zel_phy_calls.h"

namespace {

STATUS_CODE QsmWriteImageSlot(ADAPTER_HANDLE handle, const u8 *image, u32 size, u8, ZEL_PROGRESS_CALLBACK progress)
{
    return _ZelUlvoQsmWritePhyEepromImage(handle, image, size, progress);
}

STATUS_CODE OrrimoWriteImageSlot(ADAPTER_HANDLE handle, const u8 *image, u32 size, u8,
                                 ZEL_PROGRESS_CALLBACK progress)
{
    return _ZelUlvoOrrimoWritePhyEepromImage(handle, image, size, progress);
}

STATUS_CODE QsmVersionSlot(ADAPTER_HANDLE handle, u32 kind, void *record)
{
    return _ZelUlvoQsmGetFirmwareVersionEx(handle, kind, static_cast<PHY_FIRMWARE_VERSION_RECORD *>(record));
}

STATUS_CODE LodrevanVersionSlot(ADAPTER_HANDLE handle, u32 kind, void *record)
{
    return _ZelUlvoLodrevanGetPhyFirmwareVersionEx(handle, kind, static_cast<PHY_FIRMWARE_VERSION_RECORD *>(record));
}

} // namespace

void _ZelUlvoFillPhyMemorySlots(ADAPTER_STRUCTURE *adapter, INIT_FLAGS flags)
{
    ADAPTER_FUNCTION_TABLE *table = &adapter->Functions;
    const u16 id = adapter->DeviceId;
    if (_ZelUlvoDeviceInSetting(id, ULVO_IDS_RETIMER) || (flags && _ZelUlvoDeviceInSetting(id, ULVO_IDS_PLAIN))) {
        ZEL_SET_SLOT(table, AcquirePhyFlashOwnership, _ZelUlvoAcquirePhyFlashOwnership);
        ZEL_SET_SLOT(table, ReleasePhyFlashOwnership, _ZelUlvoReleasePhyFlashOwnership);
    }
    if (_ZelUlvoDeviceInSetting(id, ULVO_IDS_RETIMER)) {
        ZEL_SET_SLOT(table, GetPhyEepromInfo, _ZelUlvoOrrimoDetectI2CPhyEeprom);
        ZEL_SET_SLOT(table, ReadPhyEeprom8, _ZelOrrimoReadPhyEeprom8);
        ZEL_SET_SLOT(table, WritePhyEeprom8, _ZelOrrimoWritePhyEeprom8);
        ZEL_SET_SLOT(table, ErasePhyEeprom, _ZelOrrimoErasePhyEeprom);
        ZEL_SET_SLOT(table, ReadPhyEepromImage, _ZelUlvoOrrimoReadPhyEepromImage);
        ZEL_SET_SLOT(table, WritePhyEepromImage, OrrimoWriteImageSlot);
    }
    if (_ZelUlvoDeviceInSetting(id, ULVO_IDS_NERIDA)) {
        ZEL_SET_SLOT(table, AcquirePhyFlashOwnership, _ZelUlvoNeridaAcquirePhyFlashOwnership);
        ZEL_SET_SLOT(table, ReleasePhyFlashOwnership, _ZelUlvoNeridaReleasePhyFlashOwnership);
        ZEL_SET_SLOT(table, GetPhyFlashInfo, _ZelUlvoDetectPhyFlash);
        ZEL_SET_SLOT(table, ReadPhyFlash8, _ZelUlvoReadPhyFlash8);
        ZEL_SET_SLOT(table, WritePhyFlash8, _ZelUlvoWritePhyFlash8);
        ZEL_SET_SLOT(table, ReadPhyFlash16, _ZelReadPhyFlash16);
        ZEL_SET_SLOT(table, ReadPhyFlash32, _ZelReadPhyFlash32);
        ZEL_SET_SLOT(table, WritePhyFlash16, _ZelWritePhyFlash16);
        ZEL_SET_SLOT(table, WritePhyFlash32, _ZelWritePhyFlash32);
        ZEL_SET_SLOT(table, ErasePhyFlash, _ZelUlvoErasePhyFlash);
        ZEL_SET_SLOT(table, ReadPhyFlashImage, _ZelUlvoReadPhyFlashImage);
        ZEL_SET_SLOT(table, WritePhyFlashImage, _ZelUlvoWritePhyFlashImage);
    }
    if (_ZelUlvoDeviceInSetting(id, ULVO_IDS_QSM)) {
        ZEL_SET_SLOT(table, AcquirePhyFlashOwnership, _ZelUlvoQsmPrepareEepromAccess);
        ZEL_SET_SLOT(table, ReleasePhyFlashOwnership, _ZelUlvoQsmReleaseEepromAccess);
        ZEL_SET_SLOT(table, GetPhyEepromInfo, _ZelUlvoQsmDetectPhyEeprom);
        ZEL_SET_SLOT(table, ReadPhyEeprom8, _ZelUlvoQsmReadPhyEeprom8);
        ZEL_SET_SLOT(table, WritePhyEeprom8, _ZelUlvoQsmWritePhyEeprom8);
        ZEL_SET_SLOT(table, ErasePhyEeprom, _ZelUlvoQsmErasePhyEeprom);
        ZEL_SET_SLOT(table, ReadPhyEepromImage, _ZelUlvoQsmReadPhyEepromImage);
        ZEL_SET_SLOT(table, WritePhyEepromImage, QsmWriteImageSlot);
        ZEL_SET_SLOT(table, UploadPhyFirmwareModule, _ZelUlvoQsmUploadFirmwareModule);
        ZEL_SET_SLOT(table, GetPhyFirmwareVersionEx, QsmVersionSlot);
        ZEL_SET_SLOT(table, GetPhyFirmwareVersionExString, _ZelUlvoQsmGetFirmwareVersionExString);
    }
    if (_ZelUlvoDeviceInSetting(id, ULVO_IDS_FIRST_HALVIK) || _ZelUlvoDeviceInSetting(id, ULVO_IDS_SECOND_HALVIK))
        ZEL_SET_SLOT(table, UploadPhyFirmwareModule, _ZelUlvoTqmUploadFirmwareModule);
    if (_ZelUlvoDeviceInSetting(id, ULVO_IDS_LODREVAN)) {
        ZEL_SET_SLOT(table, GetPhyFirmwareVersionEx, LodrevanVersionSlot);
        ZEL_SET_SLOT(table, GetPhyFirmwareVersionExString, _ZelUlvoLodrevanGetPhyFirmwareVersionExString);
    }
}

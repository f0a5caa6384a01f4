// The access layer's NVM access types turned into the OS network drivers'
// transaction codes, with the process-wide transaction-open bytes that choose
// them, the drivers' error numbers turned into statuses, and the reads and
// writes of one kind built on the OS layer's NVM read and write. Both OS
// layers pass NVM requests through their network drivers with these.
#include <errno.h>

#include "netdriver.h"

u8 Global_BaseDriverWriteTransaction = 0;
u8 Global_BaseDriverReadTransaction = 0;
u8 Global_BaseDriverCapabilityTransaction = 0;

s32 _ZelOsIoctlAccessTypeTranslation(u32 access_type, u8 *transaction_flag)
{
    if (!transaction_flag)
        return -1;
    u8 &open = *transaction_flag;
    switch (access_type) {
    case 0:
    case 1:
        if (!open) {
            open = 1;
            return ZEL_NVM_FIRST;
        }
        return ZEL_NVM_CONTINUE;
    case 2:
        if (!open)
            return ZEL_NVM_SINGLE;
        open = 0;
        return ZEL_NVM_LAST;
    case 3:
        return open ? -1 : (s32)ZEL_NVM_SINGLE;
    case 4:
        open = 0;
        return ZEL_NVM_IMAGE;
    case 5:
        return open ? -1 : (s32)ZEL_NVM_ERASE;
    case 6:
        return ZEL_NVM_ANSWER;
    case 7:
    case 8:
        return ZEL_NVM_COMMAND;
    case 9:
        return ZEL_NVM_FIRST;
    default:
        return -1;
    }
}

u8 _ZelBaseDriverWriteTransactionOpen(void)
{
    return Global_BaseDriverWriteTransaction ? 1 : 0;
}

STATUS_CODE _ZelOsSpecIoctlResultToZelErrorCode(int error_number, STATUS_CODE default_status)
{
    switch (error_number) {
    case EPERM:
    case EACCES:
        return ZEL_FLASH_REGION_PROTECTED;
    case ESRCH:
        return ZEL_NOT_IMPLEMENTED;
    case EBADF:
    case ENOTTY:
        return ZEL_INVALID_DRIVER_HANDLE;
    case EAGAIN:
    case EBUSY:
        return ZEL_FLASH_BUSY;
    case ENOMEM:
        return ZEL_NOT_ENOUGH_SPACE;
    case EFAULT:
        return default_status;
    case EINVAL:
        return ZEL_INVALID_PARAMETER;
    default:
        return ZEL_PCI_IO_DRIVER_CALL_FAILED;
    }
}

STATUS_CODE _ZelBaseDriverReadFlash(ADAPTER_HANDLE handle, u8 module, u32 offset, void *buffer, u32 length)
{
    return _ZelBaseDriverReadFlashEx(handle, 3, module, offset, buffer, length);
}

STATUS_CODE _ZelBaseDriverReadEeprom16(ADAPTER_HANDLE handle, u32 word_offset, u16 *value)
{
    if (!value)
        return ZEL_INVALID_PARAMETER;
    return _ZelBaseDriverReadFlash(handle, 0, word_offset * 2, value, 2);
}

STATUS_CODE _ZelBaseDriverWriteEeprom16(ADAPTER_HANDLE handle, u32 access_type, u32 word_offset, const u16 *data)
{
    return _ZelBaseDriverWriteFlash(handle, access_type, 0, 0, word_offset * 2, data, data ? 2 : 1);
}

STATUS_CODE _ZelBaseDriverEraseFlashModule(ADAPTER_HANDLE handle, u8 module, u32 length)
{
    return _ZelBaseDriverWriteFlash(handle, 5, 0, module, 0, nullptr, length);
}

STATUS_CODE _ZelBaseDriverSendCommand(ADAPTER_HANDLE handle, u32 command_offset, const void *command, u32 length)
{
    return _ZelBaseDriverWriteFlash(handle, 7, 0, 0, command_offset, command, length);
}

STATUS_CODE _ZelBaseDriverReceiveDescriptor(ADAPTER_HANDLE handle, u32 command, void *buffer, u32 length)
{
    return _ZelBaseDriverReadFlashEx(handle, (command & 0xFFFF) == 0 ? 7 : 6, 0, command, buffer, length);
}

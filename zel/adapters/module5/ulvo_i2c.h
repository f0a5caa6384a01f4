/* The I2C buses of a 40-gigabit port as the module reaches them: the
 * bit-banged lines of a port's I2C parameters register with the checksummed
 * 16-bit register access of retimers, the I2C command engine of an
 * MDIO/I2C port (word and byte access), the module EEPROM byte slots with
 * their firmware path, and the side-band register window. */
#ifndef ULVO_I2C_H
#define ULVO_I2C_H

#include "ulvo_adapter.h"

#define ULVO_I2C_BUS_ERROR 0xC86A8002u
#define ULVO_I2C_TIMEOUT 0xC86A0004u
#define ULVO_I2C_ADMIN_FAILED 0xC86A2007u
#define ULVO_SIDE_BAND_FAILED 0xC86A4012u

/* The ones' complement sum of two bytes (the carry folded back). */
ZEL_API u8 _ZelUlvoI2cCsumAdd(u8 a, u8 b);

ZEL_API STATUS_CODE _ZelUlvoWriteI2CCombinedUnlocked(ADAPTER_HANDLE handle, u16 offset, u16 value, u8 device);
ZEL_API STATUS_CODE _ZelUlvoReadI2CCombinedUnlocked(ADAPTER_HANDLE handle, u16 offset, u16 *value, u8 device);
ZEL_API STATUS_CODE _ZelUlvoWriteI2CCombined(ADAPTER_HANDLE handle, u16 offset, u16 value, u8 device);
ZEL_API STATUS_CODE _ZelUlvoReadI2CCombined(ADAPTER_HANDLE handle, u16 offset, u16 *value, u8 device);

ZEL_API STATUS_CODE _ZelUlvoWaitForI2cCompletionByMdioPort(ADAPTER_HANDLE handle, u8 port);
ZEL_API STATUS_CODE _ZelUlvoReadI2CWordByMdioPort(ADAPTER_HANDLE handle, u8 offset, u8 device, u8 port, u16 *word);
ZEL_API STATUS_CODE _ZelUlvoWriteI2CWordByMdioPort(ADAPTER_HANDLE handle, u8 offset, u8 device, u8 port, u16 word);
ZEL_API STATUS_CODE _ZelUlvoReadI2CByteByMdioPort(ADAPTER_HANDLE handle, u8 offset, u8 device, u8 port, u8 *value);
ZEL_API STATUS_CODE _ZelUlvoWriteI2CByteByMdioPort(ADAPTER_HANDLE handle, u8 offset, u8 device, u8 port, u8 value);
ZEL_API STATUS_CODE _ZelUlvoReadI2CByte(ADAPTER_HANDLE handle, u8 offset, u8 device, u8 *value);
ZEL_API STATUS_CODE _ZelUlvoWriteI2CByte(ADAPTER_HANDLE handle, u8 offset, u8 device, u8 value);
ZEL_API STATUS_CODE _ZelUlvoReadI2CEeprom8(ADAPTER_HANDLE handle, u8 offset, u8 *value);
ZEL_API STATUS_CODE _ZelUlvoWriteI2CEeprom8(ADAPTER_HANDLE handle, u8 offset, u8 value);
ZEL_API STATUS_CODE _ZelUlvoWaitForI2CReady(ADAPTER_HANDLE handle);

ZEL_API STATUS_CODE _ZelUlvoWaitForSBOxbrReady(ADAPTER_HANDLE handle, u32 *last);
ZEL_API STATUS_CODE _ZelUlvoWriteSBOxbrRegister32(ADAPTER_HANDLE handle, u32 reg, u32 destination, u32 value);
ZEL_API STATUS_CODE _ZelUlvoReadSBOxbrRegister32(ADAPTER_HANDLE handle, u32 reg, u32 destination, u32 *value);

/* The PHY ID NVM of the second MAC type (device 0xA8 on MDIO port 1 or 3). */
ZEL_API STATUS_CODE _ZelUlvoGetPhyIdNvmConfiguration(ADAPTER_HANDLE handle);
ZEL_API u8 _ZelUlvoIsPhyIdNvmSupported(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoReadPhyIdNvm8(ADAPTER_HANDLE handle, u32 offset, u8 *value);
ZEL_API STATUS_CODE _ZelUlvoWritePhyIdNvm8(ADAPTER_HANDLE handle, u32 offset, u8 value);
ZEL_API STATUS_CODE _ZelUlvoReadPhyIdNvmImage(ADAPTER_HANDLE handle, u8 *buffer, u32 length,
                                              ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE _ZelUlvoWritePhyIdNvmImage(ADAPTER_HANDLE handle, const u8 *image, u32 length,
                                               ZEL_PROGRESS_CALLBACK progress);

/* The I2C rows of the operation table. */
ZEL_API void _ZelUlvoFillI2cSlots(ADAPTER_STRUCTURE *adapter);

#endif

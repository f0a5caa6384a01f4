/* MAC addresses in the shadow RAM of a 40-gigabit adapter or of an image
 * (a buffer of its words with their count; null for the device): types 0
 * LAN of a PF, 1 SAN, 2 manageability, 3 port, 4 LAN, 5 PCIe serial; the
 * immediate fields of port and serial addresses; the device's addresses
 * carried into a new image. */
#ifndef ULVO_NVM_MAC_H
#define ULVO_NVM_MAC_H

#include "zel_adapter.h"

ZEL_API STATUS_CODE _ZelUlvoGetMacAddressImmediateFieldId(ADAPTER_HANDLE handle, u32 type, u16 *base);
/* The first word of an address; for a port address also the word of its
 * third word (the second table). */
ZEL_API STATUS_CODE _ZelUlvoGetMacAddressOffset(ADAPTER_HANDLE handle, u32 type, u32 index, u32 *first, u32 *second,
                                                const u16 *image, u32 count);
ZEL_API STATUS_CODE _ZelUlvoGetPortMacAddressCount(ADAPTER_HANDLE handle, u32 *count);
ZEL_API STATUS_CODE _ZelUlvoReadPfPortNum(ADAPTER_HANDLE handle, u32 pf, u32 *port, const u16 *image, u32 count);

ZEL_API STATUS_CODE _ZelUlvoReadMacAddressFromEeprom(ADAPTER_HANDLE handle, u32 type, u8 *address);
ZEL_API STATUS_CODE _ZelUlvoWriteMacAddressToEeprom(ADAPTER_HANDLE handle, u32 type, const u8 *address);
ZEL_API STATUS_CODE _ZelUlvoReadMacAddressByIndex(ADAPTER_HANDLE handle, u32 type, u8 *address, u32 index);
ZEL_API STATUS_CODE _ZelUlvoWriteMacAddressByIndex(ADAPTER_HANDLE handle, u32 type, const u8 *address, u32 index);
/* Through the firmware's immediate fields (flat devices). */
ZEL_API STATUS_CODE _ZelUlvoReadMacAddressByIndexAq(ADAPTER_HANDLE handle, u32 type, u8 *address, u32 index);
ZEL_API STATUS_CODE _ZelUlvoWriteMacAddressByIndexAq(ADAPTER_HANDLE handle, u32 type, const u8 *address, u32 index);

ZEL_API STATUS_CODE _ZelUlvoWriteImmediateField(ADAPTER_HANDLE handle, u16 id, u16 value, u16 *image, u32 count);
ZEL_API STATUS_CODE _ZelUlvoWriteMacAddressToImmediateField(ADAPTER_HANDLE handle, u32 type, const u16 *words,
                                                            u32 index, u16 *image, u32 count);
ZEL_API STATUS_CODE _ZelUlvoWriteMacAddressForPort(ADAPTER_HANDLE handle, const u8 *address, u32 port, u16 *image,
                                                   u32 count);

/* The device's addresses into an image before it is written. */
ZEL_API STATUS_CODE _ZelUlvoWriteMacAddressToImageByIndex(ADAPTER_HANDLE handle, u32 type, u32 index, u16 *image,
                                                          u32 count);
ZEL_API STATUS_CODE _ZelUlvoWriteMacAddressToImage(ADAPTER_HANDLE handle, u16 *image, u32 count);
ZEL_API STATUS_CODE _ZelUlvoPreserve40gMacAddresses(ADAPTER_HANDLE handle, u16 *image, u32 count);
/* Auto-generated record r copied from the device into the image (and the
 * copied words into record when it has room). */
ZEL_API STATUS_CODE _ZelUlvoPreserveAutogenPtrData(ADAPTER_HANDLE handle, u16 *image, u32 count, u32 r, u16 *record,
                                                   u32 capacity);
ZEL_API STATUS_CODE _ZelUlvoBlankFlashPreserveAutogenPtrData(ADAPTER_HANDLE handle, u16 *image, u32 count, u32 r,
                                                             u16 *record, u32 capacity);

#endif

// What the flash code's files share: the fixed serial opcodes, the adapter's
// flash block, the begin and end of a bit-banged sequence (the family's two
// callbacks), and small helpers for progress and range checks.
#ifndef ZEL_FLASH_SERIAL_INTERNAL_H
#define ZEL_FLASH_SERIAL_INTERNAL_H

#include "public_call.h"
#include "zel_debug.h"
#include "zel_flash.h"

namespace zel::flash {

constexpr u8 kWriteEnable = 0x06;
constexpr u8 kWriteDisable = 0x04;
constexpr u8 kReadStatus = 0x05;
constexpr u8 kWriteStatus = 0x01;
constexpr u8 kEnableWriteStatus = 0x50;
constexpr u8 kRead = 0x03;
constexpr u8 kProgram = 0x02;
constexpr u8 kJedecId = 0x9F;
constexpr u8 kLegacyId90 = 0x90;
constexpr u8 kLegacyIdAb = 0xAB;
constexpr u8 kLegacyId15 = 0x15;
constexpr u8 kStatusBusy = 0x01;
constexpr u8 kStatusUnprotect = 0x02;
constexpr u8 kStatusProtect = 0xBE;

ZEL_FLASH_INFORMATION &FlashBlock(ADAPTER_HANDLE adapter);
void BeginSequence(ADAPTER_HANDLE adapter);
void EndSequence(ADAPTER_HANDLE adapter);
// Programs bytes by the chip's write strategy without the callbacks (the
// caller holds the sequence) and reads them back: bytes that did not stick
// are ZEL_FLASH_WRITE_FAILED.
STATUS_CODE ProgramByStrategy(ADAPTER_HANDLE adapter, const u8 *data, u32 length, u32 start);

inline void Report(ZEL_PROGRESS_CALLBACK progress, u64 percent)
{
    if (progress)
        progress((u32)(percent & 0xFFu));
}

// A range of a serial flash this layer can address: inside 24-bit addresses
// and, when the chip's size is known, inside the chip.
inline bool SerialRangeFits(ADAPTER_HANDLE adapter, u64 offset, u64 length)
{
    const u64 end = offset + length;
    if (end > ZEL_FLASH_SERIAL_ADDRESS_LIMIT)
        return false;
    const u32 chip = FlashBlock(adapter).FlashChipSize;
    return chip == 0 || end <= chip;
}

} // namespace zel::flash

#endif

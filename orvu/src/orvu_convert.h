/* Number and string conversions: 64-bit values as hexadecimal and decimal
 * text, texts back to numbers, binary digits, bit fields, ascii-hex buffers
 * and pieces of file names. */
#ifndef ORVU_CONVERT_H
#define ORVU_CONVERT_H

#include "orvu_types.h"

/* Buffer sizes callers provide */
#define ORVU_HEX_TEXT_SIZE 17
#define ORVU_DECIMAL_TEXT_SIZE 21
#define ORVU_GROUPED_TEXT_SIZE 27

ORVU_API char *_OrvuU64ToHexString(char *buffer, u64 value);
ORVU_API char *_OrvuU64ToDecimalString(char *buffer, u64 value, u32 group);
ORVU_API char *OrvuU64ToXXString(char *buffer, u64 value, u32 decimal, u32 group);
ORVU_API char *OrvuU64ToDecimalString(char *buffer, u64 value);
ORVU_API char *OrvuU64ToHexString(char *buffer, u64 value);
ORVU_API char *OrvuFormatVeryLargeNumber(char *destination, const char *digits);
ORVU_API char *_OrvuStrRev(char *text, u32 size);

ORVU_API u64 OrvuDecimalStringToU64(const char *text);
ORVU_API u32 OrvuBinaryStringToNumber(const char *text);
ORVU_API char *OrvuHexToBinary(u32 value, u32 digits, u32 grouped);
ORVU_API char *OrvuHexAsciiToBinary(const char *text, u32 grouped);
ORVU_API u8 OrvuGetMinWidth(u8 bits);

ORVU_API u32 OrvuExtractBits(u32 value, u8 start, u8 count);
ORVU_API u32 OrvuInsertBits(u32 old_value, u32 new_value, u8 start, u8 count);

ORVU_API u8 _OrvuIsBinBuf(const u8 *buffer, const u32 *length);
ORVU_API void OrvuAsciiHexBufToBinBuf(u8 *buffer, u32 *length);

ORVU_API u32 OrvuExtractFilename(const char *name, char *destination);
ORVU_API u32 OrvuExtractFilenameFromPath(const char *path, char *destination);
ORVU_API u32 OrvuExtractExtension(const char *path, char *destination);
ORVU_API u32 OrvuConvertToUppercase(char *text);

#endif

/* The OTP (oNVM) record model: the in-memory record, its conversion from and
 * to the raw OTP bytes, bit fields, the record search with its criteria mask,
 * the lock query, the record printout, and the OTP configuration file with
 * its parser. Results are the tool's OTP codes. */
#ifndef TOVA_OTP_H
#define TOVA_OTP_H

#include "zel_types.h"

#define TOVA_OTP_SUCCESS 30u
#define TOVA_OTP_FAILED 31u
#define TOVA_OTP_INVALID_PARAMETER 32u
#define TOVA_OTP_SYNTAX_ERROR 33u
#define TOVA_OTP_CANNOT_MERGE 34u

#define TOVA_OTP_TABLE_SIZE 256u
#define TOVA_OTP_FILE_LIMIT 0x10000u

/* Record types. */
#define OTP_TYPE_EMPTY 0u
#define OTP_TYPE_WORD 1u
#define OTP_TYPE_CSR 2u
#define OTP_TYPE_PHY 3u
#define OTP_TYPE_INVALIDATED 7u
#define OTP_TYPE_IMAGE_TYPE 253u
#define OTP_TYPE_IMAGE_VERSION 254u

/* Search criteria bits. */
#define OTP_MATCH_TYPE 0x1u
#define OTP_MATCH_ADDRESS 0x2u
#define OTP_MATCH_DATA 0x4u
#define OTP_MATCH_RESET 0x8u
#define OTP_MATCH_LOCK 0x10u
#define OTP_MATCH_ORDER 0x20u
#define OTP_MATCH_SIZE 0x40u
#define OTP_MATCH_DATA_WITHIN_PROBE 0x10000u
#define OTP_MATCH_PROBE_WITHIN_DATA 0x20000u
#define OTP_MATCH_AUTOLOAD 0x40000u
#define OTP_MATCH_NOT_MERGED 0x80000u
#define OTP_MATCH_ALL_ZERO 0x200000u

/* Printout fields. */
#define OTP_PRINT_TYPE 0x1u
#define OTP_PRINT_ADDRESS 0x2u
#define OTP_PRINT_DATA 0x4u
#define OTP_PRINT_RESET 0x8u
#define OTP_PRINT_LOCK 0x10u
#define OTP_PRINT_ORDER 0x20u
#define OTP_PRINT_SIZE 0x40u

typedef struct _OTP_RECORD {
    u32 Type;
    u32 ResetType;
    u32 Address;
    u32 Data;
    s32 Order;
    u8 Merged;
    u8 Lock;
    u8 Size;
} OTP_RECORD;

u32 ConvertRawOtpDataToOtpRecord(const u8 *bytes, u32 remaining, const u8 *lock_source, OTP_RECORD *record);
u32 ConvertOtpRecordToRawOtpData(const OTP_RECORD *record, u8 *bytes, u32 capacity, u8 *lock_out);
u32 OtpExtractBitField32(const u8 *bytes, u32 capacity, u32 bit_offset, u32 bit_count, u32 *out);
u32 OtpPackBitFieldToByteBuffer32(u32 value, u8 *bytes, u32 capacity, u32 bit_offset, u32 bit_count);
/* The first record from slot 0 whose criteria cover the mask, or count. */
u32 SearchOtpRecord(OTP_RECORD *const *table, u32 count, const OTP_RECORD *probe, u32 mask, u32 *found);
/* protection: 1 when word 0x0A (reset type 0) has bit 15 set. */
u32 GetOtpLock(OTP_RECORD *const *table, u32 count, u8 *protection);
void PrintOtpRecord(const OTP_RECORD *record, u32 fields);
/* The type and reset-type names of the printout. */
const char *OtpTypeName(u32 type);
const char *OtpResetTypeName(u32 reset_type);

/* Reads a configuration file into the table (256 pointers, zeroed, owned by
 * the caller, which frees every slot): 30, 32 or 33. */
u32 ParseOtpConfigFile(const char *path, OTP_RECORD **table, u32 *count);
/* Parses text first..last (the last byte) with rule 0 as ParseOtpConfigFile does. */
u32 ParseOtpConfigText(const char *first, const char *last, OTP_RECORD **table, u32 *count);
u8 ParseOtpConfigExpression(const char **position, const char *last, u32 rule, OTP_RECORD **table, u32 *count);
u32 ConvertOtpConfigStringToValue(const char *start, const char *end, u32 rule, OTP_RECORD *record,
                                  s32 *section_position);
u32 ReportOtpParsingError(const char *text_start, const char *text_last, const char *error_position);

#endif

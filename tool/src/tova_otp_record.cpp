// OTP records in memory and in the raw OTP bytes: the layout as bit fields,
// the conversions both ways, the record search by criteria, the lock query
// and the printout.
#include "tova_otp.h"
#include "tova_print.h"
#include "zel_debug.h"

namespace {

constexpr u32 kDebugMask = 1;

// Where each field sits in a record's bytes (bit offset, bit count).
struct Field {
    u32 offset;
    u32 count;
};
constexpr Field kType = {0, 3};
constexpr Field kResetType = {3, 2};
constexpr Field kWordNumber = {9, 7};
constexpr Field kPhyRegister = {11, 5};
constexpr Field kCsrAddress = {16, 15}; // the byte address divided by 4
constexpr Field kShortData = {16, 16};
constexpr Field kCsrData = {32, 32};

constexpr u32 kLockWord = 0x0A;
constexpr u32 kLockBit = 1u << 15;

u8 RecordSize(u32 type)
{
    return type == OTP_TYPE_CSR ? 8 : 4;
}

// The address and data fields of a record type; false for types without them.
bool AddressAndData(u32 type, Field *address, Field *data)
{
    switch (type) {
    case OTP_TYPE_EMPTY:
    case OTP_TYPE_WORD:
        *address = kWordNumber;
        *data = kShortData;
        return true;
    case OTP_TYPE_CSR:
        *address = kCsrAddress;
        *data = kCsrData;
        return true;
    case OTP_TYPE_PHY:
        *address = kPhyRegister;
        *data = kShortData;
        return true;
    default:
        return false;
    }
}

u32 Get(const u8 *bytes, u32 capacity, Field field)
{
    u32 value = 0;
    OtpExtractBitField32(bytes, capacity, field.offset, field.count, &value);
    return value;
}

void Put(u32 value, u8 *bytes, u32 capacity, Field field)
{
    OtpPackBitFieldToByteBuffer32(value, bytes, capacity, field.offset, field.count);
}

// Every criteria bit the record meets against the probe.
u32 Criteria(const OTP_RECORD &record, const OTP_RECORD *probe)
{
    u32 word = 0;
    if (record.Type >= OTP_TYPE_WORD && record.Type <= OTP_TYPE_PHY)
        word |= OTP_MATCH_AUTOLOAD;
    if (!record.Merged)
        word |= OTP_MATCH_NOT_MERGED;
    if (record.Type == 0 && record.ResetType == 0 && record.Address == 0 && record.Data == 0)
        word |= OTP_MATCH_ALL_ZERO;
    if (!probe)
        return word;
    const bool same_type = record.Type == probe->Type;
    const bool same_reset = record.ResetType == probe->ResetType;
    const bool same_address = record.Address == probe->Address;
    word |= same_type ? OTP_MATCH_TYPE : 0;
    word |= same_address ? OTP_MATCH_ADDRESS : 0;
    word |= record.Data == probe->Data ? OTP_MATCH_DATA : 0;
    word |= same_reset ? OTP_MATCH_RESET : 0;
    word |= record.Lock == probe->Lock ? OTP_MATCH_LOCK : 0;
    word |= record.Order == probe->Order ? OTP_MATCH_ORDER : 0;
    word |= record.Size == probe->Size ? OTP_MATCH_SIZE : 0;
    if (same_type && same_reset && same_address) {
        if ((record.Data & ~probe->Data) == 0)
            word |= OTP_MATCH_DATA_WITHIN_PROBE;
        if ((probe->Data & ~record.Data) == 0)
            word |= OTP_MATCH_PROBE_WITHIN_DATA;
    }
    return word;
}

const char *const kTypeNames[] = {"empty", "WORD", "CSR", "PHY", "other", "other", "other", "invalid"};
const char *const kResetNames[] = {"LAN POWER GOOD", "MNGMT", "PCIE", "SW"};

} // namespace

u32 OtpExtractBitField32(const u8 *bytes, u32 capacity, u32 bit_offset, u32 bit_count, u32 *out)
{
    const u64 last_byte = ((u64)bit_offset + (bit_count ? bit_count : 1) - 1) / 8;
    if (!bytes || !out || bit_count > 32 || last_byte >= capacity) {
        ZelMaskedDebugPrint(kDebugMask,
                            "ByteBuffer = %p\tOutputValue32 = %p\t*OutputValue32 = %04X\tBitFieldSize = %d\t"
                            "LastByteIndex = %d\tByteBufferSize = %d\n",
                            (const void *)bytes, (void *)out, out ? *out : 0, bit_count, (int)last_byte, capacity);
        return TOVA_OTP_INVALID_PARAMETER;
    }
    u32 value = 0;
    for (u32 i = 0; i < bit_count; i++) {
        const u32 bit = bit_offset + i;
        value |= (u32)((bytes[bit / 8] >> (bit % 8)) & 1) << i;
    }
    *out = value;
    return TOVA_OTP_SUCCESS;
}

u32 OtpPackBitFieldToByteBuffer32(u32 value, u8 *bytes, u32 capacity, u32 bit_offset, u32 bit_count)
{
    const u64 last_byte = ((u64)bit_offset + (bit_count ? bit_count : 1) - 1) / 8;
    if (!bytes || bit_count > 32 || last_byte >= capacity) {
        ZelMaskedDebugPrint(kDebugMask,
                            "ByteBuffer = %p\tByteBufferSize = %d\nValueToPack32 = %04X\tBitFieldSize = %d\t"
                            "LastByteIndex = %d\t",
                            (void *)bytes, capacity, value, bit_count, (int)last_byte);
        return TOVA_OTP_INVALID_PARAMETER;
    }
    for (u32 i = 0; i < bit_count; i++) {
        const u32 bit = bit_offset + i;
        const u8 mask = (u8)(1u << (bit % 8));
        if ((value >> i) & 1)
            bytes[bit / 8] |= mask;
        else
            bytes[bit / 8] &= (u8)~mask;
    }
    return TOVA_OTP_SUCCESS;
}

u32 ConvertRawOtpDataToOtpRecord(const u8 *bytes, u32 remaining, const u8 *lock_source, OTP_RECORD *record)
{
    if (!bytes || !record || remaining == 0) {
        ZelMaskedDebugPrint(kDebugMask, "DataPtr = %p\tDataSize = %d\tRecordPtr = %p\tLockBitPtr = %p\n",
                            (const void *)bytes, remaining, (void *)record, (const void *)lock_source);
        return TOVA_OTP_INVALID_PARAMETER;
    }
    record->Lock = lock_source ? *lock_source : 0;
    record->Type = Get(bytes, remaining, kType);
    record->ResetType = Get(bytes, remaining, kResetType);
    record->Address = record->Data = 0;
    record->Order = 0;
    record->Size = 4;
    const u8 size = RecordSize(record->Type);
    if (remaining < size) {
        ZelMaskedDebugPrint(kDebugMask, "DataPtr = %p\tDataSize = %d\tRecordPtr = %p\tLockBitPtr = %p\n",
                            (const void *)bytes, remaining, (void *)record, (const void *)lock_source);
        return TOVA_OTP_INVALID_PARAMETER;
    }
    record->Size = size;
    Field address, data;
    if (AddressAndData(record->Type, &address, &data)) {
        record->Address = Get(bytes, size, address);
        record->Data = Get(bytes, size, data);
        if (record->Type == OTP_TYPE_CSR)
            record->Address *= 4;
    }
    return TOVA_OTP_SUCCESS;
}

u32 ConvertOtpRecordToRawOtpData(const OTP_RECORD *record, u8 *bytes, u32 capacity, u8 *lock_out)
{
    if (!record || !bytes || capacity < RecordSize(record->Type))
        return TOVA_OTP_INVALID_PARAMETER;
    const u32 size = RecordSize(record->Type);
    Put(record->Type, bytes, size, kType);
    Put(record->ResetType, bytes, size, kResetType);
    Field address, data;
    if (AddressAndData(record->Type, &address, &data)) {
        Put(record->Type == OTP_TYPE_CSR ? record->Address / 4 : record->Address, bytes, size, address);
        Put(record->Data, bytes, size, data);
    }
    if (lock_out)
        *lock_out = record->Lock;
    return TOVA_OTP_SUCCESS;
}

u32 SearchOtpRecord(OTP_RECORD *const *table, u32 count, const OTP_RECORD *probe, u32 mask, u32 *found)
{
    if (!table || !found || (!probe && mask < OTP_MATCH_AUTOLOAD))
        return TOVA_OTP_INVALID_PARAMETER;
    if (count == 0) {
        *found = 0;
        return TOVA_OTP_SUCCESS;
    }
    if (!table[0])
        return TOVA_OTP_INVALID_PARAMETER;
    for (u32 i = 0; i < count; i++) {
        if (!table[i])
            return TOVA_OTP_INVALID_PARAMETER;
        if ((Criteria(*table[i], probe) & mask) == mask) {
            *found = i;
            return TOVA_OTP_SUCCESS;
        }
    }
    *found = count;
    return TOVA_OTP_SUCCESS;
}

u32 GetOtpLock(OTP_RECORD *const *table, u32 count, u8 *protection)
{
    if (!table || !protection || (count > 0 && !table[0])) {
        ZelMaskedDebugPrint(kDebugMask, "RecordsArray = %p\tRecordsArray[Counter] = %p\tProtectionEnabled = %p\t",
                            (const void *)table, table ? (const void *)table[0] : nullptr, (void *)protection);
        return TOVA_OTP_INVALID_PARAMETER;
    }
    OTP_RECORD probe = {};
    probe.Type = OTP_TYPE_WORD;
    probe.Address = kLockWord;
    u32 index = count;
    const u32 result =
        SearchOtpRecord(table, count, &probe, OTP_MATCH_TYPE | OTP_MATCH_ADDRESS | OTP_MATCH_RESET, &index);
    if (result != TOVA_OTP_SUCCESS) {
        ZelMaskedDebugPrint(kDebugMask, "RecordsArray = %p\tRecordsArray[Counter] = %p\tProtectionEnabled = %p\t",
                            (const void *)table, (const void *)table[0], (void *)protection);
        return result;
    }
    *protection = index < count && (table[index]->Data & kLockBit) ? 1 : 0;
    return result;
}

const char *OtpTypeName(u32 type)
{
    return type < 8 ? kTypeNames[type] : "other";
}

const char *OtpResetTypeName(u32 reset_type)
{
    return reset_type < 4 ? kResetNames[reset_type] : "undefined";
}

void PrintOtpRecord(const OTP_RECORD *record, u32 fields)
{
    if (!record || (fields & 0xFF) == 0)
        return;
    TovaSilentAwarePrintf("\n");
    if (fields & OTP_PRINT_TYPE)
        TovaSilentAwarePrintf("\ttype:\t\t%s\n", OtpTypeName(record->Type));
    if (fields & OTP_PRINT_ADDRESS)
        TovaSilentAwarePrintf("\taddress:\t0x%08X\n", record->Address);
    if (fields & OTP_PRINT_DATA)
        TovaSilentAwarePrintf("\tdata:\t\t0x%08X\n", record->Data);
    if (fields & OTP_PRINT_RESET)
        TovaSilentAwarePrintf("\treset type:\t%s\n", OtpResetTypeName(record->ResetType));
    if (fields & OTP_PRINT_LOCK)
        TovaSilentAwarePrintf(record->Lock == 1 ? "\tlock bit:\tSET\n" : "\tlock bit:\tCLEARED\n");
    if (fields & OTP_PRINT_ORDER)
        TovaSilentAwarePrintf(record->Order == 1 ? "\torder forced:\tYES\n" : "\torder forced:\tNO\n");
    if (fields & OTP_PRINT_SIZE)
        TovaSilentAwarePrintf("\tsize:\t\t%d\n", record->Size);
    TovaSilentAwarePrintf("\t_______________________________\n");
}

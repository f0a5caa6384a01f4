// Fuzzing harness of the tool's OTP readers: with an even first byte the rest
// is an OTP configuration file's text; with an odd one it is raw OTP data as
// read from a device. Records read either way are written back to raw data
// and read again, and must come back as they were.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tova_otp.h"

namespace {

// Word, CSR and PHY records are written to the part; the image type and
// version records are the tool's own and have no raw form to come back from.
void RoundTrip(const OTP_RECORD &record)
{
    if (record.Type != OTP_TYPE_WORD && record.Type != OTP_TYPE_CSR && record.Type != OTP_TYPE_PHY)
        return;
    u8 raw[16] = {};
    u8 lock = 0;
    if (ConvertOtpRecordToRawOtpData(&record, raw, sizeof raw, &lock) != TOVA_OTP_SUCCESS)
        return;
    OTP_RECORD again = {};
    if (ConvertRawOtpDataToOtpRecord(raw, record.Size, &lock, &again) != TOVA_OTP_SUCCESS)
        abort();
    if (again.Type != record.Type || again.Address != record.Address || again.Data != record.Data)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > TOVA_OTP_FILE_LIMIT)
        return 0;
    const std::vector<char> text(data + 1, data + size);
    if ((data[0] & 1) == 0) {
        OTP_RECORD *table[256] = {};
        u32 count = 0;
        // An exactly sized copy: a read past the text's last byte is a finding.
        char *copy = static_cast<char *>(malloc(text.empty() ? 1 : text.size()));
        if (!text.empty())
            std::memcpy(copy, text.data(), text.size());
        if (ParseOtpConfigText(copy, copy + text.size() - 1, table, &count) == TOVA_OTP_SUCCESS) {
            if (count > 256)
                abort();
            for (u32 i = 0; i < count; i++)
                if (table[i])
                    RoundTrip(*table[i]);
        }
        for (OTP_RECORD *record : table)
            free(record);
        free(copy);
        return 0;
    }
    const u8 *raw = reinterpret_cast<const u8 *>(text.data());
    u32 remaining = static_cast<u32>(text.size());
    while (remaining > 0) {
        OTP_RECORD record = {};
        const u8 lock = raw[0] & 1;
        if (ConvertRawOtpDataToOtpRecord(raw, remaining, &lock, &record) != TOVA_OTP_SUCCESS || record.Size == 0)
            break;
        if (record.Size > remaining)
            abort();
        RoundTrip(record);
        raw += record.Size;
        remaining -= record.Size;
    }
    return 0;
}

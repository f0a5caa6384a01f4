// The OTP configuration file: reading it (a regular file of at most 64 KiB),
// the grammar as one rule-keyed parser over a shared position, the values a
// matched rule puts into the current record, the ordered sections, and the
// excerpt around the furthest failure.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <initializer_list>

#include "murlio.h"
#include "orvu_message.h"
#include "tova_otp.h"
#include "tova_print.h"
#include "zel_debug.h"
#include "zel_os.h"

namespace {

constexpr u32 kDebugMask = 1;

enum Rule : u32 {
    kFile = 0,
    kLines = 1,
    kLine = 2,
    kSectionStart = 3,
    kSectionEnd = 4,
    kWordRecord = 5,
    kCsrRecord = 6,
    kPhyRecord = 7,
    kWordAddress = 8,
    kCsrAddress = 9,
    kPhyAddress = 10,
    kWordData = 11,
    kCsrData = 12,
    kPhyData = 13,
    kResetType = 14,
    kBlanks = 15,
    kBlank = 16,
    kCommentText = 17,
    kCommentCharacter = 18,
    kComment = 19,
    kHexNumber = 20,
    kHexDigit = 21,
    kLineEnd = 22,
    kNever = 23,
    kImageVersion = 24,
    kVersion = 25,
    kVersionText = 26,
    kImageType = 27,
    kImageTypeNumber = 28,
};

const char kHexDigits[] = "0\\-9a\\-fA\\-F";
const char kBlankSet[] = " \t";
const char kCommentSet[] = "\t \\-~";

// State of the one parse in progress.
const char *g_text_start;
const char *g_furthest_failure;
s32 g_section_position;
u64 g_pending_number;

bool IsRecordRule(u32 rule)
{
    return rule == kWordRecord || rule == kCsrRecord || rule == kPhyRecord || rule == kImageVersion ||
           rule == kImageType;
}

bool Has(const char *position, const char *last)
{
    return position <= last;
}

// One keyword (after blanks, which it skips).
bool Keyword(const char **position, const char *last, const char *keyword)
{
    if (!Has(*position, last))
        return false;
    u32 left = (u32)(last - *position + 1);
    return MurlParseOtpString(keyword, position, &left) == 1;
}

// One character of a set, skipping nothing.
bool OneOf(const char **position, const char *last, const char *set)
{
    return Has(*position, last) && MurlParseOtpCharsSet(set, position) == 1;
}

bool Sub(const char **position, const char *last, u32 rule, OTP_RECORD **table, u32 *count)
{
    return ParseOtpConfigExpression(position, last, rule, table, count) == 1;
}

// One or more of a rule.
bool Repeat(const char **position, const char *last, u32 rule, OTP_RECORD **table, u32 *count)
{
    if (!Sub(position, last, rule, table, count))
        return false;
    while (Sub(position, last, rule, table, count)) {
    }
    return true;
}

// Blanks, then a comment only after them; whether blanks were there.
bool BlanksAndComment(const char **position, const char *last, OTP_RECORD **table, u32 *count)
{
    if (!Sub(position, last, kBlanks, table, count))
        return false;
    Sub(position, last, kComment, table, count);
    return true;
}

bool RecordLine(const char **position, const char *last, OTP_RECORD **table, u32 *count)
{
    bool record = false;
    for (u32 rule : {kWordRecord, kCsrRecord, kPhyRecord, kImageVersion, kImageType}) {
        if (Sub(position, last, rule, table, count)) {
            record = true;
            break;
        }
    }
    if (!record)
        return false;
    const bool blanks = BlanksAndComment(position, last, table, count);
    const bool line_end = Sub(position, last, kLineEnd, table, count);
    // A record ends at blanks, a line end or the end of the text.
    if (!blanks && !line_end && Has(*position, last))
        return false;
    if (g_section_position != 0)
        g_section_position++;
    return true;
}

bool Marker(const char **position, const char *last, const char *keyword, OTP_RECORD **table, u32 *count)
{
    if (!Keyword(position, last, keyword))
        return false;
    BlanksAndComment(position, last, table, count);
    return Sub(position, last, kLineEnd, table, count);
}

bool NewRecordSlot(OTP_RECORD **table, u32 index)
{
    if (index >= TOVA_OTP_TABLE_SIZE)
        return false;
    if (!table[index])
        table[index] = (OTP_RECORD *)calloc(1, sizeof(OTP_RECORD));
    else
        memset(table[index], 0, sizeof(OTP_RECORD));
    if (!table[index])
        ZelMaskedDebugPrint(kDebugMask, "New buffer for OTP record structure can't be allocated !\n");
    return table[index] != nullptr;
}

bool FileRule(const char **position, const char *last, OTP_RECORD **table, u32 *count)
{
    *count = 0;
    g_section_position = 0;
    g_text_start = *position;
    g_furthest_failure = *position;
    if (!NewRecordSlot(table, 0))
        return false;
    for (;;) {
        const char *before = *position;
        if (Sub(position, last, kLines, table, count) && *position != before)
            continue;
        *position = before;
        if (Sub(position, last, kSectionStart, table, count) && Sub(position, last, kLines, table, count) &&
            Sub(position, last, kSectionEnd, table, count))
            continue;
        *position = before;
        g_section_position = 0;
        break;
    }
    Sub(position, last, kBlanks, table, count);
    return *position == last + 1;
}

bool Match(const char **position, const char *last, u32 rule, OTP_RECORD **table, u32 *count)
{
    switch (rule) {
    case kFile:
        return FileRule(position, last, table, count);
    case kLines:
        return Repeat(position, last, kLine, table, count);
    case kLine: {
        const char *start = *position;
        const u32 records = *count;
        if (RecordLine(position, last, table, count))
            return true;
        // The other form from the same place, without the record it read.
        *position = start;
        *count = records;
        const bool comment = Sub(position, last, kComment, table, count);
        const bool line_end = Sub(position, last, kLineEnd, table, count);
        return comment || line_end;
    }
    case kSectionStart:
        return Marker(position, last, "Ordered_Section_Start", table, count);
    case kSectionEnd:
        return Marker(position, last, "Ordered_Section_End", table, count);
    case kWordRecord:
    case kCsrRecord:
    case kPhyRecord: {
        // No slot is left past the table's last record.
        if (*count >= TOVA_OTP_TABLE_SIZE)
            return false;
        const char *keyword = rule == kWordRecord ? "WALD" : rule == kCsrRecord ? "CSRALD" : "PHYALD";
        const u32 offset = rule - kWordRecord; // address rule 8 + offset, data rule 11 + offset
        return Keyword(position, last, keyword) && Sub(position, last, kBlanks, table, count) &&
               Sub(position, last, kWordAddress + offset, table, count) && Keyword(position, last, "=") &&
               Sub(position, last, kWordData + offset, table, count) && Sub(position, last, kBlanks, table, count) &&
               Sub(position, last, kResetType, table, count);
    }
    case kWordAddress:
    case kCsrAddress:
    case kPhyAddress:
    case kWordData:
    case kCsrData:
    case kPhyData:
        return Sub(position, last, kHexNumber, table, count);
    case kResetType:
        return Keyword(position, last, "LPG_RST") || Keyword(position, last, "PCIE_RST") ||
               Keyword(position, last, "SW_RST");
    case kBlanks:
        return Repeat(position, last, kBlank, table, count);
    case kBlank:
        return OneOf(position, last, kBlankSet);
    case kCommentText:
        return Repeat(position, last, kCommentCharacter, table, count);
    case kCommentCharacter:
        return OneOf(position, last, kCommentSet);
    case kComment:
        if (!Keyword(position, last, ";"))
            return false;
        Sub(position, last, kCommentText, table, count);
        return true;
    case kHexNumber:
        return Keyword(position, last, "0") && OneOf(position, last, "xX") &&
               Repeat(position, last, kHexDigit, table, count);
    case kHexDigit:
        return OneOf(position, last, kHexDigits);
    case kLineEnd:
        return Keyword(position, last, "\r\n") || Keyword(position, last, "\n");
    case kImageVersion:
    case kImageType:
        if (*count >= TOVA_OTP_TABLE_SIZE)
            return false;
        return Keyword(position, last, rule == kImageVersion ? "IMGVER" : "IMGTYPE") &&
               Sub(position, last, kBlanks, table, count) &&
               Sub(position, last, rule == kImageVersion ? kVersion : kImageTypeNumber, table, count);
    case kVersion:
        return Sub(position, last, kVersionText, table, count);
    case kVersionText:
        while (OneOf(position, last, kHexDigits)) {
        }
        return OneOf(position, last, ".") && Repeat(position, last, kHexDigit, table, count);
    case kImageTypeNumber:
        return Repeat(position, last, kHexDigit, table, count);
    default:
        return false;
    }
}

// The first n characters of start..end as a terminated text.
void Prefix(const char *start, const char *end, size_t n, char *out)
{
    size_t length = end >= start ? (size_t)(end - start + 1) : 0;
    if (length > n)
        length = n;
    memcpy(out, start, length);
    out[length] = '\0';
}

bool AllOf(const char *text, const char *allowed)
{
    for (; *text; text++) {
        if (!strchr(allowed, *text))
            return false;
    }
    return true;
}

void StartRecord(OTP_RECORD *record, u32 type, u8 size, s32 order)
{
    record->Type = type;
    record->Lock = 0;
    record->Size = size;
    record->Order = order;
}

} // namespace

u32 ConvertOtpConfigStringToValue(const char *start, const char *end, u32 rule, OTP_RECORD *record,
                                  s32 *section_position)
{
    if (!start || !end || !record || !section_position)
        return TOVA_OTP_INVALID_PARAMETER;
    const u64 number = g_pending_number;
    auto within = [&](u64 limit, u32 *field) {
        if (number > limit)
            return TOVA_OTP_SYNTAX_ERROR;
        *field = (u32)number;
        return TOVA_OTP_SUCCESS;
    };
    switch (rule) {
    case kWordRecord:
        StartRecord(record, OTP_TYPE_WORD, 4, *section_position);
        break;
    case kCsrRecord:
        StartRecord(record, OTP_TYPE_CSR, 8, *section_position);
        break;
    case kPhyRecord:
        StartRecord(record, OTP_TYPE_PHY, 4, *section_position);
        record->ResetType = 3;
        break;
    case kWordAddress:
        return within(0x7F, &record->Address);
    case kCsrAddress:
        if (number % 4 != 0)
            return TOVA_OTP_SYNTAX_ERROR;
        return within(0x1FFFC, &record->Address);
    case kPhyAddress:
        return within(0x1F, &record->Address);
    case kWordData:
    case kPhyData:
        return within(0xFFFF, &record->Data);
    case kCsrData:
        return within(0xFFFFFFFFull, &record->Data);
    case kResetType: {
        const struct {
            const char *keyword;
            u32 reset;
        } kResets[] = {{"LPG_RST", 0}, {"MNG_RST", 1}, {"PCIE_RST", 2}, {"SW_RST", 3}};
        const size_t length = (size_t)(end - start + 1);
        for (const auto &reset : kResets) {
            const size_t keyword = strlen(reset.keyword);
            if (length >= keyword && memcmp(end - keyword + 1, reset.keyword, keyword) == 0)
                record->ResetType = reset.reset;
        }
        break;
    }
    case kHexNumber: {
        const char *digits = start;
        while (digits <= end && *digits != 'x' && *digits != 'X')
            digits++;
        g_pending_number = MurlConvertHexStringToHexNumber64(digits + 1, end);
        break;
    }
    case kImageVersion:
    case kImageType:
        StartRecord(record, rule == kImageVersion ? OTP_TYPE_IMAGE_VERSION : OTP_TYPE_IMAGE_TYPE, 4, 0);
        break;
    case kVersionText: {
        char text[8];
        Prefix(start, end, 6, text);
        unsigned major = 0, minor = 0;
        if (!AllOf(text, "0123456789.") || sscanf(text, "%u.%u", &major, &minor) != 2 || major >= 40 || minor > 9)
            return TOVA_OTP_SYNTAX_ERROR;
        record->Data = (major / 10) << 8 | (major % 10) << 4 | minor;
        break;
    }
    case kImageTypeNumber: {
        char text[4];
        Prefix(start, end, 3, text);
        int type = 0;
        if (!AllOf(text, "0123456789") || sscanf(text, "%d", &type) != 1 || type > 63)
            return TOVA_OTP_SYNTAX_ERROR;
        record->Data = (u32)type;
        break;
    }
    default:
        break;
    }
    return TOVA_OTP_SUCCESS;
}

u8 ParseOtpConfigExpression(const char **position, const char *last, u32 rule, OTP_RECORD **table, u32 *count)
{
    if (!position || !*position || !last || !table || !count) {
        ZelMaskedDebugPrint(kDebugMask,
                            "ConfigDataProbePtr = %p\tConfigDataProbePtr[0] = %p\tRecordPointersTab = %p\t"
                            "NoOfRecordsFound = %p\tRecordPointersTab[*NoOfRecordsFound] = %p\n",
                            (const void *)position, position ? (const void *)*position : nullptr, (const void *)table,
                            (const void *)count,
                            table && count && *count < TOVA_OTP_TABLE_SIZE ? (const void *)table[*count] : nullptr);
        return 0;
    }
    if (*position > last + 1)
        return 0;
    const char *start = *position;
    const u32 count_before = *count;
    const s32 section_before = g_section_position;
    bool matched = Match(position, last, rule, table, count);
    if (matched && rule != kFile && *count < TOVA_OTP_TABLE_SIZE && table[*count]) {
        matched = ConvertOtpConfigStringToValue(start, *position - 1, rule, table[*count], &g_section_position) ==
                  TOVA_OTP_SUCCESS;
    }
    if (matched) {
        if (rule == kSectionStart)
            g_section_position = 1;
        else if (rule == kSectionEnd)
            g_section_position = 0;
        if (IsRecordRule(rule)) {
            (*count)++;
            if (*count >= TOVA_OTP_TABLE_SIZE)
                ZelMaskedDebugPrint(kDebugMask, "Too many records defined in autoload configuration buffer !\n");
            else
                NewRecordSlot(table, *count);
        }
        return 1;
    }
    if (*position > g_furthest_failure)
        g_furthest_failure = *position - 1;
    // A failed line gives back the records it had taken.
    if (rule == kLine && *count != count_before) {
        *count = count_before;
        if (table[count_before])
            memset(table[count_before], 0, sizeof(OTP_RECORD));
    }
    g_section_position = rule == kFile ? 0 : section_before;
    *position = start;
    return 0;
}

u32 ReportOtpParsingError(const char *text_start, const char *text_last, const char *error_position)
{
    if (!text_start || !text_last || !error_position || error_position < text_start || error_position > text_last)
        return TOVA_OTP_INVALID_PARAMETER;
    const char *from = text_start;
    u32 feeds = 0;
    for (const char *p = error_position; p >= text_start; p--) {
        if (*p == '\n' && ++feeds == 4) {
            from = p + 1;
            break;
        }
    }
    const char *to = text_last;
    feeds = 0;
    for (const char *p = error_position; p <= text_last; p++) {
        if (*p == '\n' && ++feeds == 4) {
            to = p;
            break;
        }
    }
    const size_t before = (size_t)(error_position - from);
    const size_t after = (size_t)(to - error_position);
    char *excerpt = (char *)malloc(before + after + 1 + 64);
    if (!excerpt)
        return TOVA_OTP_INVALID_PARAMETER;
    memcpy(excerpt, from, before);
    const int marked = snprintf(excerpt + before, 64, "\n>>>>\n< %c >\n<<<<\n", *error_position);
    memcpy(excerpt + before + marked, error_position + 1, after);
    excerpt[before + marked + after] = '\0';
    TovaSilentAwarePrintf("\nParsing error at:\n%s\n", excerpt);
    free(excerpt);
    return TOVA_OTP_SUCCESS;
}

u32 ParseOtpConfigText(const char *first, const char *last, OTP_RECORD **table, u32 *count)
{
    if (!first || !table || !count)
        return TOVA_OTP_INVALID_PARAMETER;
    if (last < first) {
        *count = 0;
        return TOVA_OTP_SYNTAX_ERROR; // an empty file
    }
    const char *position = first;
    if (ParseOtpConfigExpression(&position, last, kFile, table, count) == 1)
        return TOVA_OTP_SUCCESS;
    ReportOtpParsingError(first, last, g_furthest_failure);
    return TOVA_OTP_SYNTAX_ERROR;
}

u32 ParseOtpConfigFile(const char *path, OTP_RECORD **table, u32 *count)
{
    if (!path || !table || !count)
        return TOVA_OTP_INVALID_PARAMETER;
    // A regular file only, and never through a link.
    const int descriptor = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat status;
    if (descriptor < 0)
        return TOVA_OTP_INVALID_PARAMETER;
    FILE *file = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) ? fdopen(descriptor, "rb") : nullptr;
    if (!file) {
        close(descriptor);
        return TOVA_OTP_INVALID_PARAMETER;
    }
    u32 result = TOVA_OTP_INVALID_PARAMETER;
    char *buffer = nullptr;
    long size = -1;
    if (fseek(file, 0, SEEK_END) == 0)
        size = ftell(file);
    if (size >= 0 && size <= (long)TOVA_OTP_FILE_LIMIT && fseek(file, 0, SEEK_SET) == 0) {
        buffer = (char *)malloc(size > 0 ? (size_t)size : 1);
        if (buffer && fread(buffer, 1, (size_t)size, file) == (size_t)size) {
            result = ParseOtpConfigText(buffer, buffer + size - 1, table, count);
        } else if (buffer) {
            ZelDebugPrint("Cannot read the file: %s\n", path);
            OrvuShowError("Cannot read the file: %s\n", path);
        }
    }
    free(buffer);
    fclose(file);
    return result;
}

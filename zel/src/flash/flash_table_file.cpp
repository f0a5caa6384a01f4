// The table file of extra flash chips ("fparts.txt" in the current
// directory): loading it into the external chip table and releasing it.
// A line holds 13 comma-separated fields: the ID in hexadecimal, size, sector
// size and block size in decimal, the name (up to 49 characters, up to the
// next comma), the write strategy in decimal, the five opcodes and the prefix
// opcodes in hexadecimal and the unprotect flag in decimal; lines starting
// with ";" are comments. The text is only ever data: it names no file and no
// program, and a line that does not read as those fields stops the load.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "zel_debug.h"
#include "zel_flash.h"

namespace {

constexpr u32 kErrorMask = ZEL_DEBUG_FLASH | ZEL_DEBUG_FAILURES;
constexpr u32 kNameCharacters = ZEL_FLASH_TABLE_NAME_SIZE - 1;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

u32 DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return (u32)(c - '0');
    if (c >= 'a' && c <= 'f')
        return (u32)(c - 'a' + 10);
    return (u32)(c - 'A' + 10);
}

// One line's fields as the scan reads them, field by field.
class LineScanner {
public:
    enum class Result { Ok, Mismatch, OutOfRange };

    explicit LineScanner(const std::string &line) : text_(line.c_str()) {}

    // A number: blanks skipped, an optional "+", an optional "0x" for
    // hexadecimal, at least one digit. A minus sign or a value beyond 32 bits
    // does not read as a field of the table.
    Result Number(bool hexadecimal, u32 *value)
    {
        SkipBlanks();
        if (*text_ == '+')
            text_++;
        else if (*text_ == '-')
            return Result::OutOfRange;
        if (hexadecimal && text_[0] == '0' && (text_[1] == 'x' || text_[1] == 'X') && IsHexDigit(text_[2]))
            text_ += 2;
        const u32 base = hexadecimal ? 16 : 10;
        u64 number = 0;
        const char *start = text_;
        while (hexadecimal ? IsHexDigit(*text_) : (*text_ >= '0' && *text_ <= '9')) {
            number = number * base + DigitValue(*text_);
            if (number > 0xFFFFFFFFull)
                return Result::OutOfRange;
            text_++;
        }
        if (text_ == start)
            return Result::Mismatch;
        *value = (u32)number;
        return Result::Ok;
    }

    // The name: blanks before it skipped, then 1 to 49 characters up to the
    // next comma; blanks after it stay part of it.
    Result Name(char *name)
    {
        SkipBlanks();
        u32 length = 0;
        while (text_[length] != '\0' && text_[length] != ',' && length < kNameCharacters)
            length++;
        if (length == 0)
            return Result::Mismatch;
        memcpy(name, text_, length);
        name[length] = '\0';
        text_ += length;
        return Result::Ok;
    }

    // The separator: a comma right after the field, then any blanks.
    bool Separator()
    {
        if (*text_ != ',')
            return false;
        text_++;
        SkipBlanks();
        return true;
    }

private:
    void SkipBlanks()
    {
        while (*text_ != '\0' && IsBlank(*text_))
            text_++;
    }

    const char *text_;
};

struct ScannedLine {
    u32 fields[ZEL_FLASH_TABLE_FIELDS] = {};
    char name[ZEL_FLASH_TABLE_NAME_SIZE] = {};
};

constexpr u32 kNameField = 4;
constexpr u32 kStrategyField = 5;
constexpr u32 kUnprotectField = 12;
// Which fields are hexadecimal (the ID, the opcodes and the prefixes).
constexpr bool kHexadecimal[ZEL_FLASH_TABLE_FIELDS] = {true,  false, false, false, false, false, true,
                                                       true,  true,  true,  true,  true,  false};

// Scans the 13 fields; the number of fields read, and whether the one that
// stopped the scan held a value out of range.
u32 ScanLine(const std::string &line, ScannedLine *out, bool *out_of_range)
{
    LineScanner scanner(line);
    *out_of_range = false;
    for (u32 field = 0; field < ZEL_FLASH_TABLE_FIELDS; field++) {
        if (field > 0 && !scanner.Separator())
            return field;
        const LineScanner::Result result = field == kNameField ? scanner.Name(out->name)
                                                               : scanner.Number(kHexadecimal[field], &out->fields[field]);
        if (result == LineScanner::Result::OutOfRange)
            *out_of_range = true;
        if (result != LineScanner::Result::Ok)
            return field;
    }
    return ZEL_FLASH_TABLE_FIELDS;
}

void StoreRow(const ScannedLine &line, FLASH_CHIP_INFORMATION_EXTERNAL *row)
{
    *row = FLASH_CHIP_INFORMATION_EXTERNAL{};
    row->FlashId = (u16)line.fields[0];
    row->FlashSize = line.fields[1];
    row->SectorSize = line.fields[2];
    row->BlockSize = line.fields[3];
    memcpy(row->Name, line.name, sizeof(row->Name));
    row->Name[sizeof(row->Name) - 1] = '\0';
    row->WriteStrategy = line.fields[5];
    row->ChipEraseCommand = (u8)line.fields[6];
    row->SectorEraseCommand = (u8)line.fields[7];
    row->BlockEraseCommand = (u8)line.fields[8];
    row->ReadCommand = (u8)line.fields[9];
    row->ProgramCommand = (u8)line.fields[10];
    row->PrefixOpcodes = (u16)line.fields[11];
    row->UnprotectRequired = (u8)line.fields[12];
}

// The next line without its end; false at the end of the file.
bool NextLine(FILE *file, std::string *line)
{
    line->clear();
    int c = fgetc(file);
    if (c == EOF)
        return false;
    while (c != EOF && c != '\n') {
        line->push_back((char)c);
        c = fgetc(file);
    }
    return true;
}

} // namespace

STATUS_CODE _ZelReadFlashTableFromFile(FLASH_CHIP_INFORMATION_EXTERNAL *rows, u32 *count)
{
    if (!count)
        return ZEL_INVALID_PARAMETER;
    FILE *file = ZelOpenFile(ZEL_FLASH_TABLE_FILE_NAME, "r");
    if (!file) {
        ZelMaskedDebugPrint(kErrorMask, "The file can not be open\n");
        *count = 0;
        return ZEL_FLASH_TABLE_FILE_MISSING;
    }
    STATUS_CODE status = ZEL_SUCCESS;
    u32 line_number = 0;
    u32 accepted = 0;
    std::string line;
    while (NextLine(file, &line)) {
        line_number++;
        size_t first = 0;
        while (first < line.size() && (line[first] == ' ' || line[first] == '\t'))
            first++;
        if (first == line.size() || line[first] == ';' || line[first] == '\r')
            continue;
        ScannedLine scanned;
        bool out_of_range = false;
        const u32 fields = ScanLine(line.substr(first), &scanned, &out_of_range);
        if (out_of_range) {
            ZelMaskedDebugPrint(kErrorMask,
                                "Error: In line %d of the txt file parameter %d is negative or does not fit in 32 "
                                "bits.\n",
                                (int)line_number, (int)fields + 1);
            status = ZEL_FLASH_TABLE_FILE_BAD;
            break;
        }
        if (fields < ZEL_FLASH_TABLE_FIELDS) {
            ZelMaskedDebugPrint(kErrorMask,
                                "Error: In line %d of the txt file has been incorrectly read.\nThere are %d "
                                "parameters have been read and should be read %d\n",
                                (int)line_number, (int)fields, (int)ZEL_FLASH_TABLE_FIELDS);
            status = ZEL_FLASH_TABLE_FILE_BAD;
            break;
        }
        if (scanned.fields[kStrategyField] > ZEL_FLASH_STRATEGY_PROTECTED) {
            ZelMaskedDebugPrint(kErrorMask,
                                "Error: In line %d in the file the External Flash Table: Strategy.\n%X Aborting "
                                "table load\n",
                                (int)line_number, scanned.fields[kStrategyField]);
            status = ZEL_INVALID_PARAMETER;
            break;
        }
        if (scanned.fields[kUnprotectField] >= 2) {
            ZelMaskedDebugPrint(kErrorMask,
                                "Error: In line %d in txt file the External Flash Table:Unprotect is out of "
                                "bounds.\n%X Aborting table load\n",
                                (int)line_number, scanned.fields[kUnprotectField]);
            status = ZEL_INVALID_PARAMETER;
            break;
        }
        if (rows) {
            if (accepted >= *count) {
                ZelMaskedDebugPrint(kErrorMask,
                                    "Error: In line %d in txt file the External Flash Table:The second function "
                                    "call has a larger number of good lines\n",
                                    (int)line_number);
                status = ZEL_FLASH_TABLE_FILE_BAD;
                break;
            }
            StoreRow(scanned, &rows[accepted]);
        }
        accepted++;
    }
    ZelCloseFile(file);
    *count = accepted;
    return status;
}

// A table loaded before is released first, so the row count never describes
// rows of another table.
STATUS_CODE ZelEnableExternalFlashTable(void)
{
    ZelMaskedDebugPrint(ZEL_DEBUG_SDK_TRACE, "Entering ZelEnableExternalFlashTable\n");
    ZelReleaseExternalFlashTable();
    STATUS_CODE status = _ZelReadFlashTableFromFile(nullptr, &Global_FlashChipTableExternalSize);
    if (status == ZEL_SUCCESS) {
        const u32 rows = Global_FlashChipTableExternalSize;
        ZelMaskedDebugPrint(ZEL_DEBUG_FLASH, "External Tables size is %d\n", (int)rows);
        if (rows != 0) {
            void *table = nullptr;
            if (rows <= 0xFFFFFFFFu / sizeof(FLASH_CHIP_INFORMATION_EXTERNAL))
                table = ZelAllocateMemory((u32)(rows * sizeof(FLASH_CHIP_INFORMATION_EXTERNAL)));
            if (!table) {
                // No rows are loaded: the count describes none.
                Global_FlashChipTableExternalSize = 0;
                status = ZEL_NOT_ENOUGH_SPACE;
            } else {
                Global_FlashChipTableExternal = static_cast<FLASH_CHIP_INFORMATION_EXTERNAL *>(table);
                status = _ZelReadFlashTableFromFile(Global_FlashChipTableExternal, &Global_FlashChipTableExternalSize);
            }
        }
    }
    ZelMaskedDebugPrint(ZEL_DEBUG_SDK_TRACE, "Exiting ZelEnableExternalFlashTable\n");
    return status;
}

void ZelReleaseExternalFlashTable(void)
{
    Global_FlashChipTableExternalSize = 0;
    if (Global_FlashChipTableExternal)
        ZelFreeMemory(Global_FlashChipTableExternal);
    Global_FlashChipTableExternal = nullptr;
}

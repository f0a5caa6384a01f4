// The table-driven command-line parser: tokens, the table check, option
// values by kind, ranges, duplicates and conflicts, the last failure; and the
// character and number tests that go with it.
#include <string.h>

#include "orvu_cmdparse.h"
#include "orvu_os.h"
#include "zel_os.h"

char Global_Tokens[ORVU_PARSE_MAX_TOKENS][ORVU_PARSE_TOKEN_SIZE];
STATUS_CODE Global_LastError;
s32 Global_LastErrorTableIndex = -1;
s32 Global_LastErrorDuplicateIndex = -1;
const char *Global_LastErrorToken;

namespace {

// Result of one step of the parse: the status, the row at fault, the other
// row of a duplicate or conflict, and the token where it stopped.
struct Failure {
    STATUS_CODE status = ORVU_SUCCESS;
    s32 row = -1;
    s32 other = -1;
    s32 token = -1;
};

bool IsSeparatorName(char c)
{
    return c == '=' || c == '-' || c == ',' || c == '/';
}

bool ValidName(const char *name)
{
    if (!name || !name[0])
        return false;
    for (const char *p = name; *p; p++) {
        if (IsSeparatorName(*p))
            return false;
    }
    return true;
}

// A "-" or "/" followed by something other than "-" or "/".
bool IsOptionToken(const char *token)
{
    return (token[0] == '-' || token[0] == '/') && token[1] && token[1] != '-' && token[1] != '/';
}

bool IsEmptySlot(u32 index)
{
    return index >= ORVU_PARSE_MAX_TOKENS || Global_Tokens[index][0] == '\0';
}

bool IsValueBound(s32 kind)
{
    return kind == ORVU_PARSE_UNSIGNED || kind == ORVU_PARSE_HEX || kind == ORVU_PARSE_LIST_DECIMAL ||
           kind == ORVU_PARSE_LIST_HEX;
}

// The most is not below the least; a 0 most means no largest value.
bool BoundsFit(const ParseOption &row)
{
    if (row.Value == 0 && IsValueBound((s32)row.Kind))
        return true;
    return row.Value >= row.Minimum;
}

STATUS_CODE Tokenize(u32 count, const char *const *arguments, u32 *token_count)
{
    memset(Global_Tokens, 0, sizeof(Global_Tokens));
    u32 tokens = 0;
    if (count > 0 && arguments[0]) {
        ZelStringCopySafe(Global_Tokens[0], ORVU_PARSE_TOKEN_SIZE, arguments[0], ORVU_PARSE_TOKEN_SIZE - 1);
        tokens = 1;
    } else {
        tokens = 1;
    }
    enum { kNothing, kToken, kSeparator } last = kNothing;
    char token[ORVU_PARSE_TOKEN_SIZE];
    u32 length = 0;
    auto finish = [&]() -> STATUS_CODE {
        if (length == 0)
            return ORVU_SUCCESS;
        // The last slot stays empty: it ends the values of the last option.
        if (tokens >= ORVU_PARSE_MAX_TOKENS - 1)
            return ORVU_PARSE_INVALID_OPTION;
        token[length] = '\0';
        memcpy(Global_Tokens[tokens++], token, length + 1);
        length = 0;
        last = kToken;
        return ORVU_SUCCESS;
    };
    for (u32 a = 1; a < count; a++) {
        const char *argument = arguments[a];
        if (!argument || !argument[0])
            continue;
        bool quoted = false;
        for (const char *p = argument; *p; p++) {
            const char c = *p;
            if (c == '"')
                quoted = !quoted;
            if (!quoted && (c == ',' || c == '=')) {
                if (finish() != ORVU_SUCCESS)
                    return ORVU_PARSE_INVALID_OPTION;
                if (c == '=' && (last != kToken || !IsOptionToken(Global_Tokens[tokens - 1])))
                    return ORVU_PARSE_INVALID_OPTION;
                last = kSeparator;
                continue;
            }
            if (length + 1 >= ORVU_PARSE_TOKEN_SIZE)
                return ORVU_PARSE_INVALID_OPTION;
            token[length++] = c;
        }
        if (finish() != ORVU_SUCCESS)
            return ORVU_PARSE_INVALID_OPTION;
    }
    *token_count = tokens;
    return ORVU_SUCCESS;
}

bool IsDecimalDigits(const char *text)
{
    return _OrvuIsUintString(text);
}

// Decimal digits as a 64-bit value; a value too large for it is the largest.
u64 DecimalValue(const char *text)
{
    u64 value = 0;
    for (const char *p = text; *p; p++) {
        const u64 digit = (u64)(*p - '0');
        if (value > (~0ull - digit) / 10)
            return ~0ull;
        value = value * 10 + digit;
    }
    return value;
}

bool InRange(u64 value, const ParseOption &row)
{
    return value >= row.Minimum && (row.Value == 0 || value <= row.Value);
}

Failure _OrvuCheckTableForErrors(const ParseOption *table)
{
    Failure failure;
    for (s32 i = 0; table[i].Kind != ORVU_PARSE_END; i++) {
        const ParseOption &row = table[i];
        bool good = ValidName(row.Name) && row.Present == 0 && BoundsFit(row) && row.Kind <= ORVU_PARSE_KEYWORD_LIST;
        if (good && (row.Kind == ORVU_PARSE_VALUE_LIST || row.Kind == ORVU_PARSE_KEYWORD_LIST)) {
            good = row.SubTable != nullptr;
            for (const ParseOption *sub = row.SubTable; good && sub->Kind != ORVU_PARSE_END; sub++) {
                good = sub->Present == 0 && BoundsFit(*sub);
                if (row.Kind == ORVU_PARSE_VALUE_LIST)
                    good = good && sub->Kind >= ORVU_PARSE_LIST_DECIMAL && sub->Kind <= ORVU_PARSE_LIST_TEXT;
                else
                    good = good && sub->Kind == ORVU_PARSE_FLAG && sub->Name && sub->Name[0] &&
                           sub->Name[0] != '-' && sub->Name[0] != '/';
            }
        }
        if (!good) {
            failure.status = ORVU_PARSE_LIST_MALFORMED;
            failure.row = i;
            return failure;
        }
    }
    return failure;
}

// Whether the token names a row of the table.
bool NamesRow(const char *token, const ParseOption *table)
{
    return IsOptionToken(token) && table[OrvuGetParamIndex(token, table)].Kind != ORVU_PARSE_END;
}

// The end of an option's values: an empty slot or an option name.
bool EndsValues(u32 index)
{
    return IsEmptySlot(index) || IsOptionToken(Global_Tokens[index]);
}

// The entry count of a list against its fewest and most; stored when good.
STATUS_CODE FinishList(ParseOption &row, u64 entries)
{
    if (entries < row.Minimum)
        return ORVU_PARSE_NO_PARAMETERS;
    if (entries > row.Value)
        return ORVU_OUT_OF_RANGE;
    row.Value = entries;
    return ORVU_SUCCESS;
}

// Reads the values of a row from token *next on; the status of the values.
STATUS_CODE ReadValues(ParseOption &row, const ParseOption *table, u32 *next)
{
    u32 t = *next;
    switch (row.Kind) {
    case ORVU_PARSE_FLAG:
        break;
    case ORVU_PARSE_UNSIGNED:
    case ORVU_PARSE_HEX: {
        if (EndsValues(t))
            return ORVU_PARSE_NO_PARAMETERS;
        char value_text[18] = {};
        ZelStringCopySafe(value_text, sizeof(value_text), Global_Tokens[t], 17);
        u64 value;
        if (row.Kind == ORVU_PARSE_UNSIGNED && IsDecimalDigits(value_text))
            value = DecimalValue(value_text);
        else if (OrvuIsHexString(Global_Tokens[t]))
            value = _OrvuAsciiToHex(value_text);
        else
            return ORVU_PARSE_INVALID_OPTION;
        if (!InRange(value, row))
            return ORVU_OUT_OF_RANGE;
        row.Value = value;
        t++;
        break;
    }
    case ORVU_PARSE_TEXT:
    case ORVU_PARSE_OPTIONAL_TEXT:
        if (IsEmptySlot(t) || NamesRow(Global_Tokens[t], table)) {
            if (row.Kind == ORVU_PARSE_TEXT)
                return ORVU_PARSE_NO_PARAMETERS;
            row.Value = 0;
            break;
        }
        row.Value = (u64)(uintptr_t)Global_Tokens[t];
        t++;
        break;
    case ORVU_PARSE_VALUE_LIST: {
        u64 entries = 0;
        ParseOption *sub = row.SubTable;
        for (; !EndsValues(t); t++, entries++) {
            if (sub->Kind == ORVU_PARSE_END) {
                *next = t;
                return ORVU_PARSE_INVALID_OPTION;
            }
            const char *token = Global_Tokens[t];
            u64 value = 0;
            if (sub->Kind == ORVU_PARSE_LIST_DECIMAL) {
                if (!IsDecimalDigits(token)) {
                    *next = t;
                    return ORVU_PARSE_INVALID_OPTION;
                }
                value = DecimalValue(token);
            } else if (sub->Kind == ORVU_PARSE_LIST_HEX) {
                if (!OrvuIsHexString(token)) {
                    *next = t;
                    return ORVU_PARSE_INVALID_OPTION;
                }
                value = _OrvuAsciiToHex(token);
            } else {
                value = (u64)(uintptr_t)token;
            }
            if (sub->Kind != ORVU_PARSE_LIST_TEXT && !InRange(value, *sub)) {
                *next = t;
                return ORVU_OUT_OF_RANGE;
            }
            sub->Present = 1;
            sub->Value = value;
            sub++;
        }
        *next = t;
        return FinishList(row, entries);
    }
    case ORVU_PARSE_KEYWORD_LIST: {
        u64 entries = 0;
        for (; !EndsValues(t); t++, entries++) {
            ParseOption *sub = row.SubTable;
            while (sub->Kind != ORVU_PARSE_END && OrvuInsensitiveStrCmp(sub->Name, Global_Tokens[t]) != 0)
                sub++;
            if (sub->Kind == ORVU_PARSE_END) {
                *next = t;
                return ORVU_PARSE_INVALID_OPTION;
            }
            if (sub->Present) {
                *next = t;
                return ORVU_PARSE_DUPLICATE;
            }
            sub->Present = 1;
        }
        *next = t;
        return FinishList(row, entries);
    }
    default:
        return ORVU_PARSE_INVALID_OPTION;
    }
    *next = t;
    // Nothing may follow a single value.
    if (!EndsValues(t))
        return ORVU_PARSE_INVALID_OPTION;
    return ORVU_SUCCESS;
}

Failure _OrvuParseCommandLine(ParseOption *table, u32 token_count)
{
    Failure failure;
    u32 t = 1;
    while (t < token_count && !IsEmptySlot(t)) {
        const char *token = Global_Tokens[t];
        const u32 index = IsOptionToken(token) ? OrvuGetParamIndex(token, table) : 0;
        if (!IsOptionToken(token) || table[index].Kind == ORVU_PARSE_END) {
            failure.status = ORVU_PARSE_INVALID_OPTION;
            failure.token = (s32)t;
            return failure;
        }
        ParseOption &row = table[index];
        failure.row = (s32)index;
        failure.token = (s32)t;
        if (row.Present == 1) {
            failure.status = ORVU_PARSE_DUPLICATE;
            failure.other = (s32)index;
            return failure;
        }
        for (s32 j = 0; table[j].Kind != ORVU_PARSE_END; j++) {
            if (table[j].Present == 1 && (table[j].Conflicts & row.Conflicts)) {
                failure.status = ORVU_PARSE_CONFLICT;
                failure.other = j;
                row.Present = (s32)failure.status;
                return failure;
            }
        }
        u32 next = t + 1;
        const STATUS_CODE status = ReadValues(row, table, &next);
        if (status != ORVU_SUCCESS) {
            failure.status = status;
            failure.token = (s32)next;
            row.Present = (s32)status;
            return failure;
        }
        row.Present = 1;
        t = next;
    }
    return Failure();
}

} // namespace

u32 OrvuGetParamIndex(const char *text, const ParseOption *table)
{
    u32 index = 0;
    if (!table)
        return 0;
    const char *name = text;
    if (name && strlen(name) > 1 && (name[0] == '-' || name[0] == '/'))
        name++;
    for (; table[index].Kind != ORVU_PARSE_END; index++) {
        if (name && table[index].Name && OrvuInsensitiveStrCmp(table[index].Name, name) == 0)
            break;
    }
    return index;
}

u8 OrvuIsParameterPresent(const char *text, const ParseOption *table, u32 *index)
{
    if (!text || !table)
        return 0;
    const u32 found = OrvuGetParamIndex(text, table);
    if (index)
        *index = found;
    return table[found].Kind != ORVU_PARSE_END && table[found].Present == 1;
}

STATUS_CODE OrvuParseCommandLine(u32 count, const char *const *arguments, ParseOption *table)
{
    Global_LastError = ORVU_SUCCESS;
    Global_LastErrorTableIndex = -1;
    Global_LastErrorDuplicateIndex = -1;
    Global_LastErrorToken = nullptr;
    if (!table || (count > 0 && !arguments))
        return ORVU_INVALID_PARAMETER;
    // The arguments are split first, then the table is checked and the
    // tokens parsed against it.
    u32 token_count = 0;
    Failure failure;
    failure.status = Tokenize(count, arguments, &token_count);
    if (failure.status == ORVU_SUCCESS)
        failure = _OrvuCheckTableForErrors(table);
    if (failure.status == ORVU_SUCCESS) {
        failure = _OrvuParseCommandLine(table, token_count);
        if (failure.status != ORVU_SUCCESS && failure.token >= 0) {
            s32 token = failure.token;
            if (IsEmptySlot((u32)token) && token > 0)
                token--;
            Global_LastErrorToken = Global_Tokens[token];
        }
    }
    // The record keeps the failure that happened, for OrvuGetLastParseError.
    Global_LastError = failure.status;
    Global_LastErrorTableIndex = failure.row;
    Global_LastErrorDuplicateIndex = failure.other;
    return failure.status;
}

STATUS_CODE OrvuGetLastParseError(s32 *table_index, s32 *duplicate_index, const char **token)
{
    if (table_index && duplicate_index && token) {
        *table_index = Global_LastErrorTableIndex;
        *duplicate_index = Global_LastErrorDuplicateIndex;
        *token = Global_LastErrorToken;
    }
    return Global_LastError;
}

u8 _OrvuIsDecimalNumber(char c)
{
    return c >= '0' && c <= '9';
}

u8 _OrvuIsHexNumber(char c)
{
    return _OrvuIsDecimalNumber(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

u8 _OrvuIsPrintableChar(char c)
{
    return (u8)c >= 32 && (u8)c <= 126;
}

u8 OrvuIsHexString(const char *text)
{
    if (!text || !text[0])
        return 0;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text += 2;
    for (; *text; text++) {
        if (!_OrvuIsHexNumber(*text))
            return 0;
    }
    return 1;
}

u64 _OrvuAsciiToHexLen(const char *text, u32 length)
{
    if (!text)
        return 0;
    u32 i = 0;
    if (length >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        i = 2;
    u64 value = 0;
    for (; i < length && text[i]; i++) {
        const char c = text[i];
        u32 digit;
        if (c >= '0' && c <= '9')
            digit = (u32)(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = (u32)(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = (u32)(c - 'A' + 10);
        else
            break;
        value = value * 16 + digit;
    }
    return value;
}

u64 _OrvuAsciiToHex(const char *text)
{
    return _OrvuAsciiToHexLen(text, 16);
}

u8 _OrvuIsIntString(const char *text)
{
    if (!text || !text[0])
        return 0;
    if (text[0] == '-') {
        if (!text[1])
            return 0;
        text++;
    }
    return _OrvuIsUintString(text);
}

u8 _OrvuIsUintString(const char *text)
{
    if (!text || !text[0])
        return 0;
    for (; *text; text++) {
        if (!_OrvuIsDecimalNumber(*text))
            return 0;
    }
    return 1;
}

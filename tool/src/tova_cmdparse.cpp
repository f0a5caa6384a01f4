// The tool's command-line parser over the table of command-line words.
#include "tova_cmdparse.h"

#include <string.h>

#include "murlio.h"
#include "orvu.h"
#include "tova_print.h"

CMDPARSE_WORD GlobalParameters[CMDPARSE_MAX_WORDS];

namespace {

u16 g_word_count;
u16 g_bad_scan_position = 1;
u16 g_file_scan_position;
// The first word that did not fit the table: always a bad parameter.
bool g_overflow;
char g_overflow_word[CMDPARSE_WORD_SIZE];

bool IsDelimiter(char c)
{
    return c == '/' || c == '-';
}

bool ValidIndex(s32 index)
{
    return index >= 0 && index < g_word_count;
}

// An option's name: without one leading '/' or '-', upper-cased, up to '='.
void NameOf(const char *word, char *name)
{
    if (IsDelimiter(*word))
        word++;
    u32 i = 0;
    for (; word[i] && word[i] != '=' && i + 1 < CMDPARSE_WORD_SIZE; i++)
        name[i] = OrvuCharToUpper(word[i]);
    name[i] = 0;
}

// The text after the first '=' of a word, or null.
const char *ValueOf(const char *word)
{
    const char *equals = strchr(word, '=');
    return equals ? equals + 1 : nullptr;
}

void CopyWord(char *destination, const char *source)
{
    strncpy(destination, source, CMDPARSE_WORD_SIZE - 1);
    destination[CMDPARSE_WORD_SIZE - 1] = 0;
}

// The value of a number word: the first `count` characters of the text, all
// digits of the base (10 or 16), as long as the value fits 32 bits. A value
// past that is refused, never wrapped. Every number reader of the parser
// goes through it.
bool ReadNumberWord(const char *text, size_t count, u32 base, u32 *value)
{
    u64 result = 0;
    for (size_t i = 0; i < count; i++) {
        const char c = text[i];
        u32 digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<u32>(c - '0');
        else if (base == 16 && MurlIsHexDigit(c))
            digit = static_cast<u32>(MurlCharToUpper(c) - 'A' + 10);
        else
            return false;
        result = result * base + digit;
        if (result > 0xFFFFFFFFull)
            return false;
    }
    *value = static_cast<u32>(result);
    return true;
}

// A hexadecimal word after an optional 0x.
bool ReadHexWord(const char *text, u32 *value)
{
    if (!MurlIsHexString(text))
        return false;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text += 2;
    return ReadNumberWord(text, strlen(text), 16, value);
}

// The value of an option read with a digit test and a base.
s16 GetValueNumber(const char *name, u32 *value, bool hexadecimal)
{
    const s16 index = CmdParseFindParameter(name);
    if (index < 0)
        return CMDPARSE_NOT_FOUND;
    const char *text = ValueOf(GlobalParameters[index].Word);
    if (!text)
        return CMDPARSE_NOT_FOUND;
    if (!*text)
        return index;
    if (hexadecimal)
        return ReadHexWord(text, value) ? index : CMDPARSE_NOT_FOUND;
    if (!MurlIsUintString(text))
        return CMDPARSE_NOT_FOUND;
    return ReadNumberWord(text, strlen(text), 10, value) ? index : CMDPARSE_NOT_FOUND;
}

} // namespace

void CmdParseInitialize(int count, const char *const *words)
{
    memset(GlobalParameters, 0, sizeof(GlobalParameters));
    g_bad_scan_position = 1;
    g_file_scan_position = 0;
    g_overflow = false;
    g_overflow_word[0] = 0;
    if (count < 0)
        count = 0;
    g_word_count = static_cast<u16>(count < static_cast<int>(CMDPARSE_MAX_WORDS) ? count : CMDPARSE_MAX_WORDS);
    for (u16 i = 0; i < g_word_count; i++)
        CopyWord(GlobalParameters[i].Word, words[i] ? words[i] : "");
    if (count > static_cast<int>(CMDPARSE_MAX_WORDS)) {
        g_overflow = true;
        CopyWord(g_overflow_word, words[CMDPARSE_MAX_WORDS] ? words[CMDPARSE_MAX_WORDS] : "");
    }
}

s16 CmdParseFindParameter(const char *name)
{
    char wanted[CMDPARSE_WORD_SIZE];
    char candidate[CMDPARSE_WORD_SIZE];
    NameOf(name, wanted);
    for (u16 i = 0; i < g_word_count; i++) {
        if (!IsDelimiter(GlobalParameters[i].Word[0]))
            continue;
        NameOf(GlobalParameters[i].Word, candidate);
        if (strcmp(candidate, wanted) == 0) {
            GlobalParameters[i].Used = 1;
            return static_cast<s16>(i);
        }
    }
    return CMDPARSE_NOT_FOUND;
}

u8 CmdParseCompareParameters(const char *first, const char *second)
{
    char a[CMDPARSE_WORD_SIZE];
    char b[CMDPARSE_WORD_SIZE];
    NameOf(first, a);
    NameOf(second, b);
    return strcmp(a, b) == 0 ? 1 : 0;
}

s16 CmdParseGetValueString(const char *name, char *value)
{
    const s16 index = CmdParseFindParameter(name);
    if (index < 0)
        return CMDPARSE_NOT_FOUND;
    const char *text = ValueOf(GlobalParameters[index].Word);
    if (!text)
        return CMDPARSE_NOT_FOUND;
    CopyWord(value, text);
    return index;
}

s16 CmdParseGetValueInt(const char *name, u32 *value)
{
    return GetValueNumber(name, value, false);
}

s16 CmdParseGetValueHex(const char *name, u32 *value)
{
    return GetValueNumber(name, value, true);
}

s16 CmdParseGetIntValueByIndex(s32 index, u32 *value)
{
    if (!ValidIndex(index))
        return CMDPARSE_NOT_FOUND;
    const char *word = GlobalParameters[index].Word;
    if (!*word)
        return CMDPARSE_NOT_FOUND;
    size_t digits = 0;
    for (const char *p = word; *p; p++) {
        if (!MurlIsHexDigit(*p))
            return CMDPARSE_NOT_FOUND;
    }
    // The leading decimal digits are the value ("1a" is 1, "ab" 0).
    while (MurlIsDigit(word[digits]))
        digits++;
    if (!ReadNumberWord(word, digits, 10, value))
        return CMDPARSE_NOT_FOUND;
    GlobalParameters[index].Used = 1;
    return static_cast<s16>(index);
}

s16 CmdParseGetHexValueByIndex(s32 index, u32 *value)
{
    if (!ValidIndex(index))
        return CMDPARSE_NOT_FOUND;
    if (!ReadHexWord(GlobalParameters[index].Word, value))
        return CMDPARSE_NOT_FOUND;
    GlobalParameters[index].Used = 1;
    return static_cast<s16>(index);
}

s16 _CmdParseGetParameterByNumber(s32 index, char *destination, u32 size)
{
    if (!ValidIndex(index) || !destination || size == 0)
        return CMDPARSE_NOT_FOUND;
    strncpy(destination, GlobalParameters[index].Word, size - 1);
    destination[size - 1] = 0;
    GlobalParameters[index].Used = 1;
    return static_cast<s16>(index);
}

s16 CmdParseGetNextParameter(const char *name, char *destination)
{
    const s16 index = CmdParseFindParameter(name);
    if (index < 0 || !ValidIndex(index + 1))
        return CMDPARSE_NOT_FOUND;
    return _CmdParseGetParameterByNumber(index + 1, destination, 8);
}

u8 CmdParseCheckForDelimiter(s32 index)
{
    return ValidIndex(index) && IsDelimiter(GlobalParameters[index].Word[0]) ? 1 : 0;
}

u16 CmdParseGetParameterCount(void)
{
    return g_word_count;
}

void CmdParseMarkParameterUsed(s32 index)
{
    if (ValidIndex(index))
        GlobalParameters[index].Used = 1;
}

const char *CmdParseGetWord(s32 index)
{
    return ValidIndex(index) ? GlobalParameters[index].Word : nullptr;
}

s16 CmdParseGetFileName(char *destination)
{
    for (u16 i = g_file_scan_position; i < g_word_count; i++) {
        if (IsDelimiter(GlobalParameters[i].Word[0]))
            continue;
        CopyWord(destination, GlobalParameters[i].Word);
        g_file_scan_position = i;
        return static_cast<s16>(i);
    }
    return CMDPARSE_NOT_FOUND;
}

s16 CmdParseCheckForBadParameters(char *destination)
{
    if (g_bad_scan_position != 0xFFFF) {
        for (u16 i = g_bad_scan_position; i < g_word_count; i++) {
            if (!GlobalParameters[i].Used) {
                g_bad_scan_position = i;
                CopyWord(destination, GlobalParameters[i].Word);
                return static_cast<s16>(i);
            }
        }
        g_bad_scan_position = 0xFFFF;
    }
    // Words past the table are never read by an option, so they are bad.
    if (g_overflow) {
        CopyWord(destination, g_overflow_word);
        return static_cast<s16>(CMDPARSE_MAX_WORDS);
    }
    return CMDPARSE_NOT_FOUND;
}

void TovaPrintInvalidParameterString(const char *name)
{
    TovaSilentAwarePrintf("Invalid command line usage for '/%s'\n", name);
}

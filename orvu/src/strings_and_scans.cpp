// Characters and strings, the wildcard matcher, directory scans with their
// filters and orders, and the working directory.
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "orvu_os.h"
#include "orvu_screen.h"
#include "zel_debug.h"
#include "zel_os.h"

char Global_CurrentWorkingDirectory[1026];

char OrvuCharToUpper(char c)
{
    return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c;
}

char OrvuCharToLower(char c)
{
    return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
}

void OrvuStrUpper(char *text)
{
    for (; text && *text; text++)
        *text = OrvuCharToUpper(*text);
}

void OrvuStrLower(char *text)
{
    for (; text && *text; text++)
        *text = OrvuCharToLower(*text);
}

void OrvuStrCharSwap(char *text, char from, char to)
{
    for (; text && *text; text++) {
        if (*text == from)
            *text = to;
    }
}

void OrvuFixPathSeparators(char *text)
{
    OrvuStrCharSwap(text, '\\', '/');
}

int OrvuInsensitiveStrCmp(const char *first, const char *second)
{
    for (;; first++, second++) {
        const signed char a = (signed char)OrvuCharToLower(*first);
        const signed char b = (signed char)OrvuCharToLower(*second);
        if (a != b)
            return a - b;
        if (a == 0)
            return 0;
    }
}

namespace {

// Outcome of one wildcard comparison. A comparison that ran out of memory
// was never made, so it matches neither the pattern nor its negation.
enum class Comparison { NoMatch, Match, NotMade };

Comparison Compare(const char *name, const char *pattern, u8 case_sensitive)
{
    const size_t name_length = strlen(name);
    const size_t pattern_length = strlen(pattern);
    const size_t longer = name_length > pattern_length ? name_length : pattern_length;
    for (size_t j = 0; j < longer; j++) {
        const char p = j < pattern_length ? pattern[j] : '\0';
        if (p == '?')
            continue;
        if (p == '*') {
            size_t stars = 0;
            for (size_t k = j; k < pattern_length; k++)
                stars += pattern[k] == '*';
            // "?" matches past the end of the name, so j may lie beyond it.
            const size_t name_rest = j < name_length ? name_length - j : 0;
            const long most = (long)name_rest + (long)stars - (long)(pattern_length - j);
            const size_t rest_length = pattern_length - j - 1;
            Comparison result = Comparison::NoMatch;
            for (long taken = 0; taken <= (most > 0 ? most : 0); taken++) {
                const size_t size = (size_t)taken + rest_length + 1;
                char *trial = (char *)ZelAllocateMemory((u32)size);
                if (!trial) {
                    ZelMaskedDebugPrint(ZEL_DEBUG_FAILURES, "Error: Out of memory!!");
                    return Comparison::NotMade;
                }
                memset(trial, '?', (size_t)taken);
                memcpy(trial + taken, pattern + j + 1, rest_length + 1);
                result = Compare(name + (name_length - name_rest), trial, case_sensitive);
                ZelFreeMemory(trial);
                if (result != Comparison::NoMatch)
                    break;
            }
            return result;
        }
        const char n = j < name_length ? name[j] : '\0';
        const signed char a = (signed char)(case_sensitive ? n : OrvuCharToLower(n));
        const signed char b = (signed char)(case_sensitive ? p : OrvuCharToLower(p));
        if (a != b)
            return Comparison::NoMatch;
    }
    return Comparison::Match;
}

} // namespace

u8 _OrvuStrMatch(const char *name, const char *pattern, u8 case_sensitive, u8 negate)
{
    const Comparison result = Compare(name, pattern, case_sensitive);
    if (result == Comparison::NotMade)
        return 0;
    return (result == Comparison::Match) != (negate != 0) ? 1 : 0;
}

namespace {

u8 Match(const char *name, const char *pattern, u8 case_sensitive)
{
    if (!name || !pattern)
        return 0;
    if (pattern[0] == '!')
        return _OrvuStrMatch(name, pattern + 1, case_sensitive, 1);
    return _OrvuStrMatch(name, pattern, case_sensitive, 0);
}

bool MatchesPatterns(const DirEntry *entry, void *context)
{
    const char *const *patterns = (const char *const *)context;
    if (!patterns || !patterns[0])
        return true;
    for (; *patterns; patterns++) {
        if (OrvuInsensitiveStrMatch(entry->Name, *patterns))
            return true;
    }
    return false;
}

bool IsDirectory(const DirEntry *entry)
{
    return entry->Kind == ORVU_ENTRY_DIRECTORY;
}

bool IsParent(const DirEntry *entry)
{
    return strcmp(entry->Name, "..") == 0;
}

bool IsCurrent(const DirEntry *entry)
{
    return strcmp(entry->Name, ".") == 0;
}

int ByKindThenName(const DirEntry *first, const DirEntry *second, bool directories_first)
{
    const bool a = IsDirectory(first);
    const bool b = IsDirectory(second);
    if (a != b)
        return (a == directories_first) ? -1 : 1;
    return OrvuInsensitiveStrCmp(first->Name, second->Name);
}

int ParentLast(const DirEntry *first, const DirEntry *second, bool directories_first)
{
    const bool a = IsParent(first);
    const bool b = IsParent(second);
    if (a != b)
        return a ? 1 : -1;
    return ByKindThenName(first, second, directories_first);
}

OrvuScanCompare g_compare; // the comparison of the sort in progress

int CompareForSort(const void *first, const void *second)
{
    return g_compare((const DirEntry *)first, (const DirEntry *)second);
}

} // namespace

u8 OrvuStrMatch(const char *name, const char *pattern)
{
    return Match(name, pattern, 1);
}

u8 OrvuInsensitiveStrMatch(const char *name, const char *pattern)
{
    return Match(name, pattern, 0);
}

u8 _OrvuScanDirFilterAll(const DirEntry *entry, void *patterns)
{
    return MatchesPatterns(entry, patterns);
}

u8 _OrvuScanDirFilterDirsOnly(const DirEntry *entry, void *patterns)
{
    return IsDirectory(entry) && MatchesPatterns(entry, patterns);
}

u8 _OrvuScanDirFilterFilesOnly(const DirEntry *entry, void *patterns)
{
    return !IsDirectory(entry) && MatchesPatterns(entry, patterns);
}

u8 _OrvuScanDirFilterFilesWithPrevDir(const DirEntry *entry, void *patterns)
{
    if (IsDirectory(entry))
        return IsParent(entry);
    return MatchesPatterns(entry, patterns);
}

u8 _OrvuScanDirFilterFilesWithCurrentDir(const DirEntry *entry, void *patterns)
{
    if (IsDirectory(entry))
        return IsCurrent(entry);
    return MatchesPatterns(entry, patterns);
}

u8 _OrvuScanDirFilterFilesWithPrevCurrent(const DirEntry *entry, void *patterns)
{
    if (IsDirectory(entry))
        return IsParent(entry) || IsCurrent(entry);
    return MatchesPatterns(entry, patterns);
}

int _OrvuScanDirFilterCmpDirsFirst(const DirEntry *first, const DirEntry *second)
{
    return ByKindThenName(first, second, true);
}

int _OrvuScanDirFilterCmpFilesFirst(const DirEntry *first, const DirEntry *second)
{
    return ByKindThenName(first, second, false);
}

int _OrvuScanDirFilterCmpDirsFirstPrevLast(const DirEntry *first, const DirEntry *second)
{
    return ParentLast(first, second, true);
}

int _OrvuScanDirFilterCmpFilesFirstPrevLast(const DirEntry *first, const DirEntry *second)
{
    return ParentLast(first, second, false);
}

int _OrvuScanDirFilterCmpAlphaNumeric(const DirEntry *first, const DirEntry *second)
{
    return OrvuInsensitiveStrCmp(first->Name, second->Name);
}

u32 OrvuCustomScanDir(const char *path, DirEntry **list, OrvuScanFilter filter, OrvuScanCompare compare,
                      void *context)
{
    if (!filter || !list)
        return 0;
    DirHandle *directory = OrvuOpenDir(path);
    if (!directory) {
        *list = nullptr;
        return 0;
    }
    u32 accepted = 0;
    while (OrvuReadDir(directory)) {
        const DirEntry *entry = (const DirEntry *)directory;
        accepted += filter(entry, context) == 1;
    }
    OrvuRewindDir(directory);
    DirEntry *entries = accepted ? (DirEntry *)ZelAllocateMemory((u32)(accepted * sizeof(DirEntry))) : nullptr;
    if (!entries) {
        OrvuCloseDir(directory);
        *list = nullptr;
        return 0;
    }
    u32 filled = 0;
    while (filled < accepted && OrvuReadDir(directory)) {
        const DirEntry *entry = (const DirEntry *)directory;
        if (filter(entry, context) != 1)
            continue;
        const size_t length = strlen(entry->Name);
        char *name = (char *)ZelAllocateMemory((u32)(length + 1));
        if (!name) {
            OrvuFreeDirEntryList(entries, filled);
            OrvuCloseDir(directory);
            *list = nullptr;
            return 0;
        }
        memcpy(name, entry->Name, length + 1);
        entries[filled].Name = name;
        entries[filled].Kind = entry->Kind;
        filled++;
    }
    if (compare && filled > 1) {
        g_compare = compare;
        qsort(entries, filled, sizeof(DirEntry), CompareForSort);
        g_compare = nullptr;
    }
    OrvuCloseDir(directory);
    *list = entries;
    return filled;
}

u32 OrvuScanDir(const char *path, DirEntry **list, u32 filter, u32 order, const char *const *patterns)
{
    static const OrvuScanFilter kFilters[] = {
        _OrvuScanDirFilterAll,
        _OrvuScanDirFilterDirsOnly,
        _OrvuScanDirFilterFilesOnly,
        _OrvuScanDirFilterFilesWithPrevDir,
        _OrvuScanDirFilterFilesWithCurrentDir,
        _OrvuScanDirFilterFilesWithPrevCurrent,
    };
    static const OrvuScanCompare kOrders[] = {
        _OrvuScanDirFilterCmpDirsFirst,
        _OrvuScanDirFilterCmpFilesFirst,
        _OrvuScanDirFilterCmpDirsFirstPrevLast,
        _OrvuScanDirFilterCmpFilesFirstPrevLast,
        _OrvuScanDirFilterCmpAlphaNumeric,
        nullptr,
    };
    // Numbers outside the tables find nothing.
    if (filter >= sizeof(kFilters) / sizeof(kFilters[0]) || order >= sizeof(kOrders) / sizeof(kOrders[0])) {
        if (list)
            *list = nullptr;
        return 0;
    }
    return OrvuCustomScanDir(path, list, kFilters[filter], kOrders[order], (void *)patterns);
}

void OrvuFreeDirEntryList(DirEntry *list, u32 count)
{
    if (!list)
        return;
    for (u32 i = 0; i < count; i++)
        ZelFreeMemory(list[i].Name);
    ZelFreeMemory(list);
}

char *OrvuGetWorkingDirectory(void)
{
    char *buffer = Global_CurrentWorkingDirectory;
    if (!getcwd(buffer, 1024)) {
        buffer[0] = '\0';
        return buffer;
    }
    OrvuFixPathSeparators(buffer);
    const size_t length = strlen(buffer);
    if (length == 0 || buffer[length - 1] != '/')
        ZelStringConcatenateSafe(buffer, sizeof(Global_CurrentWorkingDirectory), "/", 1);
    return buffer;
}

STATUS_CODE OrvuChangeDir(char *path)
{
    if (!path)
        return ORVU_INVALID_PARAMETER;
    const size_t length = strlen(path);
    if (length > 0 && path[length - 1] == '\\')
        path[length - 1] = '\0';
    return chdir(path) == 0 ? ORVU_SUCCESS : ORVU_INVALID_PARAMETER;
}

/* Portable services of the console UI library: characters and strings,
 * wildcard patterns, directory scans, the working directory, key reading with
 * key-stroke scripts and key traps, text at a position and debug lines. */
#ifndef ORVU_OS_H
#define ORVU_OS_H

#include "orvu_types.h"

/* Characters and strings */
ORVU_API char OrvuCharToUpper(char c);
ORVU_API char OrvuCharToLower(char c);
ORVU_API void OrvuStrUpper(char *text);
ORVU_API void OrvuStrLower(char *text);
ORVU_API void OrvuStrCharSwap(char *text, char from, char to);
ORVU_API void OrvuFixPathSeparators(char *text);
ORVU_API int OrvuInsensitiveStrCmp(const char *first, const char *second);

/* Wildcards: "?" any one character (or the end of the name), "*" any run;
 * a pattern beginning with "!" matches the names the rest does not. */
ORVU_API u8 OrvuStrMatch(const char *name, const char *pattern);
ORVU_API u8 OrvuInsensitiveStrMatch(const char *name, const char *pattern);
ORVU_API u8 _OrvuStrMatch(const char *name, const char *pattern, u8 case_sensitive, u8 negate);

/* Directory scans. A filter gets the entry and the filter context and keeps
 * it with 1; a comparison orders two entries. */
typedef u8 (*OrvuScanFilter)(const DirEntry *entry, void *context);
typedef int (*OrvuScanCompare)(const DirEntry *first, const DirEntry *second);

#define ORVU_SCAN_FILTER_ALL 0u
#define ORVU_SCAN_FILTER_DIRS_ONLY 1u
#define ORVU_SCAN_FILTER_FILES_ONLY 2u
#define ORVU_SCAN_FILTER_FILES_PREV_DIR 3u
#define ORVU_SCAN_FILTER_FILES_CURRENT_DIR 4u
#define ORVU_SCAN_FILTER_FILES_PREV_CURRENT 5u

#define ORVU_SCAN_ORDER_DIRS_FIRST 0u
#define ORVU_SCAN_ORDER_FILES_FIRST 1u
#define ORVU_SCAN_ORDER_DIRS_FIRST_PREV_LAST 2u
#define ORVU_SCAN_ORDER_FILES_FIRST_PREV_LAST 3u
#define ORVU_SCAN_ORDER_ALPHANUMERIC 4u
#define ORVU_SCAN_ORDER_NONE 5u

/* patterns: null-terminated array of pattern texts, or null for all names. */
ORVU_API u32 OrvuScanDir(const char *path, DirEntry **list, u32 filter, u32 order, const char *const *patterns);
ORVU_API u32 OrvuCustomScanDir(const char *path, DirEntry **list, OrvuScanFilter filter, OrvuScanCompare compare,
                               void *context);
ORVU_API void OrvuFreeDirEntryList(DirEntry *list, u32 count);

ORVU_API u8 _OrvuScanDirFilterAll(const DirEntry *entry, void *patterns);
ORVU_API u8 _OrvuScanDirFilterDirsOnly(const DirEntry *entry, void *patterns);
ORVU_API u8 _OrvuScanDirFilterFilesOnly(const DirEntry *entry, void *patterns);
ORVU_API u8 _OrvuScanDirFilterFilesWithPrevDir(const DirEntry *entry, void *patterns);
ORVU_API u8 _OrvuScanDirFilterFilesWithCurrentDir(const DirEntry *entry, void *patterns);
ORVU_API u8 _OrvuScanDirFilterFilesWithPrevCurrent(const DirEntry *entry, void *patterns);
ORVU_API int _OrvuScanDirFilterCmpDirsFirst(const DirEntry *first, const DirEntry *second);
ORVU_API int _OrvuScanDirFilterCmpFilesFirst(const DirEntry *first, const DirEntry *second);
ORVU_API int _OrvuScanDirFilterCmpDirsFirstPrevLast(const DirEntry *first, const DirEntry *second);
ORVU_API int _OrvuScanDirFilterCmpFilesFirstPrevLast(const DirEntry *first, const DirEntry *second);
ORVU_API int _OrvuScanDirFilterCmpAlphaNumeric(const DirEntry *first, const DirEntry *second);

/* The working directory, ending in "/", in a library buffer the next call
 * overwrites; empty when it cannot be read. */
ORVU_API char *OrvuGetWorkingDirectory(void);
ORVU_API STATUS_CODE OrvuChangeDir(char *path);

/* Key-stroke scripts: one decimal number a line, code + 256 x ASCII flag. */
ORVU_API STATUS_CODE OrvuRecordKeyStrokeScript(const char *path);
ORVU_API STATUS_CODE OrvuPlayBackKeyStrokeScript(const char *path);
ORVU_API void _OrvuStopKeystrokeRecordingAndReading(void);
ORVU_API void _OrvuAddKeystrokeToFile(const KeyStroke *key);
ORVU_API STATUS_CODE _OrvuGetKeystrokeFromFile(KeyStroke *key);

/* Key reading with scripts and key traps. */
ORVU_API STATUS_CODE OrvuWaitForKeyPress(KeyStroke *key);
ORVU_API STATUS_CODE OrvuGetPendingKeyStroke(KeyStroke *key);

#define ORVU_KEY_TRAP_COUNT 25
typedef void (*OrvuKeyTrapFunction)(void *context);
typedef struct _KeyTrap {
    u8 Key;
    OrvuKeyTrapFunction Callback;
    void *Context;
} KeyTrap;
ORVU_API STATUS_CODE OrvuRegisterKeyTrapFunction(u8 key, OrvuKeyTrapFunction callback, void *context);
ORVU_API STATUS_CODE OrvuUnregisterKeyTrapFunction(u8 key);

/* Text at a position (cut to 79 characters); the status of the cursor move. */
ORVU_API STATUS_CODE OrvuPrintTextAt(u8 row, u8 column, const char *format, ...) ORVU_PRINTF(3, 4);
ORVU_API STATUS_CODE OrvuCenterTextAt(u8 row, const char *format, ...) ORVU_PRINTF(2, 3);

/* Debug lines on the second-last screen row. */
ORVU_API void OrvuDebugPrint(const char *format, ...) ORVU_PRINTF(1, 2);
ORVU_API void OrvuDebugErase(const char *format, ...) ORVU_PRINTF(1, 2);
ORVU_API void OrvuDebugPause(const char *format, ...) ORVU_PRINTF(1, 2);

#endif

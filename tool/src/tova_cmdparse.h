/* The tool's command-line parser: the words of the command line in one table
 * with a used flag each, option lookup by name (any case, '/' or '-'), the
 * value readers, and the scan for the first word nobody used. Readers return
 * a word index, -1 for "not found" or "not valid". */
#ifndef TOVA_CMDPARSE_H
#define TOVA_CMDPARSE_H

#include "zel_types.h"

#define CMDPARSE_MAX_WORDS 50u
#define CMDPARSE_WORD_SIZE 256u
#define CMDPARSE_NOT_FOUND (-1)

typedef struct _CMDPARSE_WORD {
    char Word[CMDPARSE_WORD_SIZE];
    u8 Used;
} CMDPARSE_WORD;

extern CMDPARSE_WORD GlobalParameters[CMDPARSE_MAX_WORDS];

void CmdParseInitialize(int count, const char *const *words);
s16 CmdParseFindParameter(const char *name);
u8 CmdParseCompareParameters(const char *first, const char *second);
s16 CmdParseGetValueString(const char *name, char *value);
s16 CmdParseGetValueInt(const char *name, u32 *value);
s16 CmdParseGetValueHex(const char *name, u32 *value);
s16 CmdParseGetIntValueByIndex(s32 index, u32 *value);
s16 CmdParseGetHexValueByIndex(s32 index, u32 *value);
s16 _CmdParseGetParameterByNumber(s32 index, char *destination, u32 size);
s16 CmdParseGetNextParameter(const char *name, char *destination);
u8 CmdParseCheckForDelimiter(s32 index);
u16 CmdParseGetParameterCount(void);
void CmdParseMarkParameterUsed(s32 index);
s16 CmdParseGetFileName(char *destination);
s16 CmdParseCheckForBadParameters(char *destination);
/* The word at an index (null past the table). */
const char *CmdParseGetWord(s32 index);

void TovaPrintInvalidParameterString(const char *name);

#endif

/* The table-driven command-line parser and the small character and number
 * tests that go with it. */
#ifndef ORVU_CMDPARSE_H
#define ORVU_CMDPARSE_H

#include "orvu_types.h"

/* Kinds of ParseOption rows */
#define ORVU_PARSE_END 0u
#define ORVU_PARSE_FLAG 1u
#define ORVU_PARSE_UNSIGNED 2u
#define ORVU_PARSE_HEX 3u
#define ORVU_PARSE_TEXT 4u
#define ORVU_PARSE_OPTIONAL_TEXT 5u
#define ORVU_PARSE_VALUE_LIST 6u
#define ORVU_PARSE_KEYWORD_LIST 7u
#define ORVU_PARSE_LIST_DECIMAL 8u
#define ORVU_PARSE_LIST_HEX 9u
#define ORVU_PARSE_LIST_TEXT 10u

#define ORVU_PARSE_MAX_TOKENS 256
#define ORVU_PARSE_TOKEN_SIZE 192

/* One row of an option table; the table ends with a row of kind 0. */
typedef struct _ParseOption {
    const char *Name;       /* without prefix; none of "=-,/" */
    u32 Kind;
    s32 Present;            /* 0 on entry; 1 when parsed; the status when refused */
    u32 Minimum;            /* smallest value, or fewest list entries */
    u32 Reserved1;
    u64 Value;              /* in: largest value / most entries; out: the value,
                               the text's address, or the entry count */
    u64 Conflicts;          /* options whose masks share a bit exclude each other */
    struct _ParseOption *SubTable;
    u64 Reserved2;
} ParseOption;

#ifdef __cplusplus
static_assert(sizeof(ParseOption) == 56, "ParseOption is 56 bytes");
#endif

ORVU_API STATUS_CODE OrvuParseCommandLine(u32 count, const char *const *arguments, ParseOption *table);
/* The last parse's failure: its status, the row, the other row of a duplicate
 * or conflict (-1 when none) and the token where it stopped (null when none). */
ORVU_API STATUS_CODE OrvuGetLastParseError(s32 *table_index, s32 *duplicate_index, const char **token);
ORVU_API u32 OrvuGetParamIndex(const char *text, const ParseOption *table);
ORVU_API u8 OrvuIsParameterPresent(const char *text, const ParseOption *table, u32 *index);

ORVU_API u8 OrvuIsHexString(const char *text);
ORVU_API u64 _OrvuAsciiToHex(const char *text);
ORVU_API u64 _OrvuAsciiToHexLen(const char *text, u32 length);
ORVU_API u8 _OrvuIsDecimalNumber(char c);
ORVU_API u8 _OrvuIsHexNumber(char c);
ORVU_API u8 _OrvuIsPrintableChar(char c);
ORVU_API u8 _OrvuIsIntString(const char *text);
ORVU_API u8 _OrvuIsUintString(const char *text);

#endif

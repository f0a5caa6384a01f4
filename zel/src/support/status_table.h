/* The status-code text table (internal to the access layer). */
#ifndef ZEL_STATUS_TABLE_H
#define ZEL_STATUS_TABLE_H

#include "zel_status.h"

#define ZEL_STATUS_TABLE_ROWS 1000
#define ZEL_STATUS_TABLE_STATIC_ROWS 281

typedef struct _STATUS_CODE_ENTRY {
    u8 InUse;
    u32 Code;
    const char *Text;
} STATUS_CODE_ENTRY;

extern STATUS_CODE_ENTRY Global_CodeStruct[ZEL_STATUS_TABLE_ROWS];

#endif

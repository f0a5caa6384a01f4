// Composing status codes and looking up their texts in the code table.
#include "status_table.h"

u32 ZelMakeCode(u32 severity, u32 facility, u32 code, const char *text)
{
    if (severity == 0 && code == 0)
        return 0;
    const u32 value = (severity << 30) | ZEL_STATUS_PATTERN | (facility << 16) | code;

    int first_free = -1;
    for (int i = 0; i < ZEL_STATUS_TABLE_ROWS; i++) {
        STATUS_CODE_ENTRY &row = Global_CodeStruct[i];
        if (row.InUse == 0 && first_free < 0)
            first_free = i;
        if (row.Code == value)
            return value;
    }
    if (first_free >= 0) {
        Global_CodeStruct[first_free].InUse = 1;
        Global_CodeStruct[first_free].Code = value;
        Global_CodeStruct[first_free].Text = text;
    }
    return value;
}

const char *ZelGetStatusCodeDescription(u32 code)
{
    if (code == ZEL_SUCCESS)
        return "Success";
    if (code == ZEL_INVALID_PARAMETER)
        return "A parameter was invalid";
    for (int i = 0; i < ZEL_STATUS_TABLE_ROWS && Global_CodeStruct[i].InUse == 1; i++) {
        if (Global_CodeStruct[i].Code == code)
            return Global_CodeStruct[i].Text;
    }
    return nullptr;
}

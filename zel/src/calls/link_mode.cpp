// The link-mode registry: names of the link modes produced so far.
#include <string.h>

#include "zel_link_mode.h"
#include "zel_os.h"

LINK_MODE_ENTRY Global_LinkModeStruct[ZEL_LINK_MODE_ENTRIES];

u32 _ZelMakeLinkMode(u32 value, const char *name)
{
    int first_free = -1;
    for (int i = 0; i < ZEL_LINK_MODE_ENTRIES; i++) {
        LINK_MODE_ENTRY &entry = Global_LinkModeStruct[i];
        if (entry.InUse == 0) {
            if (first_free < 0)
                first_free = i;
        } else if (entry.Value == value) {
            return value;
        }
    }
    if (first_free >= 0) {
        LINK_MODE_ENTRY &entry = Global_LinkModeStruct[first_free];
        entry.InUse = 1;
        entry.Value = value;
        if (name)
            ZelStringCopySafe(entry.Name, sizeof(entry.Name), name, strlen(name) + 1);
    }
    return value;
}

const char *ZelGetLinkModeString(u32 value)
{
    for (int i = 0; i < ZEL_LINK_MODE_ENTRIES && Global_LinkModeStruct[i].InUse == 1; i++) {
        if (Global_LinkModeStruct[i].Value == value)
            return Global_LinkModeStruct[i].Name;
    }
    return nullptr;
}

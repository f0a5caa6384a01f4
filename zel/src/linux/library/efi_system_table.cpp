// The UEFI system table file of the Linux kernel: the address of the ACPI 2.0
// root pointer the firmware handed over. Each OS layer has its own (the
// FreeBSD and Windows layers theirs).
#include <stdio.h>
#include <string.h>

#include "zel_bios.h"

u64 _ZelFindEfiRsdPtrStructureTable(void)
{
    char text[4096];
    u32 size = sizeof(text) - 1;
    if (_ZelReadOsFirmwareFile("efi/systab", (u8 *)text, &size) != ZEL_SUCCESS)
        return 0;
    text[size] = '\0';
    // The kernel lists one table a line; the ACPI 2.0 line need not be first.
    for (char *line = text; line && *line;) {
        char *next = strchr(line, '\n');
        if (next)
            *next++ = '\0';
        unsigned long long address = 0;
        if (sscanf(line, "ACPI20=0x%llx", &address) == 1)
            return address;
        line = next;
    }
    return 0;
}

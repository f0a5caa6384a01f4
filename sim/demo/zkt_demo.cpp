// A small look at what the access layer does so far: the status-code texts,
// the link-mode names and a debug trace on the installed clock.
#include <stdio.h>

#include <string>

#include "sim/simulation.h"
#include "zel_debug.h"
#include "zel_link_mode.h"
#include "zel_os.h"

// Installs the host that the environment selects, prints status texts and link-mode names, then
// writes a masked debug log and prints it back. The exit code is 2 when the host cannot be
// installed and 1 when the log cannot be opened for writing.
int main()
{
    std::string error;
    if (!zkt::sim::InstallFromEnvironment(&error)) {
        fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    printf("Running on the %s host.\n\n", zkt::sim::Current() ? "simulated" : "real");

    printf("Status codes:\n");
    const u32 codes[] = {ZEL_SUCCESS, ZEL_INVALID_PARAMETER, ZEL_NOT_IMPLEMENTED, ZEL_INVALID_ADAPTER_HANDLE,
                         ZEL_ADAPTER_IN_USE, 0xC86B7021u, 0xC86C0002u, 0xFFFFFFFFu};
    for (u32 code : codes) {
        const char *text = ZelGetStatusCodeDescription(code);
        // A null text is replaced here, since %s needs a valid string.
        printf("  0x%08X  %s\n", code, text ? text : "(no text)");
    }

    printf("\nLink modes:\n");
#define SHOW(name, value, text)                                                                                        \
    ZEL_LINK_MODE(name);                                                                                               \
    printf("  %2u  \"%s\"\n", (u32)value, ZelGetLinkModeString(value));
    ZEL_LINK_MODES(SHOW)
#undef SHOW

    const char *log_path = "/tmp/zkt-demo.log";
    // Clears what an earlier run left, so the lines printed back belong to this run; a missing
    // file does no harm.
    remove(log_path);
    ZelEnableDebugPrint(ZEL_DEBUG_INIT);
    if (ZelDebugPrintOpenFile(log_path) != ZEL_SUCCESS) {
        fprintf(stderr, "Cannot open %s\n", log_path);
        return 1;
    }
    ZelMaskedDebugPrint(ZEL_DEBUG_INIT, "first message\n");
    ZelDelayMilliseconds(1500);
    ZelMaskedDebugPrint(ZEL_DEBUG_INIT, "second message, 1.5 s later\n");
    ZelMaskedDebugPrint(ZEL_DEBUG_MAC_READS, "not shown: class 0x2 is off\n");
    ZelDebugPrintCloseFile();

    printf("\nDebug log %s (mask 0x200):\n", log_path);
    FILE *log = fopen(log_path, "r");
    char line[600];
    // Testing log first means a file that cannot be read prints nothing. A line longer than the
    // buffer arrives in pieces and is still printed whole.
    while (log && fgets(line, sizeof(line), log))
        fputs(line, stdout);
    if (log)
        fclose(log);
    return 0;
}

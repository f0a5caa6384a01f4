// The debugger output: where debug lines go when no debug log file takes
// them, the system log or the OS layer's own log file.
#include <string.h>
#include <syslog.h>

#include <mutex>

#include "os_settings.h"
#include "zel_debug.h"
#include "zel_os.h"

namespace {

std::mutex g_log_mutex;
FILE *g_log_file;
bool g_log_failed;

// The OS layer's log file, opened at first use and kept open. When it cannot
// be opened the lines are dropped: the console belongs to the application, so
// nothing of the access layer's tracing may land there.
FILE *OsLogFile()
{
    std::lock_guard<std::mutex> guard(g_log_mutex);
    if (!g_log_file && !g_log_failed) {
        const std::string &path = zel::os::Settings().log_file;
        g_log_file = _ZelOpenLogFile(path.c_str());
        if (g_log_file) {
            static char buffer[1024];
            setvbuf(g_log_file, buffer, _IOLBF, sizeof(buffer));
        } else {
            g_log_failed = true; // tried once; not again for every line
        }
    }
    return g_log_file;
}

} // namespace

STATUS_CODE _ZelDebugPrintToDebugger(char *line)
{
    if (!line)
        return ZEL_INVALID_PARAMETER;
    if (Global_DebugPrintToSyslog == 1) {
        openlog("<ZKT>", LOG_CONS, LOG_USER);
        const size_t length = strlen(line);
        if (length > 0 && line[length - 1] == '\n')
            line[length - 1] = '\0';
        syslog(LOG_ERR, "%s", line);
        closelog();
        return ZEL_SUCCESS;
    }
    if (FILE *log = OsLogFile()) {
        fputs(line, log);
        fflush(log); // lines without a newline must not wait in the buffer
    }
    return ZEL_OS_DEBUG_PRINT_FAILED;
}

void _ZelEnableDebugPrint(void)
{
    if (Global_FileDebugPrintEnabled == 0) {
        // A line of its own: the next debug line starts after it.
        if (FILE *log = OsLogFile()) {
            fputs("--- Enabled Debug Print ---\n", log);
            fflush(log);
        }
    }
}

// Lets tests point the log elsewhere and start afresh.
void _ZelResetOsLogFile(void)
{
    std::lock_guard<std::mutex> guard(g_log_mutex);
    if (g_log_file)
        fclose(g_log_file);
    g_log_file = nullptr;
    g_log_failed = false;
}

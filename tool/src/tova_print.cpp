// Screen output that honours silent mode and flushes after each message.
#include "tova_print.h"

#include <stdarg.h>
#include <stdio.h>

#include "tova_state.h"

void TovaSilentAwarePrintf(const char *format, ...)
{
    if (Global_SilentMode)
        return;
    va_list arguments;
    va_start(arguments, format);
    vprintf(format, arguments);
    va_end(arguments);
    fflush(stdout);
}

// Bounded string copies, formatting and scanning.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <type_traits>

#include "zel_os.h"

char *ZelStringCopySafe(char *destination, u64 destination_size, const char *source, u64 count)
{
    if (!destination || !source || destination_size == 0 || count == 0)
        return nullptr;
    if (count < destination_size)
        return strncpy(destination, source, count);
    strncpy(destination, source, destination_size - 1);
    destination[destination_size - 1] = '\0';
    return destination;
}

char *ZelStringConcatenateSafe(char *destination, u64 destination_size, const char *source, u64 count)
{
    if (!destination || !source || destination_size == 0 || count == 0)
        return nullptr;
    const u64 used = strnlen(destination, destination_size);
    if (used >= destination_size) {
        destination[destination_size - 1] = '\0';
        return destination;
    }
    const u64 room = destination_size - 1 - used;
    const u64 take = strnlen(source, count < room ? count : room);
    memcpy(destination + used, source, take);
    destination[used + take] = '\0';
    return destination;
}

namespace {

// Where the target passes an argument list as a pointer, a null one is refused.
template <typename List> bool IsNullList(List list)
{
    if constexpr (std::is_pointer_v<List>)
        return list == nullptr;
    else
        return false;
}

} // namespace

int _ZelVPrintStringFormatted(char *buffer, const char *format, va_list arguments)
{
    if (!buffer || !format || IsNullList(arguments))
        return -1;
    return vsprintf(buffer, format, arguments);
}

int _ZelVPrintStringFormattedSafe(char *buffer, u64 size, const char *format, va_list arguments)
{
    if (!buffer || !format || IsNullList(arguments))
        return -1;
    return vsnprintf(buffer, size, format, arguments);
}

int ZelPrintStringFormattedSafe(char *buffer, u64 size, const char *format, ...)
{
    if (!buffer || !format || size == 0)
        return -1;
    va_list args;
    va_start(args, format);
    const int result = _ZelVPrintStringFormattedSafe(buffer, size, format, args);
    va_end(args);
    return result;
}

int ZelScanFormattedString(const char *text, const char *format, ...)
{
    if (!text || !format)
        return -1;
    va_list args;
    va_start(args, format);
    const int result = vsscanf(text, format, args);
    va_end(args);
    return result;
}

char *ZelSplitStringIntoTokens(char *text, const char *delimiters)
{
    return strtok(text, delimiters);
}

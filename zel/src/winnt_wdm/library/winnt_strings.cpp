// Files, strings and the environment on the Windows runtime's bounded
// functions: no write leaves its destination.
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <windows.h>

#include "winnt_os.h"

namespace {

// The token context of ZelSplitStringIntoTokens, one for the process.
char *g_token_context = nullptr;

// The environment value's buffer (the largest value the system holds).
constexpr u32 kEnvironmentBytes = 32767;
char g_environment[kEnvironmentBytes];

} // namespace

FILE *ZelOpenFile(const char *path, const char *mode)
{
    if (!path || !mode)
        return nullptr;
    FILE *stream = nullptr;
    return fopen_s(&stream, path, mode) == 0 ? stream : nullptr;
}

int ZelCloseFile(FILE *stream)
{
    return stream ? fclose(stream) : EOF;
}

u32 ZelScanFormattedFile(FILE *stream, const char *format, ...)
{
    if (!stream || !format)
        return 0;
    va_list arguments;
    va_start(arguments, format);
    const int scanned = vfscanf(stream, format, arguments);
    va_end(arguments);
    return (u32)scanned;
}

FILE *_ZelOpenLogFile(const char *path)
{
    return ZelOpenFile(path, "a");
}

void _ZelResetOsLogFile(void) {}

char *ZelStringCopySafe(char *destination, u64 destination_size, const char *source, u64 count)
{
    if (!destination || !source || destination_size == 0 || count == 0)
        return nullptr;
    const u64 copied = count < destination_size ? count : destination_size - 1;
    return strncpy_s(destination, (size_t)destination_size, source, (size_t)copied) == 0 ? destination : nullptr;
}

char *ZelStringConcatenateSafe(char *destination, u64 destination_size, const char *source, u64 count)
{
    if (!destination || !source || destination_size == 0 || count == 0)
        return nullptr;
    const u64 present = strnlen(destination, (size_t)destination_size);
    const u64 added = strnlen(source, (size_t)count);
    u64 total = present + added;
    if (total > destination_size - 1)
        total = destination_size - 1;
    if (present >= destination_size)
        return nullptr;
    return strncat_s(destination, (size_t)destination_size, source, (size_t)(total - present)) == 0 ? destination
                                                                                                    : nullptr;
}

void *ZelMemoryCopy(void *destination, const void *source, u64 length)
{
    if (!destination || !source)
        return nullptr;
    return memcpy_s(destination, (size_t)length, source, (size_t)length) == 0 ? destination : nullptr;
}

void *ZelMemoryCopySafe(void *destination, u64 destination_size, const void *source, u64 source_size)
{
    if (!destination || !source || source_size > destination_size)
        return nullptr;
    return memcpy_s(destination, (size_t)destination_size, source, (size_t)source_size) == 0 ? destination : nullptr;
}

int _ZelVPrintStringFormattedSafe(char *buffer, u64 size, const char *format, va_list arguments)
{
    if (!buffer || !format || size == 0)
        return -1;
    const int written = vsnprintf(buffer, (size_t)size, format, arguments);
    if (written < 0)
        buffer[0] = '\0';
    return written < 0 ? -1 : (written < (int)size ? written : (int)size - 1);
}

int ZelPrintStringFormattedSafe(char *buffer, u64 size, const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int written = _ZelVPrintStringFormattedSafe(buffer, size, format, arguments);
    va_end(arguments);
    return written;
}

int ZelScanFormattedString(const char *text, const char *format, ...)
{
    if (!text || !format)
        return -1;
    va_list arguments;
    va_start(arguments, format);
    const int scanned = vsscanf(text, format, arguments);
    va_end(arguments);
    return scanned;
}

char *ZelSplitStringIntoTokens(char *text, const char *delimiters)
{
    if (text)
        g_token_context = nullptr;
    if (!delimiters || (!text && !g_token_context))
        return nullptr;
    return strtok_s(text, delimiters, &g_token_context);
}

const char *ZelGetEnvironmentVariable(const char *name, char *destination, u64 destination_size)
{
    if (!name)
        return nullptr;
    // The size the value needs (with its terminator) first: a value longer
    // than the buffer is refused before anything is copied.
    const DWORD needed = GetEnvironmentVariableA(name, nullptr, 0);
    if (needed == 0 || needed > kEnvironmentBytes) {
        g_environment[0] = '\0';
        return nullptr;
    }
    const DWORD length = GetEnvironmentVariableA(name, g_environment, kEnvironmentBytes);
    // 0: missing or empty; kEnvironmentBytes or more: the value does not fit
    // (the call then answers the size it needs).
    if (length == 0 || length >= kEnvironmentBytes) {
        g_environment[0] = '\0';
        return nullptr;
    }
    if (destination && length < destination_size)
        memcpy(destination, g_environment, (size_t)length + 1);
    return g_environment;
}

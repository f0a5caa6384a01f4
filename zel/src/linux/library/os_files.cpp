// Files, log files and environment variables.
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "zel_os.h"

FILE *ZelOpenFile(const char *path, const char *mode)
{
    if (!path || !mode)
        return nullptr;
    struct stat info;
    if (lstat(path, &info) != 0) {
        if (errno != ENOENT)
            return nullptr;
        return fopen(path, mode);
    }
    if (S_ISDIR(info.st_mode))
        return nullptr;
    return fopen(path, mode);
}

int ZelCloseFile(FILE *stream)
{
    return fclose(stream);
}

u32 ZelScanFormattedFile(FILE *stream, const char *format, ...)
{
    if (!stream || !format)
        return 0;
    va_list args;
    va_start(args, format);
    const int result = vfscanf(stream, format, args);
    va_end(args);
    return (u32)result;
}

const char *ZelGetEnvironmentVariable(const char *name, char *destination, u64 destination_size)
{
    if (!name)
        return nullptr;
    const char *value = getenv(name);
    if (!value)
        return nullptr;
    const u64 length = strlen(value);
    if (destination && length < destination_size)
        ZelStringCopySafe(destination, destination_size, value, length + 1);
    return value;
}

FILE *_ZelOpenLogFile(const char *path)
{
    if (!path)
        return nullptr;
    const int descriptor = open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return nullptr;
    FILE *stream = fdopen(descriptor, "a");
    if (!stream)
        close(descriptor);
    return stream;
}

// Directory reading over the POSIX calls, for both OS builds: open, read with
// the kind of each entry (taken without following symbolic links), rewind,
// close, and creating a directory (0755, before the process's umask).
#include <dirent.h>

// POSIX only: the Windows back end has its own (src/windows).
#if !defined(_WIN32)
#include <string.h>
#include <sys/stat.h>

#include "orvu_screen.h"
#include "zel_os.h"

namespace {

char *CopyText(const char *text)
{
    const size_t length = strlen(text);
    char *copy = (char *)ZelAllocateMemory((u32)(length + 1));
    if (copy)
        memcpy(copy, text, length + 1);
    return copy;
}

} // namespace

DirHandle *OrvuOpenDir(const char *path)
{
    if (!path)
        return nullptr;
    DIR *stream = opendir(path);
    if (!stream)
        return nullptr;
    DirHandle *handle = (DirHandle *)ZelAllocateMemory(sizeof(DirHandle));
    char *copy = handle ? CopyText(path) : nullptr;
    if (!handle || !copy) {
        ZelFreeMemory(handle);
        closedir(stream);
        return nullptr;
    }
    handle->Stream = stream;
    handle->Path = copy;
    return handle;
}

void _OrvuPopulateDirEntry(DirHandle *handle)
{
    if (!handle || !handle->Entry)
        return;
    struct dirent *entry = (struct dirent *)handle->Entry;
    handle->Name = entry->d_name;
    handle->Kind = ORVU_ENTRY_UNKNOWN;
    const size_t path_length = strlen(handle->Path);
    const bool has_separator = path_length > 0 && handle->Path[path_length - 1] == '/';
    const size_t size = path_length + 1 + strlen(entry->d_name) + 1;
    char *joined = (char *)ZelAllocateMemory((u32)size);
    if (!joined)
        return;
    ZelStringCopySafe(joined, size, handle->Path, path_length + 1);
    if (!has_separator)
        ZelStringConcatenateSafe(joined, size, "/", 1);
    ZelStringConcatenateSafe(joined, size, entry->d_name, size);
    struct stat status;
    if (lstat(joined, &status) == 0)
        handle->Kind = S_ISDIR(status.st_mode) ? ORVU_ENTRY_DIRECTORY : ORVU_ENTRY_FILE;
    ZelFreeMemory(joined);
}

DirHandle *OrvuReadDir(DirHandle *handle)
{
    if (!handle || !handle->Stream)
        return nullptr;
    struct dirent *entry = readdir((DIR *)handle->Stream);
    if (!entry)
        return nullptr;
    handle->Entry = entry;
    _OrvuPopulateDirEntry(handle);
    return handle;
}

STATUS_CODE OrvuRewindDir(DirHandle *handle)
{
    if (!handle || !handle->Stream)
        return ORVU_INVALID_PARAMETER;
    rewinddir((DIR *)handle->Stream);
    handle->Name = nullptr;
    handle->Entry = nullptr;
    return ORVU_SUCCESS;
}

STATUS_CODE OrvuCloseDir(DirHandle *handle)
{
    if (!handle)
        return ORVU_INVALID_PARAMETER;
    if (handle->Stream)
        closedir((DIR *)handle->Stream);
    ZelFreeMemory(handle->Path);
    ZelFreeMemory(handle);
    return ORVU_SUCCESS;
}

STATUS_CODE OrvuCreateDirectory(const char *path)
{
    if (!path)
        return ORVU_INVALID_PARAMETER;
    return mkdir(path, 0755) == 0 ? ORVU_SUCCESS : ORVU_INVALID_PARAMETER;
}

#endif

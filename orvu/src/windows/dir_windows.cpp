// Directory listing over the file search of Windows: the pattern is the
// path with "*" (after a separator) or "/*" appended; the first entry is
// found when the listing opens and handed out by the first read.
#include <direct.h>
#include <windows.h>

#include <string.h>

#include "orvu_screen.h"
#include "zel_os.h"

namespace {

struct Search {
    HANDLE handle;
    WIN32_FIND_DATAA data;
    char *pattern;
};

char *Join(const char *path, const char *suffix)
{
    const size_t length = strlen(path), added = strlen(suffix);
    char *text = (char *)ZelAllocateMemory((u32)(length + added + 1));
    if (text) {
        memcpy(text, path, length);
        memcpy(text + length, suffix, added + 1);
    }
    return text;
}

} // namespace

DirHandle *OrvuOpenDir(const char *path)
{
    if (!path)
        return nullptr;
    const size_t length = strlen(path);
    const bool separated = length && (path[length - 1] == '/' || path[length - 1] == '\\');
    DirHandle *handle = (DirHandle *)ZelAllocateMemory(sizeof(DirHandle));
    Search *search = (Search *)ZelAllocateMemory(sizeof(Search));
    char *copy = Join(path, "");
    char *pattern = Join(path, separated ? "*" : "/*");
    if (!handle || !search || !copy || !pattern) {
        ZelFreeMemory(handle);
        ZelFreeMemory(search);
        ZelFreeMemory(copy);
        ZelFreeMemory(pattern);
        return nullptr;
    }
    search->pattern = pattern;
    search->handle = FindFirstFileA(pattern, &search->data);
    if (search->handle == INVALID_HANDLE_VALUE) {
        ZelFreeMemory(handle);
        ZelFreeMemory(search);
        ZelFreeMemory(copy);
        ZelFreeMemory(pattern);
        return nullptr;
    }
    handle->Stream = search;
    handle->Path = copy;
    return handle;
}

void _OrvuPopulateDirEntry(DirHandle *handle)
{
    if (!handle || !handle->Stream)
        return;
    Search *search = (Search *)handle->Stream;
    handle->Entry = &search->data;
    handle->Name = search->data.cFileName;
    handle->Kind = (search->data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? ORVU_ENTRY_DIRECTORY : ORVU_ENTRY_FILE;
}

DirHandle *OrvuReadDir(DirHandle *handle)
{
    if (!handle || !handle->Stream)
        return nullptr;
    Search *search = (Search *)handle->Stream;
    if (search->handle == INVALID_HANDLE_VALUE)
        return nullptr;
    if (handle->Name && !FindNextFileA(search->handle, &search->data))
        return nullptr;
    _OrvuPopulateDirEntry(handle);
    return handle;
}

STATUS_CODE OrvuRewindDir(DirHandle *handle)
{
    if (!handle || !handle->Stream)
        return ORVU_INVALID_PARAMETER;
    Search *search = (Search *)handle->Stream;
    if (search->handle != INVALID_HANDLE_VALUE)
        FindClose(search->handle);
    search->handle = FindFirstFileA(search->pattern, &search->data);
    handle->Name = nullptr;
    handle->Kind = 0;
    handle->Entry = nullptr;
    return ORVU_SUCCESS;
}

STATUS_CODE OrvuCloseDir(DirHandle *handle)
{
    if (!handle)
        return ORVU_INVALID_PARAMETER;
    if (Search *search = (Search *)handle->Stream) {
        if (search->handle != INVALID_HANDLE_VALUE)
            FindClose(search->handle);
        ZelFreeMemory(search->pattern);
        ZelFreeMemory(search);
    }
    ZelFreeMemory(handle->Path);
    ZelFreeMemory(handle);
    return ORVU_SUCCESS;
}

STATUS_CODE OrvuCreateDirectory(const char *path)
{
    if (!path)
        return ORVU_INVALID_PARAMETER;
    return _mkdir(path) == 0 ? ORVU_SUCCESS : 1;
}

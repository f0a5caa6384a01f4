// The few POSIX file names the shell's file channel and script reading use
// that the Windows runtime lacks. The runtime follows no links and has no
// devices that block an open, so those flags are nothing there; descriptors
// are kept from child processes and always opened binary (the agent writes
// its own CR LF line ends).
#ifndef AGENT_WINDOWS_POSIX_FILES_H
#define AGENT_WINDOWS_POSIX_FILES_H

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#ifndef O_NOFOLLOW
#define O_NOFOLLOW 0
#endif
#ifndef O_NONBLOCK
#define O_NONBLOCK 0
#endif
#ifndef O_CLOEXEC
#define O_CLOEXEC (_O_NOINHERIT | _O_BINARY)
#endif
#ifndef F_GETFL
#define F_GETFL 3
#define F_SETFL 4
#endif

// Windows has no links to stop at: the file itself is looked at.
inline int lstat(const char *path, struct stat *info)
{
    return stat(path, info);
}

// The descriptor's flags: nothing to read or change on Windows.
inline int fcntl(int, int, ...)
{
    return 0;
}

#endif

// The few POSIX file calls the simulated host's file-backed stores use, on
// the Windows runtime too: positioned reads and writes (by seek and read
// there, on descriptors one thread uses at a time) and the open flags that
// runtime lacks (files are opened in binary mode instead).
#ifndef ZKT_SIM_FILE_COMPAT_H
#define ZKT_SIM_FILE_COMPAT_H

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#if defined(_WIN32)
#include <io.h>

#ifndef O_NOFOLLOW
#define O_NOFOLLOW 0
#endif
#ifndef O_CLOEXEC
#define O_CLOEXEC O_BINARY
#endif

namespace zkt::sim {

inline ssize_t pread(int fd, void *buffer, size_t length, off_t offset)
{
    if (_lseeki64(fd, offset, SEEK_SET) < 0)
        return -1;
    return _read(fd, buffer, (unsigned)length);
}

inline ssize_t pwrite(int fd, const void *data, size_t length, off_t offset)
{
    if (_lseeki64(fd, offset, SEEK_SET) < 0)
        return -1;
    return _write(fd, data, (unsigned)length);
}

} // namespace zkt::sim
#endif

#endif

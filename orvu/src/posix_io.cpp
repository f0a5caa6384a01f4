// Standard input and output for the terminal back ends (see posix_io.h).
#include "posix_io.h"

// POSIX only: the Windows back end has its own (src/windows).
#if !defined(_WIN32)

#include <errno.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace orvu::posix {

namespace {

// Tells a closed input from an idle one by a poll that returns at once. While POLLIN is still set,
// unread bytes may remain, so a hang-up does not count yet.
bool InputHungUp()
{
    struct pollfd descriptor = {STDIN_FILENO, POLLIN, 0};
    return poll(&descriptor, 1, 0) > 0 && (descriptor.revents & (POLLHUP | POLLERR | POLLNVAL)) &&
           !(descriptor.revents & POLLIN);
}

} // namespace

STATUS_CODE WriteAll(const char *bytes, u32 count)
{
    // A write may take only part of the bytes: if 60 of 100 are accepted, the pointer moves on by
    // 60 and the loop runs again for the other 40.
    while (count > 0) {
        const ssize_t written = write(STDOUT_FILENO, bytes, count);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return ORVU_DEVICE_ERROR;
        }
        bytes += written;
        count -= (u32)written;
    }
    return ORVU_SUCCESS;
}

// Sets no mode itself: the read returns at once only if the input was already switched to
// non-blocking behaviour.
s32 ReadNow(u8 *buffer, u32 size)
{
    for (;;) {
        const ssize_t count = read(STDIN_FILENO, buffer, size);
        if (count > 0)
            return (s32)count;
        // A terminal in raw mode without a minimum count also reads 0 bytes when no key waits, so
        // 0 alone does not prove the end of input.
        if (count == 0)
            return InputHungUp() ? -1 : 0;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
}

s32 WaitReadable(u32 timeout_ms)
{
    struct pollfd descriptor = {STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&descriptor, 1, (int)timeout_ms);
    // A signal looks like a time-out to the caller, so the wait can end before timeout_ms has
    // passed.
    if (ready < 0)
        return errno == EINTR ? 0 : -1;
    if (ready == 0)
        return 0;
    // Tested ahead of the hang-up case, so that bytes left by a closed input are still read before
    // -1 is reported.
    if (descriptor.revents & POLLIN)
        return 1;
    return -1;
}

STATUS_CODE WindowSize(u16 *rows, u16 *columns)
{
    struct winsize size = {};
    // Standard input is asked only when standard output fails, for example because it is
    // redirected to a file. If both fail, rows and columns stay unwritten.
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 && ioctl(STDIN_FILENO, TIOCGWINSZ, &size) != 0)
        return ORVU_DEVICE_ERROR;
    *rows = size.ws_row;
    *columns = size.ws_col;
    return ORVU_SUCCESS;
}

STATUS_CODE TerminalWrite(void *, const char *bytes, u32 count)
{
    return WriteAll(bytes, count);
}

s32 TerminalRead(void *, u8 *buffer, u32 size)
{
    return ReadNow(buffer, size);
}

s32 TerminalWaitForInput(void *, u32 timeout_ms)
{
    return WaitReadable(timeout_ms);
}

STATUS_CODE TerminalGetSize(void *, u16 *rows, u16 *columns)
{
    return WindowSize(rows, columns);
}

} // namespace orvu::posix

#endif

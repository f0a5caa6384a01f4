#!/usr/bin/env python3
"""Runs a command on a pseudo-terminal of 80 columns and 24 rows (TERM
xterm unless set) and writes all it printed there, as bytes, to a file.

    on_terminal.py OUTPUT COMMAND [ARGUMENT...]

Exits with the command's exit status."""
import fcntl
import os
import pty
import struct
import sys
import termios

output, command = sys.argv[1], sys.argv[2:]
pid, fd = pty.fork()
if pid == 0:
    fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
    os.environ.setdefault("TERM", "xterm")
    os.execvp(command[0], command)
data = bytearray()
while True:
    try:
        chunk = os.read(fd, 65536)
    except OSError:  # the terminal's last writer has gone
        break
    if not chunk:
        break
    data += chunk
_, status = os.waitpid(pid, 0)
with open(output, "wb") as f:
    f.write(data)
sys.exit(os.waitstatus_to_exitcode(status))

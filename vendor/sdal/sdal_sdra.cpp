// The remote (SDRA) client: opening the TCP connection and reading the
// server's capabilities, the command buffer with its batches, reply parsing,
// and the SBus, I2C and MDIO functions built on the command road.
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "sdal_sockets.h"

#include <string>

#include "sdal.h"

namespace {

const int kBufferRoom = 32124;  // room for commands; the rest holds ';', '@' and '\n'
const int kFlushAbove = 32095;  // a batch this full is sent at once
const int kLocalDiagSize = 72;
char g_empty_reply[1];

sdal_connect_hook_t g_connect_hook;
void *g_connect_context;

int Connect(int fd, const struct sockaddr *address, socklen_t length)
{
    if (g_connect_hook)
        return g_connect_hook(g_connect_context, fd, address, (uint)length);
    return connect(fd, address, length);
}

void SetReply(Sdal_t *sdal, const char *text) { sdal_log_add(sdal, SDAL_DATA_CHAR, text, nullptr, 0); }

bool Contains(const char *text, const char *part) { return text && strstr(text, part) != nullptr; }

bool IsFailureReply(const char *text) { return Contains(text, "WARNING") || Contains(text, "ERROR"); }

// The numeric value of a reply in the given base; false for a reply with no
// digits or, in base 2, more than 32 of them.
bool ParseValue(const char *text, int base, int *value)
{
    while (*text == ' ')
        text++;
    if (base == 2) {
        uint result = 0;
        int digits = 0;
        for (; *text == '0' || *text == '1'; text++, digits++)
            result = result << 1 | (uint)(*text - '0');
        if (digits == 0 || digits > 32)
            return false;
        *value = (int)result;
        return true;
    }
    char *end = nullptr;
    errno = 0;
    const unsigned long long result = strtoull(text, &end, base);
    if (end == text || errno == ERANGE || result > 0xFFFFFFFFull)
        return false;
    *value = (int)(uint)result;
    return true;
}

bool BailOutConnectError(int error)
{
    return error == EBADF || error == EINVAL || error == EADDRNOTAVAIL || error == ENETUNREACH || error == ETIMEDOUT ||
           error == ECONNREFUSED || error == EHOSTUNREACH;
}

void CheckCapabilities(Sdal_t *sdal)
{
    sdal->prior_connection = 1;
    const std::string version = kelvra_sdra_send_command(sdal, "version");
    SDAL_LOG(sdal, SDAL_DEBUG1, "SDAL socket %d connected to %s:%d (%s).\n", sdal->socket, sdal->sdra_server,
             sdal->tcp_port, version.c_str());
    const bool verilog = version.find("Verilog") != std::string::npos;
    const bool older =
        version.find("SDAL SDRA server") != std::string::npos || version.find("sdra_server.pl") != std::string::npos;
    const uint before = sdal->capabilities;
    if (version.find("ATS") != std::string::npos)
        kelvra_sdra_send_command(sdal, "3");
    else if (before != 0)
        return;
    const std::string help = kelvra_sdra_send_command(sdal, "help");
    if (before == 0) {
        if (help.find("scpu_int") != std::string::npos)
            sdal->capabilities |= 0x02;
        if (help.find("sbus_reset") != std::string::npos)
            sdal->capabilities |= 0x08;
        if (verilog)
            sdal->capabilities |= 0x10;
    }
    std::string last = help;
    if (older && help.find("batching supported") == std::string::npos) {
        sdal->max_cmds_buffered = 0;
        SDAL_LOG(sdal, SDAL_DEBUG1, "Command buffering disabled for sdra_server.pl, and older SDAL SDRA servers.\n");
    } else if (help.find("ATS") == std::string::npos) {
        last = kelvra_sdra_send_command(sdal, "status");
        const char *tag = "SDRA Server buf size: ";
        const size_t at = last.find(tag);
        if (at != std::string::npos) {
            const long size = strtol(last.c_str() + at + strlen(tag), nullptr, 10);
            if (size > 0 && size * 3 / 4 < sdal->max_cmds_buffered)
                sdal->max_cmds_buffered = (int)(size * 3 / 4);
        }
        SDAL_LOG(sdal, SDAL_DEBUG1, "Command buffering set to %d.\n", sdal->max_cmds_buffered);
    }
    if (last.find("diag") != std::string::npos || help.find("diag") != std::string::npos) {
        const int size = (int)strtol(kelvra_sdra_send_command_options(sdal, "diag size", 1, 0), nullptr, 10);
        SDAL_LOG(sdal, SDAL_DEBUG3, "Remote diag size: %d. Local: %d\n", size, kLocalDiagSize);
        if (size == kLocalDiagSize && before == 0)
            sdal->capabilities |= 0x04;
    }
    SDAL_LOG(sdal, SDAL_DEBUG1, "SDAL capabilities set to: 0x%08x.\n", sdal->capabilities);
}

void ResetBatch(Sdal_t *sdal)
{
    sdal->cmd_buffer_end = sdal->cmd_buffer;
    sdal->cmds_buffered = 0;
}

// Sends the finished batch and reads its one reply line; one retry after a
// connection that closed under it. False when no reply came back.
bool Exchange(Sdal_t *sdal, int *sent_out, int *got_out)
{
    const std::string batch(sdal->cmd_buffer, (size_t)(sdal->cmd_buffer_end - sdal->cmd_buffer));
    const int commands = sdal->cmds_buffered;
    for (int attempt = 1; attempt <= 2; attempt++) {
        if (commands > 1)
            SDAL_LOG(sdal, SDAL_DEBUG9, "Sending %d batched commands (%d bytes) %s", commands, (int)batch.size(), batch.c_str());
        const int sent = sdal->socket >= 0 ? sdal_send(sdal, batch.data(), (int)batch.size(), sdal->tcp_port) : -1;
        int got = 0;
        if (sent == (int)batch.size()) {
            got = sdal_recv(sdal);
            if (got > 0)
                return true;
        } else if (sent < 0 && sdal->socket >= 0) {
            SDAL_FAIL(sdal, "send() failed: %s.\n", sdal_tcp_strerr());
        }
        *sent_out = sent;
        *got_out = got;
        ResetBatch(sdal); // the batch is kept in `batch`; closing must not flush it
        if (attempt == 1 && !sdal->disable_reconnect) {
            SDAL_LOG(sdal, SDAL_DEBUG1,
                     "%d bytes sent and %d bytes recv -- most likely due to remote socket closure (%s). Will retry once. "
                     "Command sent: %s\n",
                     sent, got, sdal_tcp_strerr(), batch.c_str());
            sdal_close_connection(sdal);
            if (sdal_reconnect(sdal, batch.c_str()) == -1)
                break;
            memcpy(sdal->cmd_buffer, batch.data(), batch.size());
            sdal->cmd_buffer_end = sdal->cmd_buffer + batch.size();
            sdal->cmds_buffered = commands;
            continue;
        }
        sdal_close_connection(sdal);
        SDAL_LOG(sdal, SDAL_DEBUG1, "%d bytes sent and %d bytes recv on try %d (%s). Returning.\n", sent, got, attempt,
                 sdal_tcp_strerr());
        break;
    }
    ResetBatch(sdal);
    SetReply(sdal, "\n");
    sdal->reply_value = 0;
    return false;
}

} // namespace

extern "C" {

const char *sdal_tcp_strerr(void) { return strerror(sdal_socket_error()); }

void sdal_set_connect_hook(sdal_connect_hook_t hook, void *context)
{
    g_connect_hook = hook;
    g_connect_context = context;
}

int kelvra_sdra_open_fn(Sdal_t *sdal)
{
    if (!sdal->sdra_server) {
        SDAL_FAIL(sdal, "sdra_server not specified.\n");
        return 1;
    }
    char port_text[16];
    snprintf(port_text, sizeof port_text, "%d", sdal->tcp_port);
    struct addrinfo hints;
    memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo *found = nullptr;
    sdal_socket_start();
    const int resolved = getaddrinfo(sdal->sdra_server, port_text, &hints, &found);
    if (resolved != 0 || !found) {
        SDAL_FAIL(sdal, "sdra_server (%s) could not be found (%s).\n", sdal->sdra_server, gai_strerror(resolved));
        return 1;
    }
    for (int attempt = 1; attempt <= SDAL_MAX_CONNECT_ATTEMPTS; attempt++) {
        const int fd = socket(found->ai_family, found->ai_socktype, found->ai_protocol);
        if (fd < 0) {
            SDAL_FAIL(sdal, "socketfd == -1, errno: %s\n", sdal_tcp_strerr());
            freeaddrinfo(found);
            return 0;
        }
        const int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, (const char *)&on, sizeof on);
        int rc = Connect(fd, found->ai_addr, found->ai_addrlen);
        const int error = rc == 0 ? 0 : sdal_socket_error();
        if (rc == 0 || error == EISCONN) {
            freeaddrinfo(found);
            sdal->socket = fd;
            if (sdal->prior_connection)
                SDAL_LOG(sdal, SDAL_DEBUG1, "SDAL reconnected to %s:%d (socket #%d).\n", sdal->sdra_server, sdal->tcp_port,
                         fd);
            else
                CheckCapabilities(sdal);
            return 1;
        }
        sdal_socket_close(fd);
        if (BailOutConnectError(error)) {
            SDAL_FAIL(sdal,
                      "Connection attempt %d failed when connecting to the SDRA Server at %s:%d (%s). %s is now "
                      "returning.\n",
                      attempt, sdal->sdra_server, sdal->tcp_port, strerror(error), __func__);
            freeaddrinfo(found);
            return 0;
        }
        if (attempt >= 10 || sdal->debug)
            SDAL_LOG(sdal, SDAL_INFO, "Connection attempt %d failed when connecting to the SDRA Server at %s:%d (%s)\n",
                     attempt, sdal->sdra_server, sdal->tcp_port, strerror(error));
        ms_sleep(10);
    }
    freeaddrinfo(found);
    // Attempts are bounded so a server that never answers cannot hang the caller.
    SDAL_FAIL(sdal, "Gave up connecting to the SDRA Server at %s:%d after %d attempts.\n", sdal->sdra_server,
              sdal->tcp_port, SDAL_MAX_CONNECT_ATTEMPTS);
    return 0;
}

int kelvra_sdra_close_fn(Sdal_t *sdal)
{
    if (sdal->socket >= 0 && sdal_socket_close(sdal->socket) != 0)
        SDAL_LOG(sdal, SDAL_WARNING, "close() failed: %s on socket %d.\n", sdal_tcp_strerr(), sdal->socket);
    sdal->socket = -1;
    return 0;
}

int sdal_send(Sdal_t *sdal, const char *data, int length, int port)
{
    int done = 0;
    while (done < length) {
        const ssize_t wrote = send(sdal->socket, data + done, (size_t)(length - done), MSG_NOSIGNAL);
        if (wrote < 0 && sdal_socket_error() == EINTR)
            continue;
        if (wrote <= 0) {
            SDAL_FAIL(sdal, "Cannot send() %u bytes to command client on TCP port %d: %d.\n", (uint)length, port,
                      sdal_socket_error());
            return -1;
        }
        done += (int)wrote;
    }
    return done;
}

int sdal_recv(Sdal_t *sdal)
{
    if (!sdal->data_char)
        return -1;
    int used = 0;
    sdal->data_char[0] = '\0';
    for (;;) {
        if (sdal->data_char_size - used < 10) {
            const int grown = sdal->data_char_size * 2;
            if (grown > SDAL_MAX_REPLY_SIZE) {
                // A line that never ends is refused instead of growing without bound.
                sdal->data_char[0] = '\0';
                sdal->data_char_end = sdal->data_char;
                SDAL_FAIL(sdal, "Reply from the SDRA Server exceeds %d bytes without a line end.\n", SDAL_MAX_REPLY_SIZE);
                return -1;
            }
            char *bigger = (char *)realloc(sdal->data_char, (size_t)grown);
            if (!bigger) {
                SDAL_FAIL(sdal, "Realloc failed after recv() of %d bytes. Your data has been corrupted.\n", used);
                strcpy(sdal->data_char, "\n");
                return -1;
            }
            SDAL_LOG(sdal, SDAL_DEBUG8, "Allocating %d additional bytes to data_char buffer. Size is now %d bytes.\n",
                     grown - sdal->data_char_size, grown);
            sdal->data_char = bigger;
            sdal->data_char_size = grown;
        }
        const ssize_t got = recv(sdal->socket, sdal->data_char + used, (size_t)(sdal->data_char_size - used - 1), 0);
        if (got < 0 && sdal_socket_error() == EINTR)
            continue;
        if (got <= 0) {
            sdal->data_char[used] = '\0';
            sdal->data_char_end = sdal->data_char + used;
            return used == 0 && got == 0 ? 0 : -1;
        }
        used += (int)got;
        sdal->data_char[used] = '\0';
        sdal->data_char_end = sdal->data_char + used;
        if (sdal->data_char[used - 1] == '\n')
            return used;
    }
}

char *kelvra_sdra_send_command_options(Sdal_t *sdal, const char *command, int recv_data_back, int base)
{
    if (sdal->communication_method == SDAL_OFFLINE) {
        sdal->reply_value = 0;
        SetReply(sdal, "");
        if (strcmp(command, "jtag 32 02b6 0") == 0) {
            SetReply(sdal, "00000000000000000000000000000000");
        } else if (strcmp(command, "status") == 0) {
            char status[160];
            snprintf(status, sizeof status, "Version:    SDAL SDRA Server %s;Current chip:         0 (of 0..%d);",
                     SDAL_VERSION, (int)sdal->chips - 1);
            SetReply(sdal, status);
        }
        return sdal->data_char ? sdal->data_char : g_empty_reply;
    }
    if (!sdal->sdra)
        return g_empty_reply;
    if (!sdal->cmd_buffer) {
        sdal->cmd_buffer = (char *)sdal_malloc(sdal, SDAL_CMD_BUFFER_SIZE, "cmd_buffer");
        if (!sdal->cmd_buffer)
            return g_empty_reply;
        ResetBatch(sdal);
    }
    if (sdal_reconnect(sdal, command) == -1)
        return sdal->data_char ? sdal->data_char : g_empty_reply;
    if (!*command) {
        if (sdal->cmds_buffered == 0) {
            SDAL_LOG(sdal, SDAL_DEBUG9, "Flush requested, but buffer empty (%d %d).\n", sdal->cmds_buffered,
                     (int)(sdal->cmd_buffer_end - sdal->cmd_buffer));
            SetReply(sdal, "");
            sdal->reply_value = 0;
            return sdal->data_char;
        }
        SDAL_LOG(sdal, SDAL_DEBUG9, "Flush requested. Sending version command to flush buffer (%d %d).\n",
                 sdal->cmds_buffered, (int)(sdal->cmd_buffer_end - sdal->cmd_buffer));
        command = "version";
        recv_data_back = 1;
    }
    const int length = (int)strlen(command);
    const int buffered = (int)(sdal->cmd_buffer_end - sdal->cmd_buffer);
    if (length + 2 > kBufferRoom - buffered && buffered > 0) {
        // The server sees the batch continue on the same line.
        if (sdal_send(sdal, sdal->cmd_buffer, buffered, sdal->tcp_port) < 0) {
            sdal->socket = -1;
            SDAL_FAIL(sdal, "send() failed: %s.\n", sdal_tcp_strerr());
        }
        sdal->cmd_buffer_end = sdal->cmd_buffer;
    }
    bool direct = false;
    if (sdal->cmds_buffered > 0)
        *sdal->cmd_buffer_end++ = ';';
    if (recv_data_back == 0)
        *sdal->cmd_buffer_end++ = '@';
    if (length > kBufferRoom) {
        if (sdal_send(sdal, sdal->cmd_buffer, (int)(sdal->cmd_buffer_end - sdal->cmd_buffer), sdal->tcp_port) < 0 ||
            sdal_send(sdal, command, length, sdal->tcp_port) < 0) {
            sdal->socket = -1;
            SDAL_FAIL(sdal, "send() failed: %s.\n", sdal_tcp_strerr());
        }
        sdal->cmd_buffer_end = sdal->cmd_buffer;
        direct = true;
    } else {
        memcpy(sdal->cmd_buffer_end, command, (size_t)length);
        sdal->cmd_buffer_end += length;
    }
    sdal->cmds_buffered++;
    const int now_buffered = (int)(sdal->cmd_buffer_end - sdal->cmd_buffer);
    if (!(recv_data_back == 1 || recv_data_back == 3 || direct || sdal->cmds_buffered >= sdal->max_cmds_buffered ||
          now_buffered > kFlushAbove)) {
        SetReply(sdal, "0");
        sdal->reply_value = 1;
        return sdal->data_char;
    }
    *sdal->cmd_buffer_end++ = '\n';
    const int commands = sdal->cmds_buffered;
    const std::string sent_text(sdal->cmd_buffer, (size_t)(sdal->cmd_buffer_end - sdal->cmd_buffer - 1));
    int sent = 0, got = 0;
    if (!Exchange(sdal, &sent, &got))
        return sdal->data_char;
    if (commands > 1)
        SDAL_LOG(sdal, SDAL_DEBUG9, "Result from %d batched commands (%d bytes): %s", commands, got, sdal->data_char);
    if (sdal->data_char_end > sdal->data_char && sdal->data_char_end[-1] == '\n')
        *--sdal->data_char_end = '\0';
    const bool failure = IsFailureReply(sdal->data_char);
    if (failure && sdal->suppress_errors <= 0)
        SDAL_FAIL(sdal, "Received error or warning from SDRA Server: %s -> %s\n", sent_text.c_str(), sdal->data_char);
    if (commands > 1 && recv_data_back == 1) {
        const char *last = strrchr(sdal->data_char, ';');
        if (last) {
            const std::string tail(last + 1);
            SetReply(sdal, tail.c_str());
        } else {
            SDAL_FAIL(sdal,
                      "Received unexpected returned data for a buffered command from remote SDRA Server. Sent %d "
                      "commands: %s -> %s\n",
                      commands, sent_text.c_str(), sdal->data_char);
        }
    }
    ResetBatch(sdal);
    sdal->reply_value = (int)(sdal->data_char_end - sdal->data_char);
    if (recv_data_back == 1 && base) {
        const char *text = sdal->data_char;
        const char *marker = strstr(text, "\x01\x01\x01");
        int value = 0;
        if (failure) {
            // An error reply carries a value only after its marker.
            sdal->reply_value = marker && marker[3] && ParseValue(marker + 4, base, &value) ? value : 0;
        } else if (ParseValue(text, base, &value)) {
            sdal->reply_value = value;
        } else {
            sdal->reply_value = 0;
            SDAL_FAIL(sdal, "Unexpected reply from SDRA Server: %s -> %s\n", sent_text.c_str(), text);
        }
    }
    if (sdal->debug > 4) {
        if (base)
            SDAL_LOG(sdal, SDAL_DEBUG9, "%s -> 0x%08x (%s)\n", command, (uint)sdal->reply_value, sdal->data_char);
        else
            SDAL_LOG(sdal, SDAL_DEBUG9, "%s -> %s\n", command, sdal->data_char);
    }
    if (sdal->data_char[0] == 0x01 && sdal->data_char[1] == 0x01)
        sdal_str_rep(sdal->data_char, 0x02, '\n');
    return sdal->data_char;
}

char *kelvra_sdra_send_command(Sdal_t *sdal, const char *command)
{
    return kelvra_sdra_send_command_options(sdal, command, 1, 0);
}

int kelvra_sdra_send_command_int(Sdal_t *sdal, const char *command)
{
    kelvra_sdra_send_command_options(sdal, command, 1, 16);
    return sdal->reply_value;
}

int kelvra_sdra_send_command_options_int(Sdal_t *sdal, const char *command, int recv_data_back)
{
    kelvra_sdra_send_command_options(sdal, command, recv_data_back, 16);
    return sdal->reply_value;
}

char *kelvra_sdra_flush(Sdal_t *sdal) { return kelvra_sdra_send_command_options(sdal, "", 1, 0); }

uint sdal_sdra_sbus_fn(Sdal_t *sdal, uint addr, unsigned char reg, unsigned char command, uint *data, int recv_data_back)
{
    char text[40];
    snprintf(text, sizeof text, "sbus %x%x%02x %02x %02x 0x%08x", (addr >> 12) & 0xF, (addr >> 8) & 0xF, addr & 0xFF, reg,
             command, *data);
    kelvra_sdra_send_command_options(sdal, text, recv_data_back, 2);
    *data = (uint)sdal->reply_value;
    return 1;
}

int kelvra_sdra_i2c_read_fn(Sdal_t *sdal, uint dev_addr, uint length, unsigned char *buffer)
{
    char command[32];
    snprintf(command, sizeof command, "i2c r %x %x", dev_addr, length);
    const char *reply = kelvra_sdra_send_command(sdal, command);
    const uint available = (uint)((strlen(reply) + 1) / 3);
    // Only what was asked for is stored; a shorter reply is a failure.
    const uint count = available < length ? available : length;
    for (uint i = 0; i < count; i++)
        buffer[i] = (unsigned char)strtoul(reply + i * 3, nullptr, 16);
    if (available < length)
        SDAL_FAIL(sdal, "I2C read of %u bytes from 0x%x returned %u bytes.\n", length, dev_addr, available);
    return (int)count;
}

int kelvra_sdra_i2c_write_fn(Sdal_t *sdal, uint dev_addr, uint length, unsigned char *bytes)
{
    std::string command = "i2c w ";
    char part[8];
    snprintf(part, sizeof part, "%x", dev_addr);
    command += part;
    for (uint i = 0; i < length; i++) {
        snprintf(part, sizeof part, " %02x", bytes[i]);
        command += part;
    }
    const char *reply = kelvra_sdra_send_command(sdal, command.c_str());
    if (strncmp(reply, "Address 0x", 10) != 0)
        return -1;
    const char *colon = strrchr(reply, ':');
    return colon ? (int)strtol(colon + 1, nullptr, 10) : -1;
}

uint kelvra_sdra_mdio_fn(Sdal_t *sdal, int op, uint port, uint device, uint reg_addr, uint data)
{
    char command[48];
    switch (op) {
    case 0:
        snprintf(command, sizeof command, "mdio a %u %u 0x%x", port, device, reg_addr);
        return (uint)kelvra_sdra_send_command_options_int(sdal, command, 0);
    case 1:
        snprintf(command, sizeof command, "mdio w %u %u 0x%x", port, device, data);
        return (uint)kelvra_sdra_send_command_options_int(sdal, command, 0);
    case 2:
        snprintf(command, sizeof command, "mdio r %u %u", port, device);
        return (uint)kelvra_sdra_send_command_int(sdal, command);
    default:
        snprintf(command, sizeof command, "mdio wait %u %u", port, device);
        return (uint)kelvra_sdra_send_command_int(sdal, command);
    }
}

} // extern "C"

// The library's one logging path: counting, demotion and upgrade of errors and
// warnings, message prefixes, stream logging, the in-handle log and reply
// buffers, failure reporting and the caller-owned growing buffer.
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "sdal.h"

namespace {

const int kPrintfBufSize = 4096;
const int kRecommendedMax = 65536;

// Appends text to one of the handle's growing buffers (log or data_char),
// growing it when short and shrinking it when much room is wasted; answers
// the offset the text landed at, or -1 when the buffer was lost. The note on
// a resize is logged only once the text is in: the note goes through the log
// itself and may land in, and resize, this very buffer.
int GrowingAppend(Sdal_t *sdal, char **buf, char **end, int *size, const char *text, int length, const char *what)
{
    const int used = *buf ? (int)(*end - *buf) : 0;
    const int needed = used + length + 1;
    int grew = 0, wasted = 0;
    if (needed > *size) {
        const int grown = needed + 2 * used;
        char *bigger = (char *)realloc(*buf, (size_t)grown);
        if (!bigger) {
            free(*buf);
            *buf = *end = nullptr;
            *size = 0;
            return -1;
        }
        grew = grown - *size;
        *buf = bigger;
        *end = bigger + used;
        *size = grown;
    } else if (*size - needed > needed + 2 * used + 1024) {
        const int shrunk = needed + 1024;
        char *smaller = (char *)realloc(*buf, (size_t)shrunk);
        if (!smaller) {
            free(*buf);
            *buf = *end = nullptr;
            *size = 0;
            return -1;
        }
        wasted = *size - needed;
        *buf = smaller;
        *end = smaller + used;
        *size = shrunk;
    }
    if (!*buf)
        return -1;
    memcpy(*end, text, (size_t)length);
    *end += length;
    **end = '\0';
    const int size_now = *size;
    if (grew)
        sdal_log_printf(sdal, SDAL_DEBUG8, __func__, __LINE__, "Allocating %d additional bytes to %s. Size is now %d bytes.\n",
                        grew, what, size_now);
    else if (wasted)
        sdal_log_printf(sdal, SDAL_DEBUG5, __func__, __LINE__, "Wasted %d bytes in %s. Buffer resized to %d bytes.\n", wasted,
                        what, size_now);
    return used;
}

void StreamOut(Sdal_t *sdal, const char *message)
{
    const char *name = sdal->log_file_name;
    if (!name || strcmp(name, "0") == 0) {
        fputs(message, stdout);
        return;
    }
    FILE *file = fopen(name, "a");
    if (!file) {
        // Logged without stream logging so the failure cannot loop back here.
        const uint saved = sdal->stream_logging;
        sdal->stream_logging = 0;
        sdal_log_printf(sdal, SDAL_WARNING, __func__, __LINE__, "Cannot open %s \n", name);
        sdal->stream_logging = saved;
        return;
    }
    fputs(message, file);
    fclose(file);
}

} // namespace

extern "C" {

int sdal_built_in_logging_fn(Sdal_t *sdal, int log_sel, const char *text, int length)
{
    if (log_sel == SDAL_DATA_CHAR || log_sel == SDAL_DATA_CHAR_ADD) {
        GrowingAppend(sdal, &sdal->data_char, &sdal->data_char_end, &sdal->data_char_size, text, length, "data_char log");
        return 0;
    }
    const int offset = GrowingAppend(sdal, &sdal->log, &sdal->log_end, &sdal->log_size, text, length, "SDAL log");
    if (offset < 0 || !sdal->log || offset > (int)(sdal->log_end - sdal->log)) {
        sdal->log_last_entry = sdal->log_last_error = nullptr;
        return 0;
    }
    sdal->log_last_entry = sdal->log + offset;
    if (log_sel == SDAL_ERROR || log_sel == SDAL_WARNING)
        sdal->log_last_error = sdal->log_last_entry;
    return 0;
}

void sdal_log_add(Sdal_t *sdal, int log_sel, const char *text, const char *caller, int line)
{
    if (!sdal || !text)
        return;
    if (log_sel == SDAL_ERROR || log_sel == SDAL_WARNING) {
        if (sdal->suppress_errors > 0) {
            log_sel = SDAL_DEBUG1;
        } else if (log_sel == SDAL_WARNING && sdal->upgrade_warnings) {
            log_sel = SDAL_ERROR;
            sdal->errors++;
            sdal->return_code--;
        } else if (log_sel == SDAL_WARNING) {
            sdal->warnings++;
        } else {
            sdal->errors++;
        }
    }
    if (log_sel >= 0 && log_sel <= 15 && (int)(sdal->debug & 0xF) < log_sel)
        return;
    if (!caller)
        caller = "";
    const int length = (int)strlen(text);
    if (length > kRecommendedMax)
        sdal_log_printf(sdal, SDAL_WARNING, __func__, __LINE__,
                        "Call to sdal_log_add from %s:%d (log_sel: %d) exceeds recommended max size (%d > %d).\n", caller,
                        line, log_sel, length, kRecommendedMax);
    if (log_sel == SDAL_DATA_CHAR || log_sel == SDAL_DATA_CHAR_ADD) {
        if (log_sel == SDAL_DATA_CHAR && sdal->data_char) {
            sdal->data_char_end = sdal->data_char;
            sdal->data_char[0] = '\0';
        }
        sdal_built_in_logging_fn(sdal, log_sel, text, length);
        return;
    }
    char prefix[96] = "";
    if (*caller) {
        char stamp[16] = "";
        if (sdal->log_time_stamps)
            sdal_local_strftime(stamp, sizeof stamp, " %H:%M:%S");
        snprintf(prefix, sizeof prefix, "%s (%s:%d%s): ", sdal_log_type_to_str(log_sel), caller, line, stamp);
    } else if (line) {
        snprintf(prefix, sizeof prefix, "%s: ", sdal_log_type_to_str(log_sel));
    }
    const size_t prefix_len = strlen(prefix);
    char *message = (char *)malloc(prefix_len + (size_t)length + 1);
    if (!message)
        return;
    memcpy(message, prefix, prefix_len);
    memcpy(message + prefix_len, text, (size_t)length + 1);
    const int message_len = (int)(prefix_len + (size_t)length);
    const bool debug_level = log_sel >= 0 && log_sel <= 15;
    if ((debug_level || log_sel == SDAL_INFO) && sdal->stream_logging)
        StreamOut(sdal, message);
    if ((log_sel == SDAL_ERROR || log_sel == SDAL_WARNING) && sdal->stream_err_logging)
        fputs(message, stderr);
    if (sdal->log_fn && (!debug_level || sdal->debug_to_log_fn))
        sdal->log_fn(sdal, log_sel, message, message_len);
    free(message);
}

void sdal_log_vprintf(Sdal_t *sdal, int log_sel, const char *caller, int line, const char *fmt, va_list ap)
{
    if (!sdal)
        return;
    if (log_sel >= 0 && log_sel <= 15 && (int)(sdal->debug & 0xF) < log_sel)
        return;
    char buf[kPrintfBufSize];
    const int wrote = vsnprintf(buf, sizeof buf, fmt, ap);
    sdal_log_add(sdal, log_sel, buf, caller, line);
    if (wrote > kPrintfBufSize - 2) {
        sdal_log_add(sdal, SDAL_WARNING, "\n", caller, line);
        sdal_log_printf(sdal, SDAL_WARNING, caller, line,
                        "Output truncated.  Call to sdal_log_printf from %s:%d (log_sel: %s) reached max buffer size "
                        "(SDAL_LOG_PRINTF_BUF_SIZE=%d). This size may be increased by editing the sdal.h file.\n",
                        caller ? caller : "", line, sdal_log_type_to_str(log_sel), kPrintfBufSize);
    }
}

void sdal_log_printf(Sdal_t *sdal, int log_sel, const char *caller, int line, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    sdal_log_vprintf(sdal, log_sel, caller, line, fmt, ap);
    va_end(ap);
}

int sdal_fail(Sdal_t *sdal, const char *caller, int line, const char *fmt, ...)
{
    if (!sdal)
        return -1;
    va_list ap;
    va_start(ap, fmt);
    sdal_log_vprintf(sdal, SDAL_ERROR, caller, line, fmt, ap);
    va_end(ap);
    sdal->return_code = sdal->return_code > 0 ? -1 : sdal->return_code - 1;
    return -1;
}

char *sdal_log_get(Sdal_t *sdal) { return sdal->log; }

void sdal_log_clear(Sdal_t *sdal)
{
    sdal->errors = 0;
    sdal->warnings = 0;
    sdal->log_end = sdal->log_last_entry = sdal->log_last_error = sdal->log;
    if (sdal->log)
        sdal->log[0] = '\0';
}

void sdal_start_file_logging(Sdal_t *sdal, const char *name)
{
    free(sdal->log_file_name);
    sdal->log_file_name = name ? strdup(name) : nullptr;
}

void sdal_stop_file_logging(Sdal_t *sdal)
{
    free(sdal->log_file_name);
    sdal->log_file_name = nullptr;
}

int sdal_buf_add(Sdal_t *sdal, char **buf, char **end, int *size, const char *fmt, ...)
{
    const int kStep = 5121;
    if (!*buf) {
        *buf = (char *)sdal_malloc(sdal, kStep, "sdal_buf_add");
        if (!*buf)
            return 0;
        *size = kStep;
        *end = *buf;
        **buf = '\0';
    }
    int used = (int)(*end - *buf);
    if (*size - used <= 4095) {
        const int grown = used + kStep;
        char *bigger = (char *)sdal_realloc(sdal, *buf, (size_t)grown, "sdal_buf_add");
        if (!bigger)
            return 0;
        SDAL_LOG(sdal, SDAL_DEBUG8, "Allocating %d additional bytes to user supplied buffer. Size is now %d bytes.\n",
                 grown - *size, grown);
        *buf = bigger;
        *end = bigger + used;
        *size = grown;
    }
    // At most 4096 characters, and never more than the room left with its NUL.
    const int room = *size - (int)(*end - *buf);
    const int limit = room < 4097 ? room : 4097;
    va_list ap;
    va_start(ap, fmt);
    int wrote = vsnprintf(*end, (size_t)limit, fmt, ap);
    va_end(ap);
    if (wrote < 0)
        wrote = 0;
    if (wrote > limit - 1)
        wrote = limit - 1;
    *end += wrote;
    return wrote;
}

} // extern "C"

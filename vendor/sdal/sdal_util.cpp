// Small helpers shared by the library: memory with failure reports, text
// compares and edits, bit texts, local time, whole-file reads and the one
// clock hook every sleep of the library goes through.
#include <ctype.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "sdal.h"

namespace {

sdal_sleep_hook_t g_sleep_hook;
void *g_sleep_context;

} // namespace

extern "C" {

void sdal_set_sleep_hook(sdal_sleep_hook_t hook, void *context)
{
    g_sleep_hook = hook;
    g_sleep_context = context;
}

void ms_sleep(uint milliseconds)
{
    if (g_sleep_hook) {
        g_sleep_hook(g_sleep_context, milliseconds);
        return;
    }
    struct timespec wait = {(time_t)(milliseconds / 1000), (long)(milliseconds % 1000) * 1000000L};
    while (nanosleep(&wait, &wait) != 0) {
    }
}

void *sdal_malloc(Sdal_t *sdal, size_t size, const char *purpose)
{
    void *ptr = malloc(size);
    if (!ptr)
        SDAL_FAIL(sdal, "Cannot malloc() %u bytes for %s.\n", (uint)size, purpose ? purpose : "unknown");
    return ptr;
}

void *sdal_realloc(Sdal_t *sdal, void *ptr, size_t size, const char *purpose)
{
    void *bigger = realloc(ptr, size);
    if (!bigger)
        SDAL_FAIL(sdal, "Cannot realloc() %u bytes for %s.\n", (uint)size, purpose ? purpose : "unknown");
    return bigger;
}

void sdal_free(Sdal_t *sdal, void *ptr, const char *purpose)
{
    if (!ptr) {
        if (purpose)
            SDAL_FAIL(sdal, "Free NULL ptr for %s\n", purpose);
        else
            SDAL_FAIL(sdal, "Free NULL ptr for unknown.\n");
        return;
    }
    free(ptr);
}

char *sdal_strdup(Sdal_t *sdal, const char *text)
{
    if (!text)
        return nullptr;
    const size_t length = strlen(text) + 1;
    char *copy = (char *)sdal_malloc(sdal, length, "sdal_strdup");
    if (copy)
        memcpy(copy, text, length);
    return copy;
}

int sdal_strcasecmp(const char *a, const char *b)
{
    for (;; a++, b++) {
        const int ca = tolower((unsigned char)*a), cb = tolower((unsigned char)*b);
        if (ca != cb || ca == 0)
            return ca - cb;
    }
}

int sdal_strncasecmp(const char *a, const char *b, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        const int ca = tolower((unsigned char)a[i]), cb = tolower((unsigned char)b[i]);
        if (ca != cb || ca == 0)
            return ca - cb;
    }
    return 0;
}

const char *sdal_strcasestr(const char *haystack, const char *needle)
{
    if (!haystack || !needle)
        return nullptr;
    const size_t length = strlen(needle);
    for (; *haystack; haystack++) {
        if (sdal_strncasecmp(haystack, needle, length) == 0)
            return haystack;
    }
    return length == 0 ? haystack : nullptr;
}

char *sdal_str_rep(char *text, char from, char to)
{
    for (char *at = text; at && *at; at++) {
        if (*at == from)
            *at = to;
    }
    return text;
}

char *sdal_strtok_r(char *text, const char *separators, char **state) { return strtok_r(text, separators, state); }

char *sdal_hex_2_bin(char *buffer, uint value, int underscores, int bits)
{
    if (bits > 32 || bits < 0)
        return nullptr;
    char *at = buffer;
    for (int bit = bits - 1; bit >= 0; bit--) {
        *at++ = (value >> bit) & 1 ? '1' : '0';
        if (underscores && bit > 0 && bit % 8 == 0)
            *at++ = '_';
    }
    *at = '\0';
    return buffer;
}

size_t sdal_local_strftime(char *buffer, size_t size, const char *format)
{
    const time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    return strftime(buffer, size, format, &local);
}

char *sdal_read_file(Sdal_t *sdal, const char *path)
{
    FILE *file = path ? fopen(path, "rb") : nullptr;
    if (!file) {
        SDAL_LOG(sdal, SDAL_DEBUG1, "Could not open file: %s\n", path ? path : "");
        return nullptr;
    }
    fseek(file, 0, SEEK_END);
    const long size = ftell(file);
    fseek(file, 0, SEEK_SET);
    char *data = size >= 0 ? (char *)sdal_malloc(sdal, (size_t)size + 1, path) : nullptr;
    if (!data) {
        fclose(file);
        return nullptr;
    }
    const size_t got = fread(data, 1, (size_t)size, file);
    fclose(file);
    data[got] = '\0';
    SDAL_LOG(sdal, SDAL_DEBUG1, "Reading %d bytes from file: %s\n", (int)got, path);
    return data;
}

} // extern "C"

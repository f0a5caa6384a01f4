// The phase table of an eye: parsed from the text after "phase_data:", either
// from a whole file or from the setting of an eye data file.
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "sdal_eye.h"

namespace {

// Two UI of native phase steps at the finest resolution is far below this; a
// larger count is a damaged file, not a table.
const unsigned kMaxPhaseEntries = 1u << 16;

const char *SkipComma(const char *at)
{
    while (*at == ' ' || *at == '\t')
        at++;
    if (*at == ',')
        at++;
    return at;
}

} // namespace

extern "C" {

// Reads "count, k, centre, <k-1 skipped>, entries..." into the record; 1 when
// every entry was read, 0 when some were missing, -1 for a refused count.
int kelvra_serdes_eye_parse_phase(Sdal_t *sdal, const char *text, Kelvra_serdes_eye_data_t *data)
{
    unsigned count = 0, k = 0;
    float center = 0;
    int used = 0;
    if (sscanf(text, "%9u%n", &count, &used) != 1)
        return 0;
    text = SkipComma(text + used);
    if (sscanf(text, "%9u%n", &k, &used) != 1)
        return 0;
    text = SkipComma(text + used);
    if (sscanf(text, "%9f%n", &center, &used) != 1)
        return 0;
    text = SkipComma(text + used);
    if (count > kMaxPhaseEntries) {
        SDAL_FAIL(sdal, "Phase table of %u entries refused (at most %u).\n", count, kMaxPhaseEntries);
        return -1;
    }
    for (unsigned skip = 1; skip < k && *text; skip++) {
        const char *comma = strchr(text, ',');
        text = comma ? comma + 1 : text + strlen(text);
    }
    float *table = nullptr;
    if (count > 0) {
        table = (float *)sdal_realloc(sdal, data->ed_phase_table, count * sizeof(float), "ed_phase_table");
        if (!table)
            return -1;
        memset(table, 0, count * sizeof(float));
    } else if (data->ed_phase_table) {
        sdal_free(sdal, data->ed_phase_table, "ed_phase_table");
    }
    data->ed_phase_table = table;
    data->ed_phase_count = count;
    data->ed_phase_center = center;
    unsigned read = 0;
    for (; read < count; read++) {
        if (sscanf(text, "%9f%n", &table[read], &used) != 1)
            break;
        text = SkipComma(text + used);
    }
    return read == count ? 1 : 0;
}

int kelvra_serdes_eye_data_read_phase(Sdal_t *sdal, const char *path, Kelvra_serdes_eye_data_t *data)
{
    char *text = sdal_read_file(sdal, path);
    if (!text) {
        SDAL_FAIL(sdal, "Can't open \"%s\": %s\n", path, strerror(errno));
        return -1;
    }
    const char *at = strstr(text, "phase_data:");
    if (!at) {
        SDAL_FAIL(sdal, "Can't find \"phase_data:\" in file \"%s\"\n", path);
        sdal_free(sdal, text, path);
        return -1;
    }
    const int result = kelvra_serdes_eye_parse_phase(sdal, at + strlen("phase_data:"), data);
    sdal_free(sdal, text, path);
    return result == 1 ? 1 : -1;
}

} // extern "C"

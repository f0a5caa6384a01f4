// The eye data file reader: settings by name, the data lines of the test and
// mission channels, the values that follow from the settings, and the
// derived values recomputed as after a capture.
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include "sdal_eye_internal.h"

#ifdef _WIN32
// The Windows runtime has no getline: the line with its line feed, the
// buffer grown as needed; -1 at the end of the file.
static ssize_t getline(char **line, size_t *capacity, FILE *file)
{
    size_t used = 0;
    for (int c = fgetc(file); c != EOF; c = fgetc(file)) {
        if (used + 2 > *capacity) {
            const size_t grown = *capacity ? *capacity * 2 : 128;
            char *bigger = (char *)realloc(*line, grown);
            if (!bigger)
                return -1;
            *line = bigger;
            *capacity = grown;
        }
        (*line)[used++] = (char)c;
        if (c == '\n')
            break;
    }
    if (used == 0)
        return -1;
    (*line)[used] = '\0';
    return (ssize_t)used;
}
#endif

using namespace sdal_eye;

namespace {

const size_t kHwLogSize = 300;

enum Kind {
    kI32, kU32, kDivisor, kF32, kF64, kDwell, kText, kHardware, kEyeCount, kXCenterList, kRowList, kXCenterAt,
    kRowAt, kRowOfThird, kEyeType, kCmpMode, kPhase
};

struct Setting {
    const char *name;
    Kind kind;
    size_t offset; // field of the record
    long limit;    // upper clamp of kU32 (0: none), or the eye index of kXCenterAt and kRowAt
};

#define FIELD(f) offsetof(Kelvra_serdes_eye_data_t, f)
const Setting kSettings[] = {
    {"eye_count", kEyeCount, FIELD(ed_eye_count), 0},
    {"x.width", kU32, FIELD(ed_width), 0},
    {"y.height", kU32, FIELD(ed_height), 0},
    {"x.width_mUI", kU32, FIELD(ed_width_mUI), 0},
    {"y.height_mV", kU32, FIELD(ed_height_mV), 0},
    {"x.UI", kI32, FIELD(ed_x_UI), 0},
    {"x.step", kDivisor, FIELD(ed_x_step), 0},
    {"x.resolution", kDivisor, FIELD(ed_x_resolution), 0},
    {"x.min", kI32, FIELD(ed_x_min), 0},
    {"x.max", kI32, FIELD(ed_x_max), 0},
    {"x.shift", kI32, FIELD(ed_x_shift), 0},
    {"x.sbm_center", kI32, FIELD(ed_x_sbm_center), 0},
    {"x.points", kU32, FIELD(ed_x_points), KELVRA_EYE_MAX_COLUMNS},
    {"x.center", kXCenterList, 0, 0},
    {"x.center0-1", kXCenterAt, 0, 0},
    {"x.center1-2", kXCenterAt, 0, 1},
    {"x.center2-3", kXCenterAt, 0, 2},
    {"y.resolution", kU32, FIELD(ed_y_resolution), 0},
    {"y.step", kDivisor, FIELD(ed_y_step), 0},
    {"y.min", kI32, FIELD(ed_y_min), 0},
    {"y.mission_step", kU32, FIELD(ed_y_mission_step), 0},
    {"y.mission_min", kI32, FIELD(ed_y_mission_min), 0},
    {"y.points", kU32, FIELD(ed_y_points), KELVRA_EYE_MAX_ROWS},
    {"y.mission_points", kU32, FIELD(ed_y_mission_points), KELVRA_EYE_MAX_ROWS},
    {"y.center_row", kRowList, 0, 0},
    {"y.center0-1", kRowAt, 0, 0},
    {"y.center1-2", kRowAt, 0, 1},
    {"y.center2-3", kRowOfThird, 0, 2},
    {"SBus_address", kHardware, 0, 0},
    {"JTAG_ID", kHardware, 0, 0},
    {"Process_ID", kHardware, 0, 0},
    {"SBus_master", kHardware, 0, 0},
    {"SerDes", kHardware, 0, 0},
    {"center_data", kText, FIELD(ed_phase_center_log), 0},
    {"phase_data", kPhase, 0, 0},
    {"user_comment", kText, FIELD(ed_comment), 0},
    {"eye_type", kEyeType, FIELD(ed_eye_type), 0},
    {"compare_mode", kCmpMode, FIELD(ed_cmp_mode), 0},
    {"fast_dynamic", kI32, FIELD(ed_fast_dynamic), 0},
    {"center_options", kI32, FIELD(ed_center_options), 0},
    {"error_threshold", kI32, FIELD(ed_error_threshold), 0},
    {"dc_balance", kF32, FIELD(ed_dc_balance), 0},
    {"trans_density", kF32, FIELD(ed_trans_density), 0},
    {"avdd", kF32, FIELD(ed_avdd), 0},
    {"dac_scale", kF64, FIELD(ed_dac_scale), 0},
    {"min_dwell_bits", kDwell, FIELD(ed_min_dwell_bits), 0},
    {"max_dwell_bits", kDwell, FIELD(ed_max_dwell_bits), 0},
};
#undef FIELD

const char kNameEnds[] = ": \t\r\n=";
const char kValueSkip[] = " \t\r\n=";

struct Reader {
    Sdal_t *sdal;
    const char *path;
    Kelvra_serdes_eye_data_t *data;
    char *hw;
    size_t hw_used;
    bool data_lines;
    bool refused;
    int count;
};

template <typename T> T &At(Kelvra_serdes_eye_data_t *data, size_t offset)
{
    return *reinterpret_cast<T *>(reinterpret_cast<char *>(data) + offset);
}

// Up to six integers separated by commas and blanks.
int IntList(const char *value, long out[KELVRA_EYE_MAX_EYES])
{
    int n = 0;
    const char *at = value;
    while (n < KELVRA_EYE_MAX_EYES && *at) {
        char *end;
        const long number = strtol(at, &end, 0);
        if (end == at)
            break;
        out[n++] = number;
        at = end + strspn(end, ", \t");
    }
    return n;
}

void Refuse(Reader *r, const char *name, const char *value)
{
    SDAL_FAIL(r->sdal, "File %s: %s value %s refused.\n", r->path, name, value);
    r->refused = true;
}

void AddHardware(Reader *r, const char *name, const char *value)
{
    const int pad = 15 - (int)strlen(name);
    char line[kHwLogSize];
    const int length = snprintf(line, sizeof line, "%s:%*s%s\n", name, pad > 0 ? pad : 0, "", value);
    if (length < 0 || r->hw_used + (size_t)length + 1 > kHwLogSize) {
        SDAL_LOG(r->sdal, SDAL_WARNING, "Hardware line \"%s\" dropped: the hardware text is full.\n", name);
        return;
    }
    memcpy(r->hw + r->hw_used, line, (size_t)length + 1);
    r->hw_used += (size_t)length;
}

void ReplaceText(Reader *r, char **field, const char *value)
{
    char *copy = sdal_strdup(r->sdal, value);
    if (!copy)
        return;
    if (*field)
        sdal_free(r->sdal, *field, "eye text");
    *field = copy;
}

void Apply(Reader *r, const Setting &s, const char *value)
{
    Kelvra_serdes_eye_data_t *data = r->data;
    const long number = strtol(value, nullptr, 0);
    long list[KELVRA_EYE_MAX_EYES];
    switch (s.kind) {
    case kI32:
        At<int>(data, s.offset) = (int)number;
        break;
    case kU32:
        At<uint>(data, s.offset) = s.limit && (unsigned long)number > (unsigned long)s.limit ? (uint)s.limit : (uint)number;
        break;
    case kDivisor:
        // A step or resolution divides: one past 32 bits or negative would
        // wrap round to another, 4294967296 to 0.
        if (const long long wide = strtoll(value, nullptr, 0); wide <= 0 || wide > 0xFFFFFFFFll)
            Refuse(r, s.name, value);
        else
            At<uint>(data, s.offset) = (uint)wide; // a 32-bit long would cut it at 2^31 - 1
        break;
    case kF32:
        sscanf(value, "%20f", &At<float>(data, s.offset));
        break;
    case kF64:
        sscanf(value, "%20lf", &At<double>(data, s.offset));
        break;
    case kDwell: {
        float bits = 0;
        if (sscanf(value, "%20g", &bits) == 1)
            At<int64_t>(data, s.offset) = (int64_t)bits;
        break;
    }
    case kText:
        ReplaceText(r, &At<char *>(data, s.offset), value);
        break;
    case kHardware:
        AddHardware(r, s.name, value);
        break;
    case kEyeCount:
        // The record holds six eyes: 1 (NRZ), 3 or 6 (PAM4) only.
        if (number == 1 || number == 3 || number == 6)
            data->ed_eye_count = (int)number;
        else
            Refuse(r, s.name, value);
        break;
    case kXCenterList:
        for (int i = 0, n = IntList(value, list); i < n; i++)
            data->ed_x_center[i] = (int)list[i];
        break;
    case kRowList:
        for (int i = 0, n = IntList(value, list); i < n; i++)
            data->ed_hbtc[i].hbtc_data_row = (int)list[i];
        break;
    case kXCenterAt:
        data->ed_x_center[s.limit] = (int)number;
        break;
    case kRowAt:
        data->ed_hbtc[s.limit].hbtc_data_row = (int)number;
        break;
    case kRowOfThird:
        data->ed_hbtc[s.limit].hbtc_data_row = (int)number;
        if (number != -1)
            data->ed_eye_count = 3;
        break;
    case kEyeType:
        sdal_str_to_eye_type(value, &data->ed_eye_type);
        break;
    case kCmpMode:
        sdal_str_to_cmp_mode(value, &data->ed_cmp_mode);
        break;
    case kPhase:
        if (kelvra_serdes_eye_parse_phase(r->sdal, value, data) < 0)
            r->refused = true;
        break;
    }
}

// One settings line: name, value, and the switch to data lines.
void SettingLine(Reader *r, char *line)
{
    char *name = line + strspn(line, kNameEnds);
    if (!*name)
        return;
    char *name_end = name + strcspn(name, kNameEnds);
    char *value = name_end;
    if (*value)
        value++;
    value += strspn(value, kValueSkip);
    value[strcspn(value, "\r\n")] = '\0';
    size_t length = strlen(value);
    while (length > 0 && (value[length - 1] == ' ' || value[length - 1] == '\t'))
        value[--length] = '\0';
    *name_end = '\0';
    const bool has_value = *value && *value != '#';
    r->count++;
    SDAL_LOG(r->sdal, SDAL_DEBUG4, "count=%d, name=\"%s\", str_val=\"%s\", value=%ld\n", r->count, name, value,
             strtol(value, nullptr, 0));
    if (name[0] == '#') {
        // The comment's text starts after the '#': with the name itself when it
        // runs on ("#Phase"), else with the value.
        const char *text = name[1] ? name + 1 : value;
        char joined[64];
        if (name[1]) {
            snprintf(joined, sizeof joined, "%s %s", name + 1, value);
            text = joined;
        }
        if (strncmp(text, "Phase", 5) == 0 && strlen(text) > 6 && strstr(text + 6, "index")) {
            if (allocate_eye_arrays(r->sdal, r->data) != 0)
                r->refused = true;
            r->data_lines = true;
        }
        return;
    }
    if (!has_value)
        return;
    for (const Setting &s : kSettings) {
        if (strcmp(s.name, name) == 0) {
            Apply(r, s, value);
            return;
        }
    }
}

// One data line; false when it ends the data.
bool DataLine(Reader *r, char *line)
{
    Kelvra_serdes_eye_data_t *data = r->data;
    char *tokens[4];
    int n = 0;
    char *state = nullptr;
    for (char *tok = strtok_r(line, " ,\t\r\n", &state); tok; tok = strtok_r(nullptr, " ,\t\r\n", &state)) {
        if (n < 4)
            tokens[n] = tok;
        n++;
    }
    if (n == 0)
        return true;
    if (tokens[0][0] == '#') {
        return !(n >= 2 && (strcmp(tokens[1], "BATHTUB") == 0 || strcmp(tokens[1], "Horizontal") == 0 ||
                            strcmp(tokens[1], "Vertical") == 0));
    }
    if (n < 3)
        return true;
    long x = strtol(tokens[0], nullptr, 0);
    long y = strtol(tokens[1], nullptr, 0);
    const int64_t errors = strtoll(tokens[2], nullptr, 0);
    int64_t bits = n == 3 ? data->ed_max_dwell_bits : strtoll(tokens[3], nullptr, 0);
    if (errors < 0)
        bits = 0;
    if (x < -KELVRA_EYE_MAX_EYES)
        x = -KELVRA_EYE_MAX_EYES;
    if (x > (long)data->ed_x_points - 1)
        x = (long)data->ed_x_points - 1;
    if (y > (long)data->ed_y_resolution - 1)
        y = (long)data->ed_y_resolution - 1;
    const bool in_test = x >= 0 && y >= 0 && y < (long)data->ed_y_points;
    const bool in_mission = x < 0 && x >= -data->ed_eye_count && y >= 0 && y < (long)data->ed_y_resolution &&
                            y < KELVRA_EYE_MAX_ROWS;
    if (in_test && data->ed_errorsp) {
        data->ed_errorsp[Index(data, (int)x, (int)y)] = errors;
        data->ed_bitsp[Index(data, (int)x, (int)y)] = bits;
    } else if (in_mission) {
        data->ed_mission_errors[-x - 1][y] = errors;
        data->ed_mission_bits[-x - 1][y] = bits;
    } else {
        SDAL_LOG(r->sdal, SDAL_WARNING, "Warning: Data index out of range at [%d,%u]\n", (int)x, (uint)y);
    }
    return true;
}

void Finish(Reader *r, float own_avdd)
{
    Kelvra_serdes_eye_data_t *data = r->data;
    data->ed_y_center_point = data->ed_y_min + (int)data->ed_y_step * (((int)data->ed_y_points - 1) / 2);
    if (data->ed_avdd == 0)
        data->ed_avdd = 1.0f;
    if (data->ed_dac_scale == 0 && data->ed_y_resolution)
        data->ed_dac_scale = data->ed_avdd * 1000.0 / data->ed_y_resolution;
    if (own_avdd > 0) {
        data->ed_dac_scale *= own_avdd / data->ed_avdd;
        data->ed_avdd = own_avdd;
    }
    if (data->ed_y_mission_points == 0) {
        data->ed_y_mission_points = data->ed_y_points;
        if (data->ed_y_mission_points == 0)
            data->ed_y_mission_min = data->ed_y_min;
    }
    if (data->ed_y_mission_step == 0)
        data->ed_y_mission_step = data->ed_y_step;
    // A file without the density lines was measured with the encoding's own
    // densities, as a capture takes them when none is asked for.
    DefaultDensities(data, data->ed_eye_count > 1);
    if (data->ed_errorsp) {
        if (data->ed_eye_type == EYE_SIZE || data->ed_eye_type == EYE_HEIGHT)
            copy_mission_to_data(data);
        if (data->ed_gather_mean)
            force_mean_eye_points(data);
        serdes_eye_calc_derived(r->sdal, data);
    }
}

} // namespace

extern "C" {

int kelvra_serdes_eye_data_read_file(Sdal_t *sdal, const char *path, Kelvra_serdes_eye_data_t *data)
{
    SDAL_LOG(sdal, SDAL_DEBUG1, "Reading eye data file %s\n", path ? path : "");
    FILE *file = path ? fopen(path, "r") : nullptr;
    if (!file) {
        SDAL_FAIL(sdal, "ERROR opening file %s\n", path ? path : "");
        return -1;
    }
    char *hw = (char *)sdal_malloc(sdal, kHwLogSize, "ed_hw_log");
    if (!hw) {
        fclose(file);
        return -1;
    }
    hw[0] = '\0';
    const float own_avdd = data->ed_avdd;
    kelvra_serdes_eye_data_release(sdal, data);
    kelvra_serdes_eye_data_init(data);
    data->ed_hw_log = hw;
    data->ed_error_threshold = 30;
    data->ed_x_points = 64;
    data->ed_y_points = 64;
    data->ed_cmp_mode = 0x100;
    data->ed_y_resolution = 256;
    data->ed_eye_count = 1;

    Reader reader = {sdal, path, data, hw, 0, false, false, 0};
    char *line = nullptr;
    size_t capacity = 0;
    while (!reader.refused && getline(&line, &capacity, file) >= 0) {
        if (!reader.data_lines)
            SettingLine(&reader, line);
        else if (!DataLine(&reader, line))
            break;
    }
    free(line);
    fclose(file);
    if (!reader.refused)
        Finish(&reader, own_avdd);
    if (!data->ed_hw_log[0]) {
        sdal_free(sdal, data->ed_hw_log, "ed_hw_log");
        data->ed_hw_log = nullptr;
    }
    if ((sdal->debug & 0xF) > 3) {
        for (uint x = 0; x < data->ed_x_points; x++)
            SDAL_LOG(sdal, SDAL_DEBUG4, "mUI[%u] = %f\n", x, mui_from_index(data, (int)x));
    }
    return sdal->return_code;
}

} // extern "C"

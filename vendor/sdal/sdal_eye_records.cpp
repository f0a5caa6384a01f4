// The eye-capture configuration and the eye-data record: construction,
// release, the test arrays, the element accessors, the eye-type names and the
// default analogue supply of each SerDes design.
#include <stdlib.h>
#include <string.h>

#include "sdal_eye.h"

namespace {

// Creates, sizes, reads and frees the record that holds one eye capture, and supplies the capture
// defaults. A record is initialised once, its four point arrays are sized from ed_x_points and
// ed_y_points by allocate_eye_arrays, and release frees whatever it owns. The arrays share one
// column-by-column layout, and the accessors check coordinates before indexing. The name table and
// the supply table are plain lookups. The null name closes this table, since the lookups are given
// no count.
const Sdal_name_t kEyeRecordsEyeType[] = {{"EYE_SIZE", 0}, {"EYE_CROSS", 0}, {"EYE_HEIGHT", 2}, {"EYE_WIDTH", 3},
                                {"EYE_FULL", 4}, {"EYE_VDUAL", 1}, {"EYE_DVOS", 5},   {nullptr, 0}};

// Default supply by design revision; process 0 matches any process.
struct AvddRow {
    uint sdrev;
    uint process;
    float volts;
};
// The first matching row wins, so the PROCESS_F row of revision 3 has to stay ahead of the row for
// any process.
const AvddRow kAvdd[] = {{3, PROCESS_F, 0.9f}, {3, 0, 0.8f}, {2, 0, 0.9f}, {10, 0, 0.9f},
                         {5, 0, 1.2f},         {6, 0, 1.1f}, {7, 0, 1.1f}};

// The sign tests come first because a negative coordinate cast to unsigned would turn into a huge
// one. Presence is tested on ed_errorsp alone, which relies on allocate_eye_arrays leaving the
// four arrays all set or all null.
bool InGrid(const Kelvra_serdes_eye_data_t *data, int x, int y)
{
    return x >= 0 && y >= 0 && (uint)x < data->ed_x_points && (uint)y < data->ed_y_points && data->ed_errorsp;
}

// The range check's failure report; the handle may be null.
void OutOfRange(Sdal_t *sdal, const char *caller, int x, int y, const char *array, const Kelvra_serdes_eye_data_t *data)
{
    if (sdal)
        sdal_fail(sdal, caller, __LINE__, "Index [%d,%d] out of range for %s of %u x %u points.\n", x, y, array,
                  data->ed_x_points, data->ed_y_points);
}

// Clearing the pointer makes a repeated release harmless and lets InGrid reject a released record.
void FreeOwned(Sdal_t *sdal, void **ptr, const char *what)
{
    if (*ptr)
        sdal_free(sdal, *ptr, what);
    *ptr = nullptr;
}

} // namespace

extern "C" {

Kelvra_serdes_eye_config_t *kelvra_serdes_eye_config_construct(Sdal_t *sdal)
{
    auto *config = (Kelvra_serdes_eye_config_t *)sdal_malloc(sdal, sizeof(Kelvra_serdes_eye_config_t), "eye config");
    if (!config)
        return nullptr;
    // Fields without an assignment below start at zero.
    memset(config, 0, sizeof *config);
    config->ec_eye_type = EYE_FULL;
    config->ec_cmp_mode = 0x100;
    config->ec_min_dwell_bits = 5000000;
    config->ec_max_dwell_bits = 200000000;
    config->ec_fast_dynamic = 2;
    config->ec_error_threshold = 30;
    config->ec_x_UI = 1;
    config->ec_x_resolution = 64;
    config->ec_y_points = 129;
    config->ec_y_step_size = 1;
    config->ec_x_auto_scale = 1;
    config->ec_y_auto_scale = 1;
    return config;
}

void kelvra_serdes_eye_config_destruct(Sdal_t *sdal, Kelvra_serdes_eye_config_t *config)
{
    if (config)
        sdal_free(sdal, config, "eye config");
}

// Overwrites the pointers without freeing them, so a record that still owns arrays must be
// released first. The row marker is set separately because zero is a valid row.
void kelvra_serdes_eye_data_init(Kelvra_serdes_eye_data_t *data)
{
    memset(data, 0, sizeof *data);
    for (Kelvra_serdes_eye_hbtc_t &hbtc : data->ed_hbtc)
        hbtc.hbtc_data_row = KELVRA_EYE_BTC_NO_ROW;
}

Kelvra_serdes_eye_data_t *kelvra_serdes_eye_data_construct(Sdal_t *sdal)
{
    auto *data = (Kelvra_serdes_eye_data_t *)sdal_malloc(sdal, sizeof(Kelvra_serdes_eye_data_t), "eye data");
    if (data)
        kelvra_serdes_eye_data_init(data);
    return data;
}

// Frees what the record owns but not the record itself, which may therefore be a caller's
// variable. The point counts keep their values.
void kelvra_serdes_eye_data_release(Sdal_t *sdal, Kelvra_serdes_eye_data_t *data)
{
    FreeOwned(sdal, (void **)&data->ed_errorsp, "ed_errorsp");
    FreeOwned(sdal, (void **)&data->ed_bitsp, "ed_bitsp");
    FreeOwned(sdal, (void **)&data->ed_gradp, "ed_gradp");
    FreeOwned(sdal, (void **)&data->ed_qvalp, "ed_qvalp");
    FreeOwned(sdal, (void **)&data->ed_hw_log, "ed_hw_log");
    FreeOwned(sdal, (void **)&data->ed_comment, "ed_comment");
    FreeOwned(sdal, (void **)&data->ed_phase_center_log, "ed_phase_center_log");
    FreeOwned(sdal, (void **)&data->ed_phase_table, "ed_phase_table");
}

void kelvra_serdes_eye_data_destruct(Sdal_t *sdal, Kelvra_serdes_eye_data_t *data)
{
    if (!data)
        return;
    kelvra_serdes_eye_data_release(sdal, data);
    sdal_free(sdal, data, "eye data");
}

// Resizes the four point arrays to the current point counts and clears them. Returns 0, or -1 with
// all four freed and null, so there is no state in which some exist and others do not.
int allocate_eye_arrays(Sdal_t *sdal, Kelvra_serdes_eye_data_t *data)
{
    // Widening before the multiplication matters: 70000 x 70000 is 4.9e9, which does not fit in 32
    // bits.
    const size_t count = (size_t)data->ed_x_points * data->ed_y_points;
    SDAL_LOG(sdal, SDAL_DEBUG4, "Size: %u x %u\n", data->ed_x_points, data->ed_y_points);
    // An empty grid still gets one element, because a reallocation to size zero may return null
    // and would look like a failure.
    const size_t elements = count ? count : 1;
    const struct {
        void **ptr;
        size_t size;
        const char *name;
    } arrays[] = {{(void **)&data->ed_errorsp, sizeof(int64_t), "ed_errorsp"},
                  {(void **)&data->ed_bitsp, sizeof(int64_t), "ed_bitsp"},
                  {(void **)&data->ed_gradp, sizeof(float), "ed_gradp"},
                  {(void **)&data->ed_qvalp, sizeof(float), "ed_qvalp"}};
    bool failed = false;
    for (const auto &array : arrays) {
        void *grown = sdal_realloc(sdal, *array.ptr, elements * array.size, array.name);
        // A failed reallocation leaves the old block allocated, so its pointer is kept for the
        // clean-up loop to free.
        if (grown)
            *array.ptr = grown;
        failed = failed || !grown;
    }
    // Freeing waits until every array has been tried. On success the clearing is needed because a
    // reallocated block keeps its old contents.
    for (const auto &array : arrays) {
        if (failed)
            FreeOwned(sdal, array.ptr, array.name);
        else
            memset(*array.ptr, 0, elements * array.size);
    }
    if (failed)
        return -1;
    memset(data->ed_mission_errors, 0, sizeof data->ed_mission_errors);
    memset(data->ed_mission_bits, 0, sizeof data->ed_mission_bits);
    return 0;
}

// Returns -2 for a point outside the grid, which cannot be mistaken for a count of zero.
int64_t kelvra_serdes_eye_errors_get(Sdal_t *sdal, const Kelvra_serdes_eye_data_t *data, int x, int y)
{
    if (!InGrid(data, x, y)) {
        OutOfRange(sdal, __func__, x, y, "ed_errorsp", data);
        return -2;
    }
    // Points of one column are adjacent: with 129 rows, x = 3 and y = 5 is element 3 * 129 + 5 =
    // 392.
    return data->ed_errorsp[(size_t)x * data->ed_y_points + (size_t)y];
}

int64_t kelvra_serdes_eye_bits_get(Sdal_t *sdal, const Kelvra_serdes_eye_data_t *data, int x, int y)
{
    if (!InGrid(data, x, y)) {
        OutOfRange(sdal, __func__, x, y, "ed_bitsp", data);
        return -2;
    }
    return data->ed_bitsp[(size_t)x * data->ed_y_points + (size_t)y];
}

float kelvra_serdes_eye_grad_get(Sdal_t *sdal, const Kelvra_serdes_eye_data_t *data, int x, int y)
{
    if (!InGrid(data, x, y)) {
        OutOfRange(sdal, __func__, x, y, "ed_gradp", data);
        return -2.0f;
    }
    return data->ed_gradp[(size_t)x * data->ed_y_points + (size_t)y];
}

float kelvra_serdes_eye_qval_get(Sdal_t *sdal, const Kelvra_serdes_eye_data_t *data, int x, int y)
{
    // A negative x from -1 down to -KELVRA_EYE_MAX_EYES is no grid column. Its Q is computed on
    // request instead of being read from ed_qvalp, and y is limited by KELVRA_EYE_MAX_ROWS rather
    // than by the grid.
    if (x <= -1 && x >= -KELVRA_EYE_MAX_EYES && y >= 0 && y < KELVRA_EYE_MAX_ROWS)
        return serdes_eye_calc_point_qval(data, x, y);
    // Without a handle the caller vouches for the coordinates; the arrays must
    // still be there and the point inside them.
    if (!InGrid(data, x, y)) {
        OutOfRange(sdal, __func__, x, y, "ed_qvalp", data);
        return -100.0f;
    }
    return data->ed_qvalp[(size_t)x * data->ed_y_points + (size_t)y];
}

const char *sdal_eye_type_to_str(int type) { return sdal_value_to_name(kEyeRecordsEyeType, type, "unknown"); }

int sdal_str_to_eye_type(const char *text, int *type) { return sdal_name_to_value(kEyeRecordsEyeType, text, 4, type); }

// Revision 3 gives 0.9 V for PROCESS_F and 0.8 V otherwise; a revision that is not in the table,
// such as 4, gives 1.0 V.
float kelvra_serdes_eye_default_avdd_for(uint sdrev, uint process)
{
    for (const AvddRow &row : kAvdd) {
        if (row.sdrev == sdrev && (row.process == 0 || row.process == process))
            return row.volts;
    }
    return 1.0f;
}

float kelvra_serdes_eye_get_default_avdd(Sdal_t *sdal, uint addr)
{
    const uint sdrev = sdal_get_sdrev(sdal, addr);
    // Bits 12 to 15 of the address select whose process is asked for: 0x2005 passes 2.
    return kelvra_serdes_eye_default_avdd_for(sdrev, sdal_get_process_id(sdal, (addr >> 12) & 0xF));
}

} // extern "C"

// The eye data file writer: settings, the phase table, mission and test data
// lines with their Q values and differences, and the bathtub texts.
#include <errno.h>
#include <string.h>

#include "sdal_eye_internal.h"

using namespace sdal_eye;

namespace {

// Ends a line that WriteGeometry has left open after its last number. The suffix tells the reader
// in which order the values stand; only three and six eyes have one, any other count gets the bare
// text.
void WriteCenterComment(FILE *file, int eyes, const char *what)
{
    const char *list = eyes == 3 ? " (l, m, u)" : eyes == 6 ? " (le, lo, me, mo, ue, uo)" : "";
    fprintf(file, " # Eye center %s%s\n", what, list);
}

// True when the centre row of this eye lies inside the test grid. WriteGeometry asks it about eye
// 1 to decide whether the further eyes are listed at all.
bool RowInGrid(const Kelvra_serdes_eye_data_t *data, int eye)
{
    const int row = data->ed_hbtc[eye].hbtc_data_row;
    return row >= 0 && (uint)row < data->ed_y_points;
}

// Caps the count from above only, which keeps the order array in WriteBathtubs within its size.
// Zero or a negative count passes through and makes the per-eye loops run no times.
int EyeCount(const Kelvra_serdes_eye_data_t *data)
{
    return data->ed_eye_count < KELVRA_EYE_MAX_EYES ? data->ed_eye_count : KELVRA_EYE_MAX_EYES;
}

void WriteHeader(FILE *file, const Kelvra_serdes_eye_data_t *data)
{
    char date[32];
    sdal_local_strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S");
    fprintf(file, "# EYE DIAGRAM DATA\n\nfile_format:    7\n");
    fprintf(file, "SDAL_version:   %s, compiled %s %s\n", SDAL_VERSION, __DATE__, __TIME__);
    fprintf(file, "capture_date:   %s\n", date);
    // Null and empty text are treated alike, so the key never appears without a value. The
    // hardware log below follows the same rule.
    if (data->ed_comment && *data->ed_comment)
        fprintf(file, "user_comment:   %s\n", data->ed_comment);
    fprintf(file, "\n");
    if (data->ed_hw_log && *data->ed_hw_log)
        fprintf(file, "%s\n", data->ed_hw_log);
    fprintf(file, "eye_type:       %s\n", sdal_eye_type_to_str(data->ed_eye_type));
    fprintf(file, "compare_mode:   %s\n\n", sdal_cmp_mode_to_str(data->ed_cmp_mode));
}

void WriteGeometry(FILE *file, const Kelvra_serdes_eye_data_t *data)
{
    const int eyes = EyeCount(data);
    // The count is printed as stored, not capped, and left out when it is zero or negative.
    if (data->ed_eye_count > 0)
        fprintf(file, "eye_count:        %3d\n", data->ed_eye_count);
    fprintf(file, "x.UI:             %3d\n", data->ed_x_UI);
    fprintf(file, "x.resolution:     %3d  # Steps per UI\n", (int)data->ed_x_resolution);
    fprintf(file, "x.points:         %3d  # Data array dimension\n", (int)data->ed_x_points);
    fprintf(file, "x.min:            %3d\n", data->ed_x_min);
    fprintf(file, "x.max:            %3u\n", (uint)data->ed_x_max);
    fprintf(file, "x.step:           %3d\n", (int)data->ed_x_step);
    fprintf(file, "x.sbm_center:     %3d\n", data->ed_x_sbm_center);
    // Midpoint of the scanned range in whole steps, with the manual shift taken out again. With
    // min 10, max 73 and shift 4 it is 83 / 2 = 41, less 4, so 37.
    fprintf(file, "x.adj_center:     %3d  # Relative to sbm_center; before any manual shift\n",
            (data->ed_x_min + data->ed_x_max) / 2 - data->ed_x_shift);
    fprintf(file, "x.center:         %3d", data->ed_x_center[0]);
    // Eye 0 is printed in any case. The row of eye 1 decides for all the others, here and again
    // for y.center_row.
    if (RowInGrid(data, 1)) {
        for (int j = 1; j < eyes; j++)
            fprintf(file, ", %3d", data->ed_x_center[j]);
    }
    WriteCenterComment(file, eyes, "phase");
    fprintf(file, "x.shift:          %3d  # Manual adjustment\n", data->ed_x_shift);
    fprintf(file, "x.width:          %3d\n", (int)data->ed_width);
    fprintf(file, "x.width_mUI:      %3d\n\n", (int)data->ed_width_mUI);
    fprintf(file, "y.resolution:     %3d  # DAC range\n", (int)data->ed_y_resolution);
    fprintf(file, "y.points:         %3d  # Data array dimension\n", (int)data->ed_y_points);
    fprintf(file, "y.step:           %3d\n", (int)data->ed_y_step);
    fprintf(file, "y.min:            %3d  # DAC for y=0\n", data->ed_y_min);
    fprintf(file, "y.mission_points: %3d\n", (int)data->ed_y_mission_points);
    fprintf(file, "y.mission_step:   %3d\n", (int)data->ed_y_mission_step);
    fprintf(file, "y.mission_min:    %3d  # DAC for y=0\n", data->ed_y_mission_min);
    fprintf(file, "y.center_row:     %3d", data->ed_hbtc[0].hbtc_data_row);
    if (RowInGrid(data, 1) && eyes > 1) {
        for (int j = 1; j < eyes; j++)
            fprintf(file, ", %3d", data->ed_hbtc[j].hbtc_data_row);
    }
    WriteCenterComment(file, eyes, eyes == 3 || eyes == 6 ? "y indices" : "y index");
    // DAC value of the middle row, rounded down to a whole row first. With 64 points, step 4 and
    // min 0 the row is 63 / 2 = 31 and the value 124; with 65 points it is row 32 and 128.
    fprintf(file, "y.center:         %3d  # DAC middle\n",
            (((int)data->ed_y_points - 1) / 2) * (int)data->ed_y_step + data->ed_y_min);
    fprintf(file, "y.height:         %3d\n", (int)data->ed_height);
    fprintf(file, "y.height_mV:      %3d\n\n", (int)data->ed_height_mV);
}

void WriteSettings(FILE *file, const Kelvra_serdes_eye_data_t *data)
{
    fprintf(file, "dc_balance:         %g\n", data->ed_dc_balance);
    fprintf(file, "trans_density:      %g\n", data->ed_trans_density);
    fprintf(file, "avdd:               %-.2f     # V\n", data->ed_avdd);
    fprintf(file, "dac_scale:          %g  # mV/step\n\n", data->ed_dac_scale);
    fprintf(file, "error_threshold: %8d\n", data->ed_error_threshold);
    fprintf(file, "min_dwell_bits:  %8g\n", (double)data->ed_min_dwell_bits);
    fprintf(file, "max_dwell_bits:  %8g\n", (double)data->ed_max_dwell_bits);
    fprintf(file, "fast_dynamic:    %8d\n", data->ed_fast_dynamic);
    // Zero means that no options were set, and the line is then left out.
    if (data->ed_center_options)
        fprintf(file, "center_options:  %8d\n", data->ed_center_options);
    if (data->ed_phase_center_log && *data->ed_phase_center_log)
        fprintf(file, "\ncenter_data:  %s\n\n", data->ed_phase_center_log);
    // Both lists depend on the phase table; without one neither line is written. Each list opens
    // with its length, and phase_data puts a constant 1 and the phase centre before the table
    // values.
    if (data->ed_phase_table) {
        fprintf(file, "phase_data: %d,1,%.2f", (int)data->ed_phase_count, data->ed_phase_center);
        for (uint i = 0; i < data->ed_phase_count; i++)
            fprintf(file, ", %.2f", data->ed_phase_table[i]);
        fprintf(file, "\nphase_inl: %u", data->ed_x_points);
        // One value per grid column, computed here from the column index, so this list is as long
        // as ed_x_points and not as the phase table.
        for (uint x = 0; x < data->ed_x_points; x++)
            fprintf(file, ", %.2f", mui_from_index(data, (int)x));
        fprintf(file, "\n");
    }
}

// Writes the mission points first, under negative phase indices, then the test grid. Eye j has
// mission index -1 - j, so eye 0 is -1, and the loop runs from the highest eye down to it.
void WriteData(FILE *file, const Kelvra_serdes_eye_data_t *data)
{
    const int eyes = EyeCount(data);
    fprintf(file, "\n# Phase index, DAC index, Errors, Bits\n");
    if (data->ed_y_mission_points > 1) {
        fputs(eyes == 6   ? "# Mission data (-6=uo, -5=ue, -4=mo, -3=me, -2=lo, -1=le\n"
              : eyes == 3 ? "# Mission data (-3=upper, -2=middle, -1=lower)\n"
                          : "# Mission data:\n",
              file);
        // The row count of column -1 serves for all mission columns; it is separate from
        // ed_y_points, which bounds the test grid below.
        const int rows = RowsOf(data, -1).rows;
        for (int x = -eyes; x <= -1; x++) {
            for (int y = 0; y < rows; y++) {
                // A point without bits was not measured and gets no line. The indices printed are
                // the real ones, so a reader must expect gaps in them.
                if (Bits(data, x, y) == 0)
                    continue;
                const float q = serdes_eye_calc_point_qval(data, x, y);
                fprintf(file, "%3d, %3u, %6s, ", x, (uint)y, sdal_bigint_to_str(Errors(data, x, y)));
                fprintf(file, "%13s %9f", sdal_bigint_to_str(Bits(data, x, y)), q);
                // Q of the row before minus Q of this row: 3.0 followed by 2.5 gives 0.5. Row 0
                // has no predecessor and its line ends after Q.
                if (y > 0)
                    fprintf(file, " %9f", serdes_eye_calc_point_qval(data, x, y - 1) - q);
                fprintf(file, "\n");
            }
        }
    }
    if (data->ed_x_points == 0)
        return;
    fprintf(file, "# Test channel data:\n");
    // The heading is already out at this point, so a capture without these arrays yields an empty
    // test section.
    if (!data->ed_errorsp || !data->ed_qvalp)
        return;
    for (int x = 0; x < (int)data->ed_x_points; x++) {
        for (int y = 0; y < (int)data->ed_y_points; y++) {
            if (Bits(data, x, y) == 0)
                continue;
            // Test points use the stored Q array, while the mission lines above compute Q as they
            // go.
            const float q = data->ed_qvalp[Index(data, x, y)];
            fprintf(file, "%3u, %3u, %6s, ", (uint)x, (uint)y, sdal_bigint_to_str(Errors(data, x, y)));
            fprintf(file, "%13s %9f", sdal_bigint_to_str(Bits(data, x, y)), q);
            if (y > 0)
                fprintf(file, " %9f", data->ed_qvalp[Index(data, x, y - 1)] - q);
            // Difference to the same row one column earlier. Column 0 lacks this value and row 0
            // lacks the one before it, so the indices at the start of the line tell which
            // difference a single trailing value is.
            if (x > 0)
                fprintf(file, " %9f", data->ed_qvalp[Index(data, x - 1, y)] - q);
            fprintf(file, "\n");
        }
    }
}

// Writes the vertical bathtubs of all eyes, then the horizontal ones in the same order, then the
// combined text. With no eyes none of the three is written.
void WriteBathtubs(FILE *file, const Kelvra_serdes_eye_data_t *data)
{
    const int eyes = EyeCount(data);
    if (eyes <= 0)
        return;
    static const int kSixOrder[6] = {4, 5, 2, 3, 0, 1};
    int order[KELVRA_EYE_MAX_EYES];
    // Upper eyes come first. Three eyes go 2, 1, 0; six go in pairs, 4, 5, 2, 3, 0, 1, which keeps
    // the even eye ahead of the odd one within each pair.
    for (int i = 0; i < eyes; i++)
        order[i] = eyes == 6 ? kSixOrder[i] : eyes - 1 - i;
    for (int i = 0; i < eyes; i++)
        kelvra_serdes_eye_vbtc_write(file, &data->ed_vbtc[order[i]]);
    for (int i = 0; i < eyes; i++)
        kelvra_serdes_eye_hbtc_write(file, &data->ed_hbtc[order[i]]);
    kelvra_serdes_eye_btc_write(file, data);
}

} // namespace

extern "C" {

// Writes the sections in their fixed order. The stream's error flag stays set once a write has
// failed, so the one test at the end covers the earlier calls. The stream stays open and belongs
// to the caller.
int kelvra_serdes_eye_data_write(FILE *file, const Kelvra_serdes_eye_data_t *data)
{
    WriteHeader(file, data);
    WriteGeometry(file, data);
    WriteSettings(file, data);
    WriteData(file, data);
    WriteBathtubs(file, data);
    return ferror(file) ? -1 : 0;
}

// Opening with "w" empties a file that already exists. If the open fails, the reason goes to
// stderr and nothing is written.
int kelvra_serdes_eye_data_write_file(const char *path, const Kelvra_serdes_eye_data_t *data)
{
    FILE *file = fopen(path, "w");
    if (!file) {
        fprintf(stderr, "Error opening file \"%s\" for writing: %s.\n", path, strerror(errno));
        return -1;
    }
    kelvra_serdes_eye_data_write(file, data);
    return fclose(file);
}

} // extern "C"

// Bathtub reports of an eye: the horizontal and vertical bathtub texts and the
// combined text with the signal levels, handed to the caller in fixed-size
// buffers, and their file and log outputs.
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include "sdal_eye_internal.h"

namespace {

// Renders bathtub results as text and sends that text to a file or the log. Each format function
// allocates one buffer, fills it through Text, which cuts off whatever does not fit, and returns
// it to a caller who must free it. The write and log functions are thin wrappers that format,
// output and free in one step. A null result means there was nothing to report or no memory, and
// the wrappers then output nothing.
const size_t kBtcTextSize = 1000;
// At minimum field widths the six-eye text takes 444 characters, out of 449 that fit beside the
// terminator. A further line needs a larger size, or the end of the report is lost.
const size_t kCombinedTextSize = 450;

// The BERs and Q values behind the width and height lines (1e-06 onwards).
const struct {
    const char *ber;
    double q;
    // Position in hbtc_width and vbtc_height, so one table serves both reports.
    int index;
} kExtrapolations[] = {{"1e-06", 4.74, 3}, {"1e-10", 6.36, 4}, {"1e-12", 7.03, 5}, {"1e-15", 7.94, 6}, {"1e-17", 8.49, 7}};

const char kWarning[] = "#\n# WARNING: This projection is based on measurements with poor correlation.\n#\n";

// A text buffer of fixed size that never writes past its end.
struct Text {
    char *buf;
    size_t size;
    // Characters written so far without the terminator; it stays at or below size - 1.
    size_t used;
    // The hidden object pointer counts as argument 1 of the format attribute, which makes fmt
    // argument 2 and the values start at 3.
    void Add(const char *fmt, ...) __attribute__((format(printf, 2, 3)))
    {
        if (used + 1 >= size)
            return;
        va_list ap;
        va_start(ap, fmt);
        const int wrote = vsnprintf(buf + used, size - used, fmt, ap);
        va_end(ap);
        // vsnprintf returns the length it wanted, not the length it wrote. With size 1000 and used
        // 990, a 25-character line stores 9 characters and used becomes 999, after which further
        // calls return at once. A negative result leaves used unchanged.
        if (wrote > 0)
            used = used + (size_t)wrote < size ? used + (size_t)wrote : size - 1;
    }
};

// On success the buffer is already a valid string holding one newline, so a report can be returned
// at any later point. On failure there is nothing to free.
bool NewText(Text *text, size_t size)
{
    text->buf = (char *)malloc(size);
    text->size = size;
    text->used = 0;
    if (!text->buf)
        return false;
    text->buf[0] = '\0';
    text->Add("\n");
    return true;
}

// Takes ownership of the text and frees it, so the pointer must not be used afterwards.
void PrintText(FILE *file, char *text)
{
    if (!text)
        return;
    fputs("\n", file);
    fputs(text, file);
    free(text);
}

// Frees the text like PrintText. The caller name and line are passed through, so the log entry
// points at the code that asked for the report.
void LogText(Sdal_t *sdal, int level, const char *caller, int line, char *text)
{
    if (!text)
        return;
    sdal_log_add(sdal, level, text, caller, line);
    free(text);
}

} // namespace

extern "C" {

// Returns null when there are no points and no data row, or when memory runs out. A record with a
// row but without points on both sides still gets a heading and a note.
char *kelvra_serdes_eye_hbtc_format(const Kelvra_serdes_eye_hbtc_t *hbtc)
{
    const bool points = hbtc->hbtc_left_points && hbtc->hbtc_right_points;
    if (!points && hbtc->hbtc_data_row >= KELVRA_EYE_BTC_NO_ROW)
        return nullptr;
    Text text;
    if (!NewText(&text, kBtcTextSize))
        return nullptr;
    const uint half = hbtc->hbtc_x_points / 2;
    // The position against the middle column names the eye. With 129 columns the middle is 64:
    // indexes 70 to 120 give odd, 10 to 55 give even, and 20 to 100 span the middle and get no
    // word.
    const char *side = half < hbtc->hbtc_left_index ? "odd " : half > hbtc->hbtc_right_index ? "even " : "";
    // The row is shown relative to the centre row: of 129 rows the centre is 64, so row 60 prints
    // as -4. The cast to int keeps the subtraction signed.
    text.Add("# Horizontal Bathtub Curve for %seye at %+d mV (%+d rows) from center:\n", side,
             hbtc->hbtc_vert_offset_mv, hbtc->hbtc_data_row - ((int)hbtc->hbtc_total_rows - 1) / 2);
    if (!points) {
        text.Add("\nNOTE: Insufficient data to generate horizontal bathtub information.\n");
        return text.buf;
    }
    // A usable eye has Q rising with x on the left edge and falling on the right. A wrong slope
    // sign or a weak fit on either side adds the warning, but the figures are still printed.
    if (hbtc->hbtc_left_rsq < 0.95 || hbtc->hbtc_right_rsq < 0.95 || hbtc->hbtc_left_slope <= 0 ||
        hbtc->hbtc_right_slope >= 0)
        text.Add("%s", kWarning);
    const double d = hbtc->hbtc_trans_density;
    text.Add("BER/%.3g = Q at eye width of   0 mUI: %4.2e, %5.2f\n", d, hbtc->hbtc_ber_at_0_mui, hbtc->hbtc_q_at_0_mui);
    text.Add("BER/%.3g = Q at eye width of 100 mUI: %4.2e, %5.2f\n", d, hbtc->hbtc_ber_at_100_mui,
             hbtc->hbtc_q_at_100_mui);
    for (const auto &row : kExtrapolations)
        text.Add("Eye width at %s BER/%.3g = Q(%4.2f): %4d mUI\n", row.ber, d, row.q, hbtc->hbtc_width[row.index]);
    text.Add("X-intercept left/right:   %7.1f,    %5.1f  mUI\n", hbtc->hbtc_left_x_intercept,
             hbtc->hbtc_right_x_intercept);
    text.Add("Mean left/right:          %7.1f,    %5.1f  mUI (at Q==0)\n", hbtc->hbtc_left_mean, hbtc->hbtc_right_mean);
    text.Add("Est RJrms left/right:     %7.1f,    %5.1f  mUI\n", hbtc->hbtc_left_rj_rms, hbtc->hbtc_right_rj_rms);
    text.Add("Est DJpp:                 %7.1f            mUI\n", hbtc->hbtc_dj_pp);
    text.Add("Est signal noise ratio:   %8.2f\n", hbtc->hbtc_sig_noise_ratio);
    text.Add("Transition density:       %11.5f\n", hbtc->hbtc_trans_density);
    text.Add("R-squared fit left/right: %9.3f,    %5.3f\n", hbtc->hbtc_left_rsq, hbtc->hbtc_right_rsq);
    text.Add("No. points left/right:    %5u, %8u\n", hbtc->hbtc_left_points, hbtc->hbtc_right_points);
    text.Add("Indexes left/right:       %5u, %8u\n", hbtc->hbtc_left_index, hbtc->hbtc_right_index);
    return text.buf;
}

// Data column -1 stands for the mission data channel, zero and above for a grid column. Anything
// lower, with no points, returns null.
char *kelvra_serdes_eye_vbtc_format(const Kelvra_serdes_eye_vbtc_t *vbtc)
{
    const bool points = vbtc->vbtc_top_points && vbtc->vbtc_bottom_points;
    if (!points && vbtc->vbtc_data_column < -1)
        return nullptr;
    Text text;
    if (!NewText(&text, kBtcTextSize))
        return nullptr;
    const bool six = vbtc->vbtc_eye_count > 3;
    // Six eyes are numbered in even/odd pairs, so index 5 becomes levels 2..3 odd. With up to
    // three eyes the index is the lower level itself: index 1 gives 1..2.
    const int low = six ? vbtc->vbtc_eye_index / 2 : vbtc->vbtc_eye_index;
    const char *side = six ? (vbtc->vbtc_eye_index & 1 ? " odd" : " even") : "";
    if (vbtc->vbtc_data_column < 0)
        text.Add("# Vertical Bathtub Curve (mission data channel; %d..%d%s eye):\n", low, low + 1, side);
    else
        text.Add("# Vertical Bathtub Curve (phase center %+d; %d..%d%s eye):\n",
                 vbtc->vbtc_data_column - (int)(vbtc->vbtc_total_columns / 2), low, low + 1, side);
    if (!points) {
        text.Add("\nNOTE: Insufficient data to generate vertical bathtub information.\n");
        return text.buf;
    }
    // Signs mirror the horizontal case: the inverse slope should be positive at the bottom edge
    // and negative at the top.
    if (vbtc->vbtc_bottom_rsq < 0.95 || vbtc->vbtc_top_rsq < 0.95 || vbtc->vbtc_bottom_inv_slope <= 0 ||
        vbtc->vbtc_top_inv_slope >= 0)
        text.Add("%s", kWarning);
    const double d = vbtc->vbtc_dc_balance;
    text.Add("BER/%g = Q at eye height of  0 mV: %4.2e, %5.2f\n", d, vbtc->vbtc_ber_at_0_mv, vbtc->vbtc_q_at_0_mv);
    text.Add("BER/%g = Q at eye height of 25 mV: %4.2e, %5.2f\n", d, vbtc->vbtc_ber_at_25_mv, vbtc->vbtc_q_at_25_mv);
    // A height of zero or less is left out rather than printed.
    if (vbtc->vbtc_vmean_height > 0)
        text.Add("Eye height (Vmean) at %g BER=Q(%4.2f): %4d mV\n", d, 0.0, vbtc->vbtc_vmean_height);
    for (const auto &row : kExtrapolations)
        text.Add("Eye height at %s BER/%g = Q(%4.2f): %4d mV\n", row.ber, d, row.q, vbtc->vbtc_height[row.index]);
    text.Add("Vsig bottom/top:            %6.1f,  %6.1f  mV\n", vbtc->vbtc_bottom_vsig, vbtc->vbtc_top_vsig);
    text.Add("Vmean bottom/top:           %6.1f,  %6.1f  mV\n", vbtc->vbtc_bottom_vmean, vbtc->vbtc_top_vmean);
    text.Add("Est RNrms bottom/top:       %6.1f,  %6.1f  mV\n", vbtc->vbtc_bottom_rn_rms, vbtc->vbtc_top_rn_rms);
    text.Add("Voltage range:              %7.2f           V\n", vbtc->vbtc_avdd);
    text.Add("Est signal noise ratio:     %7.2f\n", vbtc->vbtc_sig_noise_ratio);
    text.Add("DC balance:                 %9.4f\n", vbtc->vbtc_dc_balance);
    text.Add("R-squared fit bottom/top:   %8.3f,%8.3f\n", vbtc->vbtc_bottom_rsq, vbtc->vbtc_top_rsq);
    text.Add("No. points bottom/top:      %4u, %7u\n", vbtc->vbtc_bottom_points, vbtc->vbtc_top_points);
    text.Add("Indexes bottom/top:         %4u, %7u\n", vbtc->vbtc_bottom_index, vbtc->vbtc_top_index);
    return text.buf;
}

char *kelvra_serdes_eye_btc_format(const Kelvra_serdes_eye_data_t *data)
{
    Text text;
    if (!NewText(&text, kCombinedTextSize))
        return nullptr;
    // The first index is 0 for even and 1 for odd, the second is the signal level. Eyes that are
    // not split use index 0.
    const float(*mean)[4] = data->ed_level_mean;
    const float(*dn)[4] = data->ed_level_dn;
    if (data->ed_eye_count == 6) {
        for (int k = 3; k >= 0; k--)
            text.Add("Level %d even/odd means: %6.0f %6.0f mV\n", k, mean[0][k], mean[1][k]);
        for (int k = 3; k >= 0; k--)
            text.Add("Level %d even/odd DN:    %6.2f %6.2f mV\n", k, dn[0][k], dn[1][k]);
        text.Add("Level even/odd Comp:    %6.2f %6.2f dB\n", data->ed_level_comp[0], data->ed_level_comp[1]);
    } else {
        // A signal has one level more than it has eyes: three eyes print levels 3 to 0, one eye
        // prints 1 and 0.
        const int top = data->ed_eye_count == 3 ? 3 : 1;
        for (int k = top; k >= 0; k--)
            text.Add("Level %d mean: %5.0f mV\n", k, mean[0][k]);
        for (int k = top; k >= 0; k--)
            text.Add("Level %d DN:   %5.2f mV\n", k, dn[0][k]);
        // The level compression figure is printed for four-level signals alone.
        if (top == 3)
            text.Add("Level Comp:   %5.2f dB\n", data->ed_level_comp[0]);
    }
    text.Add("Combined BTC BER/Q:  %4.2e, %5.2f\n", data->ed_combined_ber, data->ed_combined_q);
    // Zero means that no LSB figure was computed, as with a single eye, since CombinedBer then
    // leaves the field alone.
    if (data->ed_combined_lsb_ber != 0)
        text.Add("Combined LSB BER/Q:  %4.2e, %5.2f\n", data->ed_combined_lsb_ber, data->ed_combined_lsb_q);
    return text.buf;
}

// The file stays open and belongs to the caller. A record without points or row adds nothing to
// it, not even a blank line.
void kelvra_serdes_eye_hbtc_write(FILE *file, const Kelvra_serdes_eye_hbtc_t *hbtc)
{
    PrintText(file, kelvra_serdes_eye_hbtc_format(hbtc));
}

void kelvra_serdes_eye_vbtc_write(FILE *file, const Kelvra_serdes_eye_vbtc_t *vbtc)
{
    PrintText(file, kelvra_serdes_eye_vbtc_format(vbtc));
}

void kelvra_serdes_eye_btc_write(FILE *file, const Kelvra_serdes_eye_data_t *data)
{
    PrintText(file, kelvra_serdes_eye_btc_format(data));
}

// Formatting happens before the level reaches the log call, so the text is built even if that
// level is not shown.
void kelvra_serdes_eye_hbtc_log_print(Sdal_t *sdal, int level, const char *caller, int line,
                                      const Kelvra_serdes_eye_hbtc_t *hbtc)
{
    LogText(sdal, level, caller, line, kelvra_serdes_eye_hbtc_format(hbtc));
}

void kelvra_serdes_eye_vbtc_log_print(Sdal_t *sdal, int level, const char *caller, int line,
                                      const Kelvra_serdes_eye_vbtc_t *vbtc)
{
    LogText(sdal, level, caller, line, kelvra_serdes_eye_vbtc_format(vbtc));
}

void kelvra_serdes_eye_btc_log_print(Sdal_t *sdal, int level, const char *caller, int line,
                                     const Kelvra_serdes_eye_data_t *data)
{
    LogText(sdal, level, caller, line, kelvra_serdes_eye_btc_format(data));
}

} // extern "C"

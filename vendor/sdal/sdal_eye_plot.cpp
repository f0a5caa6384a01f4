// Character plots of an eye: errors, gradient and Q-value contour, one
// character per grid point, with the label and tick lines; six-eye grids show
// the even eyes on the left and the odd eyes, row-aligned, on the right.
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>

#include "sdal_eye_internal.h"

using namespace sdal_eye;

namespace {

enum PlotKind { kErrorPlot, kGradientPlot, kContourPlot };

// Indexed by PlotKind, so the order must follow the enum.
const char *const kTitles[] = {"\nEye Plot", "\nEye Gradient Plot", "\nEye Q-value Contour Plot"};

void AddF(std::string *out, const char *fmt, int value)
{
    char cell[32];
    snprintf(cell, sizeof cell, fmt, value);
    *out += cell;
}

int Halves(const Kelvra_serdes_eye_data_t *data) { return SixEyes(data) ? 2 : 1; }

int Mod5(int value) { return value < 0 ? 0 : value % 5; }

std::string LabelLine(const Kelvra_serdes_eye_data_t *data)
{
    std::string line;
    AddF(&line, "UI/%-3d ", (int)data->ed_x_resolution);
    if (data->ed_x_points == 1) {
        line += "0";
    } else if (data->ed_x_points == 2) {
        line += "00";
    } else {
        const int halves = Halves(data);
        // Columns on each side of a half's centre. Every label takes five characters so that it
        // lands on its tick: 65 columns in one half give n = 32, no padding and k = 6, so labels
        // run from -30 to -10, then the fixed -5, 0 and 5, then 10 to 30. A change to one of the
        // format widths shifts all labels after it.
        const int n = (int)data->ed_x_points / 2 / halves;
        for (int half = 0; half < halves; half++) {
            line.append((size_t)Mod5(n - 2), ' ');
            const int k = n >= 2 ? (n - 2) / 5 : 0;
            if (k >= 2) {
                for (int offset = -5 * k; offset <= -10; offset += 5)
                    AddF(&line, "%4d ", offset);
            }
            line += " -5    0    5 ";
            for (int offset = 10; offset <= 5 * ((n - 1) / 5); offset += 5)
                AddF(&line, "%5d", offset);
            // The last label ends one column past its multiple of five; this fills the rest of the
            // left half so that the right half's labels start at its first column.
            if (halves == 2 && half == 0)
                line.append((size_t)Mod5(n - 1), ' ');
        }
    }
    return line + "\n";
}

std::string TickLine(const Kelvra_serdes_eye_data_t *data)
{
    std::string line(7, ' ');
    const int halves = Halves(data);
    const int n = (int)data->ed_x_points / 2 / halves;
    for (int half = 0; half < halves; half++) {
        // A half takes 2n + 1 ticks: a six-eye grid of 130 columns has n = 32 and two runs of 65,
        // one tick for each column.
        for (int k = -n; k <= n; k++)
            line += k % 5 == 0 ? '|' : '-';
    }
    return line + "\n";
}

struct Layout {
    int left_columns; // columns of the left half
    int center_columns[2];
    int rows[2][3]; // centre rows of the left (even) and right (odd) halves
    int row_count[2];
};

Layout MakeLayout(const Kelvra_serdes_eye_data_t *data)
{
    Layout layout;
    memset(&layout, 0, sizeof layout);
    const bool six = SixEyes(data);
    const int c = six ? (int)data->ed_x_points / 2 : (int)data->ed_x_points;
    layout.left_columns = c;
    layout.center_columns[0] = c / 2;
    // With six eyes and 130 columns the halves are 65 wide and their centres are columns 32 and
    // 97. Without six eyes c is the full width, so this second centre lies past the last column
    // and matches nothing.
    layout.center_columns[1] = c + c / 2;
    const int count = data->ed_eye_count < KELVRA_EYE_MAX_EYES ? data->ed_eye_count : KELVRA_EYE_MAX_EYES;
    for (int j = 0; j < count; j++) {
        const int half = six ? (j & 1) : 0;
        // Six eyes split by parity, three to a half; otherwise every eye goes to half 0. The limit
        // of three keeps a larger eye count from writing past the array.
        if (layout.row_count[half] < 3)
            layout.rows[half][layout.row_count[half]++] = data->ed_hbtc[j].hbtc_data_row;
    }
    return layout;
}

bool IsCenterRow(const Layout &layout, int half, int row)
{
    for (int i = 0; i < layout.row_count[half]; i++) {
        if (layout.rows[half][i] == row)
            return true;
    }
    return false;
}

// The row the right half shows beside a left-half row: shifted by the odd
// eye's offset from the even eye of the band the row lies in.
int RightRow(const Kelvra_serdes_eye_data_t *data, int row)
{
    const int points = (int)data->ed_y_points;
    const auto rowOf = [data](int eye) { return data->ed_hbtc[eye].hbtc_data_row; };
    // The bands meet halfway between the centre rows of neighbouring even eyes. With even eyes at
    // rows 10, 30 and 50 the limits are 20 and 40, so row 45 belongs to eye 4; if eye 5 is centred
    // on row 52, the shift is 2 and the right half shows row 47.
    const int upper_from = std::min(FloorDiv2(rowOf(2), rowOf(4)), points);
    const int lower_below = std::min(FloorDiv2(rowOf(0), rowOf(2)), points);
    int shift;
    if (row >= upper_from)
        shift = rowOf(5) - rowOf(4);
    else if (row < lower_below)
        shift = rowOf(1) - rowOf(0);
    else
        shift = rowOf(3) - rowOf(2);
    const int h = row + shift;
    // A shifted row outside the grid is held at the edge row, since the gradient and contour cells
    // index their arrays without a range check.
    return h < 0 ? 0 : h >= points ? points - 1 : h;
}

char ErrorCell(const Kelvra_serdes_eye_data_t *data, int x, int y, bool column, bool row)
{
    // Tested before the error count, because an unmeasured point could otherwise pass for an open
    // one with no errors.
    if (Bits(data, x, y) == 0)
        return '-';
    const int64_t errors = Errors(data, x, y), thr = data->ed_error_threshold;
    if (errors == 0)
        return column && row ? '+' : column ? '!' : row ? '-' : ' ';
    // With a threshold of 10, counts to 10 print '.', to 100 '+', to 1000 '*', to 10000 '@' and
    // above that '#'. Centre markers replace only the blank and the two heaviest marks. With a
    // threshold of 0, any errors go straight to a centre marker or '#'.
    if (errors <= thr)
        return '.';
    if (errors <= 10 * thr)
        return '+';
    if (errors <= 100 * thr)
        return '*';
    if (column)
        return '|';
    if (row)
        return '=';
    return errors <= 1000 * thr ? '@' : '#';
}

char GradientCell(const Kelvra_serdes_eye_data_t *data, int x, int y, bool column, bool row)
{
    if (Bits(data, x, y) == 0)
        return '-';
    const float g = data->ed_gradp[Index(data, x, y)];
    if (g < 0.0001f)
        return column && row ? '+' : column ? '!' : row ? '-' : ' ';
    if (g < 0.004f)
        return '.';
    if (g < 0.014f)
        return ':';
    if (g < 0.03f)
        return '+';
    if (column)
        return '|';
    if (row)
        return '=';
    return g < 0.1f ? '*' : '#';
}

char ContourCell(const Kelvra_serdes_eye_data_t *data, int x, int y, bool column, bool row)
{
    const float q = data->ed_qvalp[Index(data, x, y)];
    const char marker = column ? '|' : row ? '-' : 0;
    if (q >= 10)
        return marker ? marker : ' ';
    if (q >= 1) {
        // Odd digits print even on the centre lines, while even digits give way to the marker
        // there: a Q of 5.7 is '5' everywhere, but 4.2 is '4' only off the centre lines and '|' on
        // a centre column.
        const int digit = (int)q % 10;
        if (digit & 1)
            return (char)('0' + digit);
        return marker ? marker : (char)('0' + digit);
    }
    return column ? '|' : row ? '=' : '0';
}

bool RowMeasured(const Kelvra_serdes_eye_data_t *data, int y)
{
    for (int x = 0; x < (int)data->ed_x_points; x++) {
        if (Bits(data, x, y) != 0)
            return true;
    }
    return false;
}

char *Plot(const Kelvra_serdes_eye_data_t *data, PlotKind kind)
{
    std::string out;
    // When an array the plot needs is absent the result is an empty string, not null; null means
    // that the allocation of the copy failed.
    const bool usable = data->ed_errorsp && data->ed_bitsp && (kind != kGradientPlot || data->ed_gradp) &&
                        (kind != kContourPlot || data->ed_qvalp);
    if (usable) {
        const bool six = SixEyes(data);
        out = kTitles[kind];
        if (six)
            out += " (even on the left, odd on the right)";
        out += "\n";
        const std::string labels = LabelLine(data), ticks = TickLine(data);
        out += labels;
        out += ticks;
        const Layout layout = MakeLayout(data);
        // Row 0 has no row below it to take a difference from, so it has no gradient to show.
        const int bottom = kind == kGradientPlot ? 1 : 0;
        // Rows go from the highest index down, which puts the largest offset at the top.
        for (int y = (int)data->ed_y_points - 1; y >= bottom; y--) {
            if (kind == kErrorPlot && !RowMeasured(data, y))
                continue;
            // Only the right half uses the shifted row, both for its cells and for the label at
            // the end of the line; the label on the left belongs to y.
            const int right_row = six ? RightRow(data, y) : y;
            char prefix[32];
            snprintf(prefix, sizeof prefix, "%4d %c ", data->ed_y_min + y * (int)data->ed_y_step - data->ed_y_center_point,
                     IsCenterRow(layout, 0, y) ? '=' : ':');
            out += prefix;
            for (int x = 0; x < (int)data->ed_x_points; x++) {
                const bool right = six && x >= layout.left_columns;
                const int row = right ? right_row : y;
                const bool center_column = x == layout.center_columns[0] || x == layout.center_columns[1];
                const bool center_row = IsCenterRow(layout, right ? 1 : 0, row);
                out += kind == kErrorPlot      ? ErrorCell(data, x, row, center_column, center_row)
                       : kind == kGradientPlot ? GradientCell(data, x, row, center_column, center_row)
                                               : ContourCell(data, x, row, center_column, center_row);
            }
            if (six) {
                snprintf(prefix, sizeof prefix, " %c %4d", IsCenterRow(layout, 1, right_row) ? '=' : ':',
                         data->ed_y_min + right_row * (int)data->ed_y_step - data->ed_y_center_point);
                out += prefix;
            }
            out += "\n";
        }
        out += ticks;
        out += labels;
    }
    // The caller owns this copy and must release it with free().
    char *text = (char *)malloc(out.size() + 1);
    if (text)
        memcpy(text, out.c_str(), out.size() + 1);
    return text;
}

void WritePlot(FILE *file, char *text)
{
    // Takes ownership of the text: it is freed here after writing, so callers must not use it
    // again.
    if (!text)
        return;
    fputs(text, file);
    free(text);
}

} // namespace

extern "C" {

char *kelvra_serdes_eye_plot_format(const Kelvra_serdes_eye_data_t *data) { return Plot(data, kErrorPlot); }
char *kelvra_serdes_eye_gradient_plot_format(const Kelvra_serdes_eye_data_t *data) { return Plot(data, kGradientPlot); }
char *kelvra_serdes_eye_contour_plot_format(const Kelvra_serdes_eye_data_t *data) { return Plot(data, kContourPlot); }

void kelvra_serdes_eye_plot_write(FILE *file, const Kelvra_serdes_eye_data_t *data)
{
    WritePlot(file, kelvra_serdes_eye_plot_format(data));
}

void kelvra_serdes_eye_gradient_plot_write(FILE *file, const Kelvra_serdes_eye_data_t *data)
{
    WritePlot(file, kelvra_serdes_eye_gradient_plot_format(data));
}

void kelvra_serdes_eye_contour_plot_write(FILE *file, const Kelvra_serdes_eye_data_t *data)
{
    WritePlot(file, kelvra_serdes_eye_contour_plot_format(data));
}

void kelvra_serdes_eye_plot_log_print(Sdal_t *sdal, int level, const char *caller, int line,
                                      const Kelvra_serdes_eye_data_t *data)
{
    // Levels up to 15 are compared with the low four bits of debug: a debug of 0x13 lets level 3
    // through and drops level 4. Levels above 15 pass whatever the setting. The test comes first
    // so that a dropped message costs no plot.
    if (!sdal || (level <= 15 && level > (int)(sdal->debug & 0xF)))
        return;
    char *text = kelvra_serdes_eye_plot_format(data);
    if (!text)
        return;
    sdal_log_add(sdal, level, text, caller, line);
    free(text);
}

} // extern "C"

// The 100-gigabit PHY's eye capture through the SerDes library and the
// Q-value eye report: rows top first (with the six-eye alignment of the
// second half of the columns), the vertical and horizontal scales, and the
// bathtub metrics of the first horizontal and vertical records.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "adapter.h"
#include "json_writer.h"
#include "orvu_screen.h"
#include "phy_ctrl_status_okl.h"

namespace {

constexpr int kVerticalPoints = 192;
constexpr int kErrorThreshold = 30;
constexpr const char *kLevels[8] = {"1E03", "1E04", "1E05", "1E06", "1E10", "1E12", "1E15", "1E17"};

// The partner row of each row: itself, or with six eyes the row of the
// matching eye of the second half, kept inside the grid.
std::vector<int> PartnerRows(const Kelvra_serdes_eye_data_t &eye)
{
    const int rows = static_cast<int>(eye.ed_y_points);
    std::vector<int> partner(rows);
    for (int j = 0; j < rows; j++)
        partner[j] = j;
    if (eye.ed_eye_count != 6)
        return partner;
    auto row = [&](int i) { return static_cast<unsigned>(eye.ed_hbtc[i].hbtc_data_row); };
    const unsigned upper = std::min(eye.ed_y_points, (row(2) + row(4)) / 2);
    const unsigned lower = std::min(eye.ed_y_points, (row(0) + row(2)) / 2);
    for (int j = 0; j < rows; j++) {
        int p;
        if (static_cast<unsigned>(j) >= upper)
            p = j + static_cast<int>(row(5)) - static_cast<int>(row(4));
        else if (static_cast<unsigned>(j) >= lower)
            p = j + static_cast<int>(row(3)) - static_cast<int>(row(2));
        else
            p = j + static_cast<int>(row(1)) - static_cast<int>(row(0));
        partner[j] = std::clamp(p, 0, rows - 1);
    }
    return partner;
}

void AddHorizontalMetrics(JSONWriter &w, const Kelvra_serdes_eye_hbtc_t &h)
{
    w.AddKeyValue("H-LEFT-INDEX", h.hbtc_left_index);
    w.AddKeyValue("H-RIGHT-INDEX", h.hbtc_right_index);
    w.AddKeyValue("H-LEFT-POINTS", h.hbtc_left_points);
    w.AddKeyValue("H-RIGHT-POINTS", h.hbtc_right_points);
    w.AddKeyValue("H-POINTS", h.hbtc_x_points);
    w.AddKeyValue("H-DATA-ROW", static_cast<u32>(h.hbtc_data_row));
    w.AddKeyValue("H-TOTAL-ROWS", h.hbtc_total_rows);
    w.AddKeyValue("H-DATA-MILLIVOLTS", static_cast<u32>(h.hbtc_vert_offset_mv));
    const std::pair<const char *, double> doubles[] = {
        {"H-TRANS-DENSITY", h.hbtc_trans_density},   {"H-DJ", h.hbtc_dj_pp},
        {"H-SNR", h.hbtc_sig_noise_ratio},           {"H-LEFT-RJ", h.hbtc_left_rj_rms},
        {"H-LEFT-SLOPE", h.hbtc_left_slope},         {"H-LEFT-INTERCEPT", h.hbtc_left_intercept},
        {"H-LEFT-R-SQUARED", h.hbtc_left_rsq},       {"H-LEFT-MEAN", h.hbtc_left_mean},
        {"H-LEFT-X-INTERCEPT", h.hbtc_left_x_intercept}, {"H-RIGHT-MEAN", h.hbtc_right_mean},
        {"H-RIGHT-X-INTERCEPT", h.hbtc_right_x_intercept}, {"H-RIGHT-RJ", h.hbtc_right_rj_rms},
        {"H-RIGHT-SLOPE", h.hbtc_right_slope},       {"H-RIGHT-INTERCEPT", h.hbtc_right_intercept},
        {"H-RIGHT-R-SQUARED", h.hbtc_right_rsq},
    };
    for (const auto &[key, value] : doubles)
        w.AddKeyValue(key, value);
    for (int i = 0; i < 8; i++)
        w.AddKeyValue(std::string("H-HORZ-EYE-") + kLevels[i], static_cast<s32>(h.hbtc_width[i]));
    w.AddKeyValue("H-WIDTH-0MUI", static_cast<double>(h.hbtc_q_at_0_mui));
    w.AddKeyValue("H-WIDTH-100MUI", static_cast<double>(h.hbtc_q_at_100_mui));
    w.AddKeyValue("H-HORZ-BER-0MUI", h.hbtc_ber_at_0_mui);
    w.AddKeyValue("H-HORZ-BER-100MUI", h.hbtc_ber_at_100_mui);
}

void AddVerticalMetrics(JSONWriter &w, const Kelvra_serdes_eye_vbtc_t &v)
{
    w.AddKeyValue("V-TOP-INDEX", v.vbtc_top_index);
    w.AddKeyValue("V-BOTTOM-INDEX", v.vbtc_bottom_index);
    w.AddKeyValue("V-TOP-POINTS", v.vbtc_top_points);
    w.AddKeyValue("V-BOTTOM-POINTS", v.vbtc_bottom_points);
    w.AddKeyValue("V-POINTS", v.vbtc_points);
    w.AddKeyValue("V-DATA-COLUMN", static_cast<s32>(v.vbtc_data_column));
    w.AddKeyValue("V-TOTAL-COLUMNS", static_cast<s32>(v.vbtc_total_columns));
    w.AddKeyValue("V-WHICH", static_cast<s32>(v.vbtc_eye_index));
    w.AddKeyValue("V-EYE-COUNT", static_cast<s32>(v.vbtc_eye_count));
    const std::pair<const char *, double> doubles[] = {
        {"V-DC-BALANCE", v.vbtc_dc_balance},         {"V-AVDD", v.vbtc_avdd},
        {"V-SNR", v.vbtc_sig_noise_ratio},           {"V-TOP-RN", v.vbtc_top_rn_rms},
        {"V-TOP-SLOPE", v.vbtc_top_inv_slope},       {"V-TOP-INTERCEPT", v.vbtc_top_intercept},
        {"V-TOP-VSIG", v.vbtc_top_vsig},             {"V-TOP-VMEAN", v.vbtc_top_vmean},
        {"V-TOP-R-SQUARED", v.vbtc_top_rsq},         {"V-BOTTOM-RN", v.vbtc_bottom_rn_rms},
        {"V-BOTTOM-SLOPE", v.vbtc_bottom_inv_slope}, {"V-BOTTOM-INTERCEPT", v.vbtc_bottom_intercept},
        {"V-BOTTOM-VSIG", v.vbtc_bottom_vsig},       {"V-BOTTOM-VMEAN", v.vbtc_bottom_vmean},
        {"V-BOTTOM-R-SQUARED", v.vbtc_bottom_rsq},   {"V-VERT-BER-0MV", v.vbtc_ber_at_0_mv},
        {"V-VERT-BER-25MV", v.vbtc_ber_at_25_mv},    {"V-HEIGHT-0MV", v.vbtc_q_at_0_mv},
        {"V-HEIGHT-25MV", v.vbtc_q_at_25_mv},
    };
    for (const auto &[key, value] : doubles)
        w.AddKeyValue(key, value);
    w.AddKeyValue("V-VMEAN", static_cast<s32>(v.vbtc_vmean_height));
    for (int i = 0; i < 8; i++)
        w.AddKeyValue(std::string("V-VERT-EYE-") + kLevels[i], static_cast<s32>(v.vbtc_height[i]));
}

} // namespace

u32 PhyCtrlStatusOKL::PlotEyeUsingQValues(const Kelvra_serdes_eye_data_t *eye, std::string &json)
{
    if (!eye || !eye->ed_errorsp || !eye->ed_bitsp)
        return 1;
    const int rows = static_cast<int>(eye->ed_y_points);
    const int columns = static_cast<int>(eye->ed_x_points);
    const int firstHalf = eye->ed_eye_count == 6 ? columns / 2 : columns;
    const std::vector<int> partner = PartnerRows(*eye);
    JSONWriter w;
    std::vector<int32_t> yScale;
    std::vector<float> values(static_cast<size_t>(columns));
    int n = 0;
    for (int j = rows - 1; j >= 0; j--, n++) {
        for (int k = 0; k < columns; k++) {
            const int row = k < firstHalf ? j : partner[j];
            values[k] = eye->ed_qvalp ? eye->ed_qvalp[static_cast<size_t>(k) * rows + row] : 0.0f;
        }
        w.AddKeyValue(std::to_string(n), values);
        yScale.push_back(eye->ed_y_min + partner[j] * static_cast<int>(eye->ed_y_step) - eye->ed_y_center_point);
    }
    w.AddKeyValue("Y-SCALE", yScale);
    std::vector<std::string> xScale;
    const int half = columns / 2;
    for (int k = -half; k <= half; k++)
        xScale.push_back(k % 5 == 0 ? std::to_string(k) : "-");
    w.AddKeyValue("X-SCALE", xScale);
    AddHorizontalMetrics(w, eye->ed_hbtc[0]);
    AddVerticalMetrics(w, eye->ed_vbtc[0]);
    json = w.GetJsonString();
    return 0;
}

u32 PhyCtrlStatusOKL::RxGetEyeData(u16 address, s64 minDwellBits, s64 maxDwellBits, u16 yStep, u16 xResolution,
                                   bool pcie, bool qValues, std::string &json)
{
    if (!sdal_)
        return ZEL_NOT_IMPLEMENTED;
    if (const u32 status = SwitchPath(pcie))
        return status;
    Sdal_t *sdal = sdal_;
    std::unique_ptr<Kelvra_serdes_eye_config_t, std::function<void(Kelvra_serdes_eye_config_t *)>> config(
        kelvra_serdes_eye_config_construct(sdal),
        [sdal](Kelvra_serdes_eye_config_t *c) { kelvra_serdes_eye_config_destruct(sdal, c); });
    std::unique_ptr<Kelvra_serdes_eye_data_t, std::function<void(Kelvra_serdes_eye_data_t *)>> eye(
        kelvra_serdes_eye_data_construct(sdal),
        [sdal](Kelvra_serdes_eye_data_t *d) { kelvra_serdes_eye_data_destruct(sdal, d); });
    if (!config || !eye)
        return 1;
    config->ec_eye_type = qValues ? EYE_FULL : EYE_SIZE;
    config->ec_min_dwell_bits = minDwellBits;
    config->ec_max_dwell_bits = maxDwellBits;
    config->ec_fast_dynamic = 1;
    config->ec_error_threshold = kErrorThreshold;
    config->ec_x_resolution = xResolution;
    config->ec_y_points = kVerticalPoints;
    config->ec_y_step_size = yStep;
    if (kelvra_serdes_eye_get(sdal, address, config.get(), eye.get()) < 0) {
        OrvuPrintText("Eye capture failed.\r\n");
        return 1;
    }
    if (qValues)
        return PlotEyeUsingQValues(eye.get(), json);
    json = EyeSizeReport(*eye);
    return 0;
}

std::string PhyCtrlStatusOKL::EyeSizeReport(const Kelvra_serdes_eye_data_t &eye)
{
    JSONWriter w;
    w.AddKeyValue("EYE-HEIGHT", eye.ed_height_mV);
    w.AddKeyValue("EYE-WIDTH", eye.ed_width_mUI);
    return w.GetJsonString();
}

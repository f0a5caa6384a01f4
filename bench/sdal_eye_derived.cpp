// The derived values of a 129 x 256 eye (Q of every point, the zero-error
// fill-in, vertical and horizontal bathtubs) with the library's inverse Q, a
// false-position search, against the same work with the inverse taken from
// Boost.Math's erfc_inv in the same run.
#include <boost/math/special_functions/erf.hpp>

#include <cmath>

#include "bench_support.h"
#include "sdal_eye.h"

namespace {

double ExactInverse(double p)
{
    if (p <= 0)
        return 12.0;
    if (p >= 1)
        return -12.0;
    return std::sqrt(2.0) * boost::math::erfc_inv(2 * p);
}

double Tail(double x) { return 0.5 * std::erfc(x / std::sqrt(2.0)); }

// A Gaussian eye: edges at +-500 mUI with 15 mUI of jitter, levels at
// +-150 mV with 9 mV of noise, 4 mV per row.
void FillEye(Sdal_t *sdal, Kelvra_serdes_eye_data_t *data)
{
    data->ed_x_points = 129;
    data->ed_y_points = 256;
    data->ed_x_resolution = 128;
    data->ed_x_UI = 1;
    data->ed_x_step = 1;
    data->ed_y_step = 1;
    data->ed_y_resolution = 256;
    data->ed_y_mission_points = 256;
    data->ed_y_mission_step = 1;
    data->ed_dac_scale = 4.0;
    data->ed_dc_balance = 0.5f;
    data->ed_trans_density = 0.5f;
    data->ed_error_threshold = 30;
    data->ed_eye_count = 1;
    data->ed_eye_type = EYE_FULL;
    data->ed_hbtc[0].hbtc_data_row = 127;
    allocate_eye_arrays(sdal, data);
    const double bits = 1e8;
    for (int y = 0; y < 256; y++) {
        const double mv = (y - 127) * 4.0;
        const double vertical = Tail((150 - mv) / 9) + Tail((mv + 150) / 9);
        data->ed_mission_errors[0][y] = (int64_t)std::llround(bits * 0.5 * std::fmin(vertical, 1.0));
        data->ed_mission_bits[0][y] = (int64_t)bits;
        for (int x = 0; x < 129; x++) {
            const double mui = (x - 64) * 1000.0 / 128;
            const double horizontal = Tail((mui + 500) / 15) + Tail((500 - mui) / 15);
            const double p = std::fmin(0.5 * horizontal + 0.5 * vertical, 1.0);
            data->ed_errorsp[x * 256 + y] = (int64_t)std::llround(bits * p);
            data->ed_bitsp[x * 256 + y] = (int64_t)bits;
        }
    }
}

void BM_EyeDerivedValues(benchmark::State &state)
{
    Sdal_t *sdal = sdal_construct();
    Kelvra_serdes_eye_data_t *data = kelvra_serdes_eye_data_construct(sdal);
    FillEye(sdal, data);
    for (auto _ : state) {
        kelvra_set_qfuncinv_fn(nullptr);
        const double search = zkt::bench::NanosecondsPerCall([&](long) { serdes_eye_calc_derived(sdal, data); }, 3);
        kelvra_set_qfuncinv_fn(ExactInverse);
        const double exact = zkt::bench::NanosecondsPerCall([&](long) { serdes_eye_calc_derived(sdal, data); }, 3);
        kelvra_set_qfuncinv_fn(nullptr);
        zkt::bench::ReportRatio(state, search, exact);
    }
    kelvra_serdes_eye_data_destruct(sdal, data);
    sdal_destruct(sdal);
}
BENCHMARK(BM_EyeDerivedValues)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

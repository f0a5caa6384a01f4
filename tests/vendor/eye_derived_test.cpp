// Derived eye values on synthetic eyes of a known Gaussian model: jitter,
// eye width, noise and height against the model's analytic values.
#include <cmath>

#include "eye_fixture.h"

namespace zkt::test {
namespace {

using EyeDerived = EyeTest;

TEST_F(EyeDerived, Dump)
{
    for (const char *kind : {"nrz", "pam4"}) {
        auto model = ReadSynthetic(kind);
        for (int j = 0; j < data_->ed_eye_count; j++) {
            const auto &h = data_->ed_hbtc[j];
            const auto &v = data_->ed_vbtc[j];
            printf("%s eye %d: rj %f/%f (model %f) dj %f (model %f) w12 %d (model %f) pts %u %u idx %u %u rsq %f %f\n", kind, j,
                   h.hbtc_left_rj_rms, h.hbtc_right_rj_rms, model["eye" + std::to_string(j) + ".rj"], h.hbtc_dj_pp,
                   model["eye" + std::to_string(j) + ".dj"], h.hbtc_width[5], model["eye" + std::to_string(j) + ".width12"],
                   h.hbtc_left_points, h.hbtc_right_points, h.hbtc_left_index, h.hbtc_right_index, h.hbtc_left_rsq, h.hbtc_right_rsq);
            printf("   v: rn %f/%f (model %f) vsig %f %f vmean %f %f (model %f %f) h12 %d (model %f) pts %u %u\n", v.vbtc_bottom_rn_rms,
                   v.vbtc_top_rn_rms, model["eye" + std::to_string(j) + ".noise"], v.vbtc_bottom_vsig, v.vbtc_top_vsig,
                   v.vbtc_bottom_vmean, v.vbtc_top_vmean, model["eye" + std::to_string(j) + ".low"],
                   model["eye" + std::to_string(j) + ".high"], v.vbtc_height[5], model["eye" + std::to_string(j) + ".height12"],
                   v.vbtc_bottom_points, v.vbtc_top_points);
        }
        printf("levels %f %f %f %f comp %f | %f %f %f %f comp %f; combined %g %f lsb %g\n", data_->ed_level_mean[0][0],
               data_->ed_level_mean[0][1], data_->ed_level_mean[0][2], data_->ed_level_mean[0][3], data_->ed_level_comp[0],
               data_->ed_level_mean[1][0], data_->ed_level_mean[1][1], data_->ed_level_mean[1][2], data_->ed_level_mean[1][3],
               data_->ed_level_comp[1], data_->ed_combined_ber, data_->ed_combined_q, data_->ed_combined_lsb_ber);
        printf("%s\n", Log().c_str());
    }
}

} // namespace
} // namespace zkt::test

// A synthetic captured eye for the eye report's tests and benchmark: a grid
// of the given size whose Q value at column x, row y is value(x, y), with
// error and bit arrays present and the vertical scale fields set.
#ifndef ZKT_TESTS_AGENT_PHY_SYNTHETIC_EYE_H
#define ZKT_TESTS_AGENT_PHY_SYNTHETIC_EYE_H

#include <cstdint>
#include <functional>
#include <vector>

#include "sdal_eye.h"

namespace zkt::test {

struct SyntheticEye {
    SyntheticEye(unsigned columns, unsigned rows, int eyes,
                 const std::function<float(unsigned, unsigned)> &value =
                     [](unsigned x, unsigned y) { return static_cast<float>(x * 100 + y); })
        : q(columns * rows), errors(columns * rows), bits(columns * rows)
    {
        for (unsigned x = 0; x < columns; x++)
            for (unsigned y = 0; y < rows; y++)
                q[x * rows + y] = value(x, y);
        eye.ed_x_points = columns;
        eye.ed_y_points = rows;
        eye.ed_eye_count = eyes;
        eye.ed_y_min = -40;
        eye.ed_y_step = 4;
        eye.ed_y_center_point = 3;
        eye.ed_qvalp = q.data();
        eye.ed_errorsp = errors.data();
        eye.ed_bitsp = bits.data();
    }
    Kelvra_serdes_eye_data_t eye{};
    std::vector<float> q;
    std::vector<int64_t> errors, bits;
};

} // namespace zkt::test

#endif

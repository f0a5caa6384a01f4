// Self-contained logarithms of the signal-to-noise computations: the natural
// logarithm as a midpoint-rule integral of 1/t after range reduction.
#include "dorv_ieee.h"

namespace {
constexpr double kE = 2.718281828459045;
constexpr double kInverseE = 0.36787944117144233;
constexpr u32 kSteps = 100000;
constexpr u32 kMaxReductions = 800;
} // namespace

double _IeeeLogNumerical(double x)
{
    if (!(x > 0))
        return -1e37;
    const double h = (x - 1) / kSteps;
    double sum = 0;
    for (u32 k = 0; k < kSteps; k++)
        sum += h / (1 + (k + 0.5) * h);
    return sum;
}

double _IeeeLog(double x)
{
    if (!(x > 0))
        return -1e308;
    double count = 0;
    for (u32 step = 0; step < kMaxReductions; step++) {
        if (x < kInverseE) {
            x *= kE;
            count -= 1;
        } else if (x > kE) {
            x /= kE;
            count += 1;
        } else {
            break;
        }
    }
    return _IeeeLogNumerical(x) + count;
}

double _IeeeLog10(double x)
{
    if (!(x > 0))
        return -1e308;
    return _IeeeLog(x) / _IeeeLog(10);
}

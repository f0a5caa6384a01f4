// The eye math: bit error ratio of a count, the Gaussian tail Q and its
// inverse (a false-position search with the Illinois modification), straight
// line fits, zero crossings and rounding.
#include <math.h>

#include "sdal_eye.h"

namespace {

// The closed approximation of the tail for x >= 0, unclamped.
double QApprox(double x) { return exp(-x * x / 2.0) / (1.64 * x + sqrt(0.76 * x * x + 4.0)); }

// Two zeros count as the same sign, but zero against a nonzero value does not.
bool SameSign(double a, double b) { return (a > 0 && b > 0) || (a < 0 && b < 0) || (a == 0 && b == 0); }

kelvra_qfuncinv_fn_t g_qfuncinv_fn;

} // namespace

extern "C" {

double kelvra_calc_BER(int64_t errors, int64_t bits, float dc_balance)
{
    double e = (double)errors / dc_balance;
    if (e < 0)
        e = 0;
    // Dividing by the density can lift the count past the bits: 60 errors in 100 bits at 0.5 give
    // 120, cut here to 99, so the rate stays below 1. The bit count must be positive, as it is
    // also the divisor.
    if (e >= (double)bits)
        e = (double)(bits - 1);
    return e / (double)bits;
}

double kelvra_qfunc(double x)
{
    if (x > 19.0)
        x = 19.0;
    if (x >= 0)
        return QApprox(x);
    return 1.0 - exp(-x * x / 2.0) / (-1.64 * x + sqrt(0.76 * x * x + 4.0));
}

double kelvra_qfuncinv_half(double p)
{
    // The root is where the log of the tail equals log(p). The tail at 0 is exactly 0.5, so a p up
    // to 0.5 makes fa zero or negative, and p = 0.5 returns 0 on the first pass.
    const double target = log(p);
    double a = 0.0, b = 10.0;
    double fa = target - log(QApprox(a));
    double fb = target - log(QApprox(b));
    double c = a;
    int last = 0; // -1: a was replaced last, +1: b was
    for (int i = 0; i < 10000; i++) {
        c = (a * fb - b * fa) / (fb - fa);
        const double fc = target - log(QApprox(c));
        if (fabs(a - c) < 1e-6 || fabs(b - c) < 1e-6)
            return c;
        if (SameSign(fc, fa)) {
            a = c;
            fa = fc;
            // The same end moved twice running, so the stored value of the other end is halved.
            // This pulls the next estimate towards that end, which would otherwise stay put and
            // slow the search.
            if (last == -1)
                fb /= 2;
            last = -1;
        } else {
            b = c;
            fb = fc;
            if (last == 1)
                fa /= 2;
            last = 1;
        }
    }
    return c;
}

void kelvra_set_qfuncinv_fn(kelvra_qfuncinv_fn_t fn) { g_qfuncinv_fn = fn; }

double kelvra_qfuncinv(double p)
{
    // An installed function replaces the whole inverse, including the limits for p at or beyond 0
    // and 1; setting null brings the built-in search back.
    if (g_qfuncinv_fn)
        return g_qfuncinv_fn(p);
    if (p <= 0)
        return 12.0;
    if (p >= 1)
        return -12.0;
    if (p <= 0.5)
        return kelvra_qfuncinv_half(p);
    return -kelvra_qfuncinv_half(1.0 - p);
}

void kelvra_least_sqr(const Kelvra_eye_point_t *points, int count, Kelvra_eye_fit_t *fit)
{
    fit->slope = fit->intercept = fit->rsq = 0;
    if (count <= 0)
        return;
    double sx = 0, sxx = 0, sy = 0, sxy = 0, syy = 0;
    for (int i = 0; i < count; i++) {
        sx += points[i].x;
        sxx += points[i].x * points[i].x;
        sy += points[i].y;
        sxy += points[i].x * points[i].y;
        syy += points[i].y * points[i].y;
    }
    const double n = count;
    const double d = n * sxx - sx * sx;
    // A single point determines no line: the fit stays all zero, and the bathtub code rejects a
    // slope of 0.
    if (d == 0)
        return;
    fit->slope = (n * sxy - sx * sy) / d;
    fit->intercept = (sxx * sy - sx * sxy) / d;
    const double c = (sxx - sx * sx / n) * (syy - sy * sy / n);
    const double r = sxy - sx * sy / n;
    fit->rsq = c == 0 ? 0 : r * r / c;
}

double kelvra_interpolate(const Kelvra_eye_point_t *p0, const Kelvra_eye_point_t *p1)
{
    const double d = p0->y - p1->y;
    if (d == 0)
        return (p0->x + p1->x) / 2;
    // (10, 2) and (20, -2) give d = 4 and -10 * 0.5 + 20 = 15, where the line crosses zero.
    return (p0->x - p1->x) * (-p1->y / d) + p1->x;
}

int sdal_iround(double x)
{
    if (x > 0) {
        const int whole = (int)x;
        return x - whole >= 0.5 ? whole + 1 : whole;
    }
    if (x < 0) {
        const int whole = (int)x;
        return x - whole <= -0.5 ? whole - 1 : whole;
    }
    return 0;
}

} // extern "C"

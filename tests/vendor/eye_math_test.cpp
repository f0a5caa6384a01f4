// The eye math: the documented values, an independent python rendering of
// the same approximations, and the exact normal tail of Boost.Math and scipy
// within the approximation's own error.
#include <boost/math/distributions/normal.hpp>

#include <cmath>
#include <sstream>

#include "eye_fixture.h"

namespace zkt::test {
namespace {

TEST(EyeMath, DocumentedValues)
{
    EXPECT_EQ(kelvra_calc_BER(0, 1000, 0.5f), 0.0);
    // 600 errors at half density are 1200, more than the bits: 999 / 1000.
    EXPECT_DOUBLE_EQ(kelvra_calc_BER(600, 1000, 0.5f), 0.999);
    // A negative error count is treated like no errors and gives 0, not a negative rate.
    EXPECT_EQ(kelvra_calc_BER(-5, 1000, 0.5f), 0.0);
    EXPECT_EQ(kelvra_qfunc(0), 0.5);
    // The tail stops falling for large arguments: 25 gives the same result as 19, while the next
    // check shows it still falls between 18.8 and 18.9.
    EXPECT_EQ(kelvra_qfunc(25), kelvra_qfunc(19));
    EXPECT_LT(kelvra_qfunc(18.9), kelvra_qfunc(18.8));
    // The exact inverse is infinite at 0 and 1. The function answers 12 and -12 there, and 12 for
    // a probability below 0 as well.
    EXPECT_EQ(kelvra_qfuncinv(0), 12.0);
    EXPECT_EQ(kelvra_qfuncinv(-1), 12.0);
    EXPECT_EQ(kelvra_qfuncinv(1), -12.0);
    EXPECT_NEAR(kelvra_qfuncinv(0.5), 0.0, 1e-6);
    EXPECT_NEAR(kelvra_qfuncinv(1e-12), 7.03, 0.01);
    EXPECT_NEAR(kelvra_qfuncinv(0.9), -kelvra_qfuncinv(0.1), 1e-12);
}

TEST(EyeMath, InverseUndoesTheTail)
{
    // The values run from 0.05 to 9.8, below the cap of 12. The tolerance of 1e-5 is much tighter
    // than the 0.01 allowed against the exact quantile further down, so the inverse has to undo
    // kelvra_qfunc's own approximation.
    for (double q = 0.05; q < 10; q += 0.25)
        EXPECT_NEAR(kelvra_qfuncinv(kelvra_qfunc(q)), q, 1e-5) << q;
}

TEST(EyeMath, ReplacedInverseAndBack)
{
    // The setter takes no handle, so the replacement applies to every later caller in the process
    // until it is taken back.
    kelvra_set_qfuncinv_fn([](double p) { return 100 * p; });
    EXPECT_EQ(kelvra_qfuncinv(0.25), 25.0);
    // A null pointer brings the built-in inverse back. Without this step, later tests in the same
    // process would still get 100 * p.
    kelvra_set_qfuncinv_fn(nullptr);
    EXPECT_NEAR(kelvra_qfuncinv(0.25), 0.674, 0.01);
}

TEST(EyeMath, LeastSquares)
{
    // The nines show that the function writes all three results, even when one point is too few
    // for a line.
    Kelvra_eye_fit_t fit = {9, 9, 9};
    const Kelvra_eye_point_t one[] = {{2, 3}};
    kelvra_least_sqr(one, 1, &fit);
    EXPECT_EQ(fit.slope, 0);
    EXPECT_EQ(fit.intercept, 0);
    EXPECT_EQ(fit.rsq, 0);
    // With equal x values the usual slope denominator is n * sum(x²) - sum(x)² = 3 * 12 - 36 = 0,
    // so the fit has to come back as zeros.
    const Kelvra_eye_point_t same_x[] = {{2, 3}, {2, 5}, {2, 7}};
    fit = {9, 9, 9};
    kelvra_least_sqr(same_x, 3, &fit);
    EXPECT_EQ(fit.slope, 0);
    EXPECT_EQ(fit.intercept, 0);
    EXPECT_EQ(fit.rsq, 0);
    // The points lie exactly on y = 7 - 2x.
    const Kelvra_eye_point_t line[] = {{1, 5}, {2, 3}, {4, -1}};
    kelvra_least_sqr(line, 3, &fit);
    EXPECT_DOUBLE_EQ(fit.slope, -2);
    EXPECT_DOUBLE_EQ(fit.intercept, 7);
    EXPECT_NEAR(fit.rsq, 1, 1e-12);
    // A flat line has no variance in y: R² 0, not a division by zero.
    const Kelvra_eye_point_t flat[] = {{1, 2}, {2, 2}, {3, 2}};
    kelvra_least_sqr(flat, 3, &fit);
    EXPECT_EQ(fit.slope, 0);
    EXPECT_DOUBLE_EQ(fit.intercept, 2);
    EXPECT_EQ(fit.rsq, 0);
    kelvra_least_sqr(line, 0, &fit);
    EXPECT_EQ(fit.rsq, 0);
}

TEST(EyeMath, InterpolationAndRounding)
{
    const Kelvra_eye_point_t a = {1, 2}, b = {3, 2}, c = {0, 1}, d = {2, -1};
    EXPECT_EQ(kelvra_interpolate(&a, &b), 2); // parallel to y = 0: the midpoint
    // The line through (0, 1) and (2, -1) is y = 1 - x, and the result is the x where it meets y =
    // 0.
    EXPECT_EQ(kelvra_interpolate(&c, &d), 1);
    // Halves round away from zero. Adding 0.5 and truncating would turn -2.5 into -2.
    const struct {
        double in;
        int out;
    } rounding[] = {{2.5, 3}, {-2.5, -3}, {-2.4, -2}, {2.49, 2}, {0, 0}, {0.5, 1}, {-0.5, -1}, {7.0, 7}};
    for (const auto &row : rounding)
        EXPECT_EQ(sdal_iround(row.in), row.out) << row.in;
}

TEST(EyeMath, AgreesWithPythonAndTheExactTail)
{
    PythonProcess python;
    python.interpreter = kSystemPython;
    ASSERT_TRUE(python.Start("eye_math.py", {}));
    const boost::math::normal normal;
    int q_lines = 0, qinv_lines = 0, ber_lines = 0;
    double worst_tail = 0;
    // Reading ends at the word "end" or at an empty line, so output that breaks off early also
    // leaves the loop.
    for (std::string line = python.ReadLine(); line != "end" && !line.empty(); line = python.ReadLine()) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "q") {
            double x, approx, exact;
            words >> x >> approx >> exact;
            // The tolerance scales with the value because far tails are tiny, and a fixed one
            // would accept almost anything there.
            EXPECT_NEAR(kelvra_qfunc(x), approx, 1e-9 * std::fmax(1e-300, approx) + 1e-300) << x;
            // The closed form stays within 1% of the exact tail (Boost.Math and scipy alike).
            const double boost_tail = boost::math::cdf(boost::math::complement(normal, x));
            // The two exact references must agree before either is used to judge the
            // approximation.
            EXPECT_NEAR(boost_tail / exact, 1.0, 1e-9) << x;
            worst_tail = std::fmax(worst_tail, std::fabs(kelvra_qfunc(x) / boost_tail - 1));
            q_lines++;
        } else if (kind == "qinv") {
            double p, approx, exact;
            words >> p >> approx >> exact;
            EXPECT_NEAR(kelvra_qfuncinv(p), approx, 1e-9) << p;
            // For the upper tail the inverse is the negated normal quantile.
            EXPECT_NEAR(kelvra_qfuncinv(p), -boost::math::quantile(normal, p), 0.01) << p;
            EXPECT_NEAR(kelvra_qfuncinv(p), exact, 0.01) << p;
            qinv_lines++;
        } else if (kind == "ber") {
            long long errors, bits;
            double density, value;
            words >> errors >> bits >> density >> value;
            EXPECT_NEAR(kelvra_calc_BER(errors, bits, (float)density), value, 1e-12) << line;
            ber_lines++;
        }
    }
    EXPECT_EQ(python.Wait(), 0) << "eye_math.py needs python3-scipy";
    // These counts keep the test from passing when the script printed few lines or none, since the
    // loop would then have compared almost nothing.
    EXPECT_GT(q_lines, 200);
    EXPECT_GT(qinv_lines, 250);
    EXPECT_EQ(ber_lines, 6);
    EXPECT_LT(worst_tail, 0.01);
}

} // namespace
} // namespace zkt::test

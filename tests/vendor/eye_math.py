#!/usr/bin/env python3
"""An independent rendering of the eye math's closed approximations (the
Gaussian tail Q, its inverse by false position with the Illinois step, the BER
of a count) with scipy's exact normal tail beside them, over a sweep.

Prints lines "q X APPROX EXACT", "qinv P APPROX EXACT" and
"ber ERRORS BITS DENSITY VALUE", then "end".
"""
import math

from scipy.stats import norm


def q_approx(x):
    return math.exp(-x * x / 2) / (1.64 * x + math.sqrt(0.76 * x * x + 4))


def qfunc(x):
    x = min(x, 19.0)
    if x >= 0:
        return q_approx(x)
    return 1 - math.exp(-x * x / 2) / (-1.64 * x + math.sqrt(0.76 * x * x + 4))


def qfuncinv_half(p):
    target = math.log(p)
    a, b = 0.0, 10.0
    fa = target - math.log(q_approx(a))
    fb = target - math.log(q_approx(b))
    c = a
    last = 0
    for _ in range(10000):
        c = (a * fb - b * fa) / (fb - fa)
        fc = target - math.log(q_approx(c))
        if abs(a - c) < 1e-6 or abs(b - c) < 1e-6:
            return c
        if (fc > 0 and fa > 0) or (fc < 0 and fa < 0) or (fc == 0 and fa == 0):
            a, fa = c, fc
            if last == -1:
                fb /= 2
            last = -1
        else:
            b, fb = c, fc
            if last == 1:
                fa /= 2
            last = 1
    return c


def qfuncinv(p):
    if p <= 0:
        return 12.0
    if p >= 1:
        return -12.0
    if p <= 0.5:
        return qfuncinv_half(p)
    return -qfuncinv_half(1 - p)


def calc_ber(errors, bits, density):
    e = errors / density
    e = max(e, 0.0)
    if e >= bits:
        e = bits - 1
    return e / bits


def main():
    for i in range(-80, 201):
        x = i / 20.0
        print("q %.17g %.17g %.17g" % (x, qfunc(x), norm.sf(x)))
    for exponent in range(-300, 0):
        p = 10.0 ** (exponent / 20.0)
        print("qinv %.17g %.17g %.17g" % (p, qfuncinv(p), norm.isf(p)))
    for p in (0.5, 0.6, 0.75, 0.9, 0.99, 0.999999):
        print("qinv %.17g %.17g %.17g" % (p, qfuncinv(p), norm.isf(p)))
    for errors, bits, density in ((0, 1000, 0.5), (600, 1000, 0.5), (7, 10**8, 0.0625), (-5, 100, 0.5),
                                  (123456, 2 * 10**8, 0.09375), (99, 100, 0.5)):
        print("ber %d %d %.17g %.17g" % (errors, bits, density, calc_ber(errors, bits, density)))
    print("end")


if __name__ == "__main__":
    main()

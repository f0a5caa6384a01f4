"""What a time-to-link measurement should report for a configured link.

The PHY restarts autonegotiation at t = 0; the link comes up after the
autonegotiation time A (never when the partner offers no link). With a drop
configured, the link that came up goes down X ms later for D ms and then
comes back. The measurement polls the PHY status register one read after
another (a read lasts P ms, the calibration time over its 100000 reads),
counts an autonegotiation when it first sees neither link nor completed
autonegotiation, ends when the link stays up for the stable time, and
measures again from a drop seen during that hold.

Usage: ttl_timeline.py OUT A X D TIMEOUT STABLE CAL_MS
Writes "name value" lines to OUT: the counts, the number of "Link Unstable!"
lines, and the ranges the link and autonegotiation times must lie in.
"""
import sys


def predict(a, x, d, timeout, stable, cal_ms):
    p = cal_ms / 100000.0  # one PHY read
    result = {"TRAINCOUNT": 0, "ANCOUNT": 0, "UNSTABLE": 0}
    if timeout <= 0:
        result.update(LINK_MIN=0.0, LINK_MAX=0.0, AN_MIN=0.0, AN_MAX=0.0)
        return result
    result["ANCOUNT"] = 1  # the first read sees the restarted negotiation
    up = a
    an_from = 0.0
    if x > 0 and x < stable:
        result["UNSTABLE"] = 1
        an_from = a + x  # measured again from the drop
        up = a + x + d
    if up > timeout:
        result.update(LINK_MIN=0.0, LINK_MAX=0.0)
        result.update(AN_MIN=0.0, AN_MAX=0.0)
        return result
    # The link is seen by the first read that starts after it came up; the
    # restart was written one read before the measurement's start.
    result.update(LINK_MIN=up - p, LINK_MAX=up + p)
    result.update(AN_MIN=up - an_from - 2 * p, AN_MAX=up - an_from + 2 * p)
    return result


def main():
    out = sys.argv[1]
    a, x, d, timeout, stable, cal_ms = (float(v) for v in sys.argv[2:8])
    with open(out, "w") as f:
        for name, value in predict(a, x, d, timeout, stable, cal_ms).items():
            f.write("%s %s\n" % (name, value))


if __name__ == "__main__":
    main()

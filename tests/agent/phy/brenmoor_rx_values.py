#!/usr/bin/env python3
"""Independent computation of the 40-gigabit receive read-outs' numbers.

Usage: brenmoor_rx_values.py INPUT OUTPUT. Input lines:
  ppm COUNTER CLOCK        -> frequency in MHz and offset in ppm (CLOCK: 125, 312.5 or 322.265625)
  vom SAMPLE...            -> the mean of the samples times 2.5
  pcivom B A [B A ...]     -> per pair p q r s e, then the median of the s values
One output line per input line, numbers with repr().
"""
import sys

WINDOWS = {'125': 0.0098304, '312.5': 0.0032768, '322.265625': 0.00311296}


def main():
    out = []
    with open(sys.argv[1]) as lines:
        for line in lines:
            w = line.split()
            if not w:
                continue
            if w[0] == 'ppm':
                counter, nominal = int(w[1], 0), float(w[2])
                mhz = counter / WINDOWS[w[2]] / 1e6
                out.append('%r %r' % (mhz, (mhz - nominal) / nominal * 1e6))
            elif w[0] == 'vom':
                samples = [int(x, 0) for x in w[1:]]
                out.append(repr(sum(samples) / len(samples) * 2.5))
            elif w[0] == 'pcivom':
                values = [int(x, 0) for x in w[1:]]
                margins = []
                parts = []
                for b, a in zip(values[0::2], values[1::2]):
                    p, q = (b >> 8) * 0.125, (a >> 8) * 0.125
                    if p > q:
                        r = (21 * p - 18 * q) / (p - q)
                        s = (r - 40) * (p - q) / 3
                        e = 2.0 ** -r
                    else:
                        r, s, e = 1.0, 0.0, 0.5
                    margins.append(s)
                    parts.append('%r %r %r %r %r' % (p, q, r, s, e))
                margins.sort()
                median = (margins[7] + margins[8]) / 2 if len(margins) == 16 else float('nan')
                out.append(' '.join(parts) + ' median %r' % median)
    with open(sys.argv[2], 'w') as result:
        result.write('\n'.join(out) + '\n')


if __name__ == '__main__':
    main()

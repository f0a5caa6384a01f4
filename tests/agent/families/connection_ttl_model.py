"""What the copper time to link should report for a connection-state script.

The PHY walks the script's states after the restart at t = 0 ("2:30,3:40,4":
autonegotiation 30 ms, training 40 ms, then connected for good). The
measurement sees a state change on its first poll after it, one poll late at
most; a poll is a PHY read and the time stamps around it, taken as two reads
(P ms, twice the calibration time over its 100000 reads). Without drops the
autonegotiation time runs from the entry into state 2 to the entry into
state 3 (or 4 when there is no training), the training time from 3 to 4 and
the link time from the restart to 4.

Usage: connection_ttl_model.py OUT SCRIPT CAL_MS
Writes "name low high" lines to OUT for AN, TRAIN and LINK, and the counts.
"""
import sys


def predict(script, cal_ms):
    p = 2 * cal_ms / 100000.0
    t = 0.0
    entries = {}
    for step in script.split(","):
        state, _, ms = step.partition(":")
        entries.setdefault(int(state), t)
        if ms:
            t += float(ms)
    an_start = entries.get(2)
    train_start = entries.get(3)
    link = entries.get(4)
    an_end = train_start if train_start is not None else link
    out = {
        "AN": (an_end - an_start) if an_start is not None else 0.0,
        "TRAIN": (link - train_start) if train_start is not None else 0.0,
        "LINK": link,
    }
    ranges = {name: (value - p, value + p) for name, value in out.items()}
    ranges["ANCOUNT"] = (1 if an_start is not None else 0,) * 2
    ranges["TRAINCOUNT"] = (1 if train_start is not None else 0,) * 2
    return ranges


def main():
    out, script, cal_ms = sys.argv[1], sys.argv[2], float(sys.argv[3])
    with open(out, "w") as f:
        for name, (low, high) in predict(script, cal_ms).items():
            f.write("%s %.9f %.9f\n" % (name, low, high))


if __name__ == "__main__":
    main()

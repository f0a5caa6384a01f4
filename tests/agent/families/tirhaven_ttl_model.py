#!/usr/bin/env python3
"""The expected time-to-link results of a scripted connection-state timeline.

Usage: tirhaven_ttl_model.py SCRIPT TIMEOUT_MS STABLE_MS
SCRIPT is the simulated PHY's connection script ("2:5,3:10,4": each state
with its milliseconds after the link restart, the last one held). The
measurement follows the states as they come: an entry into state 2 counts an
autonegotiation and starts its time, an entry into 3 counts a training,
starts its time and ends the autonegotiation's; state 4 is link up and ends
both; a state other than 4 inside the stable time after link up is an
unstable link, which restarts the autonegotiation time there and clears the
ends and the link time. Prints
"ANCOUNT TRAINCOUNT ANLINKTIME TRAINTIME LINKTIME" (times in ms).
"""
import sys


def model(script, timeout, stable):
    segments = []
    at = 0.0
    for part in script.split(","):
        state, _, length = part.partition(":")
        duration = float(length) if length else float("inf")
        segments.append((at, int(state), duration))
        at += duration
    an_count = train_count = 0
    an_start = an_end = train_start = train_end = link = None
    previous = None
    for index, (start, state, duration) in enumerate(segments):
        if start >= timeout:
            break
        if state != previous:
            if state == 2:
                an_count += 1
                an_start, an_end = start, None
            elif state == 3:
                train_count += 1
                train_start = an_end = start
        previous = state
        if state != 4:
            continue
        link = start
        if an_end is None and an_start is not None:
            an_end = link
        if train_end is None and train_start is not None:
            train_end = link
        if duration >= stable:
            break
        # Down again inside the stable time: the state read then is the
        # previous one from there on.
        an_start, an_end, train_end, link = start + duration, None, None, None
        previous = segments[index + 1][1]
    span = lambda begin, end: 0.0 if end is None or begin is None else end - begin
    return an_count, train_count, span(an_start, an_end), span(train_start, train_end), 0.0 if link is None else link


def main():
    script, timeout, stable = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
    an_count, train_count, an, train, link = model(script, timeout, stable)
    print(f"{an_count} {train_count} {an:.6f} {train:.6f} {link:.6f}")


if __name__ == "__main__":
    main()

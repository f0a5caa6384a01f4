#!/usr/bin/env python3
"""An independent model of the Odrin TDR's analysis of one capture.

Usage: odrin_model.py tables | analyse LOGFILE
  tables         prints, for each of the 251 samples, its distance and its
                 short and open thresholds
  analyse        reads a capture log (captures each followed by fifteen '*')
                 and prints "status distance" for each, with the default
                 thresholds
"""
import sys

LONG_STEPS = {7, 14, 21, 28, 35, 42, 49, 56, 63, 70, 77, 84, 91, 98, 104, 111, 118, 125, 132, 139, 146, 153,
              160, 167, 174, 181, 188, 195, 202, 209, 216, 223, 229, 236, 243, 250}


def length_table():
    tenths = [0, 0, 1]
    for sample in range(3, 251):
        tenths.append(tenths[-1] + (9 if sample in LONG_STEPS else 8))
    return [t / 10 for t in tenths]


def ranges(text):
    table = [None] * 251
    for part in text.split(';'):
        span, value = part.split(':')
        first, _, last = span.strip().partition('-')
        last = last or first
        for sample in range(int(first), int(last) + 1):
            table[sample] = int(value)
    return table


# The thresholds by sample range; "a-b:v+" rises by one a sample from v.
SHORT_RANGES = (
    "0-67:-147;68:-145;69:-144;70:-142;71:-140;72:-138;73:-137;74:-135;75:-133;76:-131;77:-130;78:-128;"
    "79:-127;80-81:-126;82:-125;83:-124;84-85:-123;86:-122;87:-121;88-89:-120;90:-119;91:-118;92:-116;"
    "93:-115;94:-113;95:-111;96:-110;97:-108;98:-106;99:-104;100:-103;101:-101;102:-99;103:-98;104:-96;"
    "105:-95;106-120:-94+;121-122:-79;123-132:-78+;133-134:-68;135-140:-67+;141-142:-61;143-144:-60;"
    "145:-59;146-147:-58;148:-57;149-150:-56;151-152:-55;153:-54;154-155:-53;156-157:-52;158-159:-51;"
    "160:-50;161-162:-49;163-164:-48;165:-47;166-168:-46;169:-45;170-172:-44;173-174:-43;175-176:-42;"
    "177-178:-41;179-180:-40;181-182:-39;183-185:-38;186-187:-37;188-190:-36;191-193:-35;194-196:-34;"
    "197-199:-33;200-202:-32;203-206:-31;207-211:-30;212-215:-29;216-219:-28;220-223:-27;224-227:-26;"
    "228-229:-25;230:-24;231:-23;232:-21;233:-20;234:-19;235:-18;236:-16;237:-15;238-239:-14;240-243:-13;"
    "244-247:-12;248-250:-11")
OPEN_RANGES = (
    "0-4:92;5-23:93;24-36:94;37-72:93;73-104:92;105-106:91;107:90;108-109:89;110:88;111-112:87;113:86;"
    "114-115:85;116:84;117:83;118-119:82;120:81;121:80;122:79;123:78;124-125:77;126:76;127:75;128:74;129:73;"
    "130-131:72;132:71;133:70;134:69;135:68;136-137:67;138:66;139:65;140:64;141-142:63;143:62;144-145:61;"
    "146:60;147:59;148-149:58;150:57;151-152:56;153:55;154-155:54;156:53;157-158:52;159:51;160-161:50;"
    "162:49;163-164:48;165-166:47;167-169:46;170-172:45;173-174:44;175-177:43;178-180:42;181-182:41;"
    "183-184:40;185-186:39;187-188:38;189-190:37;191-194:36;195-198:35;199-202:34;203-205:33;206-209:32;"
    "210-212:31;213-216:30;217-221:29;222-226:28;227-229:27;230-231:26;232:25;233-234:24;235:23;"
    "236-237:22;238-241:21;242-249:20;250:19")


def ranges(text):
    table = [None] * 251
    for part in text.split(';'):
        span, value = part.split(':')
        first, _, last = span.partition('-')
        last = last or first
        rising = value.endswith('+')
        start = int(value.rstrip('+'))
        for sample in range(int(first), int(last) + 1):
            table[sample] = start + (sample - int(first) if rising else 0)
    assert None not in table
    return table


SHORT = ranges(SHORT_RANGES)
OPEN = ranges(OPEN_RANGES)


def signed(byte):
    return byte - 256 if byte > 127 else byte


def weighted(centre, left, right, i, length):
    total = centre + left + right
    if total == 0:
        return length[i]
    return (centre * length[i] + left * length[i - 1] + right * length[i + 1]) / total


def locate(r, i, length, weigh):
    """An extreme's sample and distance: equal samples to its right move it
    (three in a row: the middle one; two: halfway), else the weighing."""
    if i == 250:
        return i, length[i]
    value, right, left = r[i], r[i + 1], r[i - 1]
    if right == value:
        if i + 2 <= 250 and r[i + 2] == value:
            return i + 1, length[i + 1]
        return i, (length[i] + length[i + 1]) / 2
    return i, weigh(value, left, right, i)


def analyse(capture, length):
    g = capture.find(b'\x7f')
    if g < 0 or g + 270 > len(capture):
        return None
    dc = sum(signed(b) for b in capture[g + 5:g + 15])
    h = int(dc / 10)
    if h < -100 or h > 100:
        return None
    r = [signed(b) for b in capture[g + 19:g + 270]]
    low = 0
    for i in range(5, 251):
        if r[i] < r[low]:
            low = i
    peak = 5
    for i in range(6, 251):
        if r[i] > r[peak]:
            peak = i
    def peak_weight(t, left, right, i):
        if abs(left - right) < 3 and (right >= 1 or left >= 1):
            return weighted(t, left, right, i, length)
        return length[i]

    def dip_weight(w, left, right, i):
        if (left < 0 or right < 0) and abs(left - right) < 3:
            return weighted(w, left, right, i, length)
        return length[i]

    peak, u = locate(r, peak, length, peak_weight)
    low, v = locate(r, low, length, dip_weight) if low != 0 else (low, length[low])
    if r[low] - h <= int(0.75 * SHORT[low]) or r[low] < -125:
        return 4, int(v)
    near = sum(r[0:5]) - 5 * h
    if abs(near) > 200:
        p = max(range(5), key=lambda i: (r[i], -i))
        return (3 if near >= 1 else 4), int(length[p])
    if r[peak] - h < int(0.75 * OPEN[peak]) and r[peak] <= 125:
        return 1, 0
    return 3, int(u)


def main():
    length = length_table()
    if sys.argv[1] == 'tables':
        for sample in range(251):
            print('%.1f %d %d' % (length[sample], SHORT[sample], OPEN[sample]))
        return
    data = open(sys.argv[2], 'rb').read()
    for capture in data.split(b'*' * 15):
        if capture:
            verdict = analyse(capture, length)
            print('%d %d' % verdict if verdict else 'bad')


main()

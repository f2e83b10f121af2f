#!/usr/bin/env python3
"""Writes a small sigrok session for the tests: make_session.py OUT RATE NAMES EDGES...
RATE in Hz (0: none in the file), NAMES "D1,D2", each EDGE "CHANNEL:SAMPLE" toggles that channel
(counting from 1) from that sample on; LENGTH=N sets the samples (default 200), UART=CH:BIT:TEXT
puts 8N1 text on a channel, BIT samples a bit, from sample 20 on."""
import sys
import zipfile

out, rate, names = sys.argv[1], int(sys.argv[2]), sys.argv[3].split(",")
length = 200
toggles, uart = [], None
for arg in sys.argv[4:]:
    if arg.startswith("LENGTH="):
        length = int(arg[7:])
    elif arg.startswith("UART="):
        ch, bit, text = arg[5:].split(":", 2)
        uart = (int(ch) - 1, int(bit), text)
    else:
        ch, at = arg.split(":")
        toggles.append((int(ch) - 1, int(at)))
levels = [0] * length
if uart:
    ch, bit, text = uart
    line = [1] * length
    at = 20
    for byte in text.encode():
        for level in [0] + [(byte >> i) & 1 for i in range(8)] + [1, 1]:
            line[at:at + bit] = [level] * bit
            at += bit
    for i in range(length):
        levels[i] |= line[i] << ch
for ch, at in toggles:
    for i in range(at, length):
        levels[i] ^= 1 << ch
unit = (len(names) + 7) // 8
data = b"".join(v.to_bytes(unit, "little") for v in levels)
meta = "[global]\nsigrok version=0.5.1\n[device 1]\ncapturefile=logic-1\n"
meta += "total probes=%d\n" % len(names)
if rate:
    meta += "samplerate=%d Hz\n" % rate
meta += "".join("probe%d=%s\n" % (i + 1, n) for i, n in enumerate(names))
meta += "unitsize=%d\n" % unit
with zipfile.ZipFile(out, "w") as z:
    z.writestr("version", "2")
    z.writestr("metadata", meta)
    z.writestr("logic-1-1", data)

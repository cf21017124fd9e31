#!/usr/bin/env python3
# Writes an uncompressed movie whose code pushes COUNT file names
# ("level000000.swf", ...) in ascending or descending order: the input that
# shows whether listing a movie's names grows faster than their number.
#   bench/make_name_movie.py OUT COUNT asc|desc
import struct
import sys

out, count, order = sys.argv[1], int(sys.argv[2]), sys.argv[3]
numbers = range(count) if order == "asc" else range(count - 1, -1, -1)
names = [b"level%06d.swf" % n for n in numbers]
actions = bytearray()
chunk = []
def flush():
    payload = b"".join(b"\x00" + name + b"\x00" for name in chunk)
    actions.extend(b"\x96" + struct.pack("<H", len(payload)) + payload)
    chunk.clear()
for name in names:
    chunk.append(name)
    if len(chunk) == 3000:
        flush()
if chunk:
    flush()
actions.extend(b"\x00")
tag = struct.pack("<HI", (12 << 6) | 0x3F, len(actions)) + actions
body = b"\x00" + struct.pack("<HH", 12 << 8, 1) + tag + b"\x40\x00" + b"\x00\x00"
with open(out, "wb") as f:
    f.write(b"FWS\x0a" + struct.pack("<I", 8 + len(body)) + body)

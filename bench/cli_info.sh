#!/bin/sh
# brindlex-cli info over 1,000 movies beside file(1) over the same files.
# The movies are written by Python: a third uncompressed, a third zlib, a third
# LZMA, each with FileAttributes, a 500-byte Metadata tag, the colour and a
# body of 20 to 200 KB.  Usage: bench/cli_info.sh [build folder]
set -eu
build=${1:-build}
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
python3 - "$folder" <<'PY'
import lzma, os, random, struct, sys, zlib
folder = sys.argv[1]
random.seed(1)
def tag(code, body):
    if len(body) < 0x3F:
        return struct.pack('<H', code << 6 | len(body)) + body
    return struct.pack('<HI', code << 6 | 0x3F, len(body)) + body
for i in range(1000):
    body = bytes.fromhex('7800055F00000FA000') + struct.pack('<HH', 24 << 8, 100)
    body += tag(69, b'\x08\0\0\0') + tag(77, b'm' * 499 + b'\0') + tag(9, bytes([i % 256, 0x34, 0x56]))
    body += tag(87, os.urandom(random.randint(20, 200) * 1024)) + tag(1, b'') + tag(0, b'')
    length = struct.pack('<I', 8 + len(body))
    kind = i % 3
    if kind == 0:
        data = b'FWS\x0a' + length + body
    elif kind == 1:
        data = b'CWS\x0a' + length + zlib.compress(body)
    else:
        packed = lzma.compress(body, format=lzma.FORMAT_ALONE)
        data = b'ZWS\x0a' + length + struct.pack('<I', len(packed) - 13) + packed[:5] + packed[13:]
    open(os.path.join(folder, 'movie%04d.swf' % i), 'wb').write(data)
PY
cd "$folder"
hyperfine --warmup 2 --runs 10 \
  "$OLDPWD/$build/bin/brindlex-cli info *.swf > /dev/null" \
  "$OLDPWD/$build/bin/brindlex-cli info --json *.swf > /dev/null" \
  "file *.swf > /dev/null"

#!/bin/sh
# brindlex-cli patch on compressed movies beside Python doing the same
# decode and re-encode in one process (zlib level 9 for CWS, lzma preset 6
# for ZWS), and the peak memory of patch on a 1 MiB and a 64 MiB movie.
# The movies are written by Python: FileAttributes, a Metadata tag, the
# colour, then tags of which half the bytes are random (pictures and sounds
# come compressed already) and half repeat (code, text).
# Usage: bench/compressed_patch.sh [build folder] [runs]
set -eu
build=$(cd "${1:-build}" && pwd)
runs=${2:-5}
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder"
python3 - <<'PY'
import lzma, os, random, struct, zlib
random.seed(1)
def tag(code, body):
    if len(body) < 0x3F:
        return struct.pack('<H', code << 6 | len(body)) + body
    return struct.pack('<HI', code << 6 | 0x3F, len(body)) + body
def movie(mib):
    body = bytes.fromhex('7800055F00000FA000') + struct.pack('<HH', 24 << 8, 100)
    body += tag(69, b'\x08\0\0\0') + tag(77, b'm' * 499 + b'\0') + tag(9, b'\x12\x34\x56')
    words = b' '.join(random.choice([b'function', b'var', b'return', b'this', b'stage', b'x', b'y', b'1', b'2'])
                      for _ in range(20000))
    parts = [body]
    for _ in range((mib << 20) // (64 << 10)):
        parts += [tag(87, os.urandom(32 << 10)), tag(82, words[:32 << 10])]
    return b''.join(parts) + tag(1, b'') + tag(0, b'')
for mib in (1, 64):
    body = movie(mib)
    length = struct.pack('<I', 8 + len(body))
    open('cws%d.swf' % mib, 'wb').write(b'CWS\x0a' + length + zlib.compress(body, 9))
    packed = lzma.compress(body, format=lzma.FORMAT_ALONE, preset=6)
    open('zws%d.swf' % mib, 'wb').write(b'ZWS\x0a' + length + struct.pack('<I', len(packed) - 13)
                                         + packed[:5] + packed[13:])
PY
cat > python_reencode.py <<'PY'
import lzma, struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
if data[:3] == b'CWS':
    body = zlib.decompress(data[8:])
    out = data[:8] + zlib.compress(body, 9)
else:
    length = struct.unpack('<I', data[4:8])[0] - 8
    body = lzma.decompress(data[12:17] + struct.pack('<Q', length) + data[17:], format=lzma.FORMAT_ALONE)
    packed = lzma.compress(body, format=lzma.FORMAT_ALONE, preset=6)
    out = data[:12] + packed[:5] + packed[13:]
open(sys.argv[1], 'wb').write(out)
PY
ls -l ./*.swf
echo "load: $(cat /proc/loadavg)"
for kind in cws zws; do
    hyperfine --runs "$runs" --export-markdown "$kind.md" \
        --prepare "cp ${kind}64.swf work.swf" \
        -n "brindlex-cli patch ${kind}64" "$build/bin/brindlex-cli patch --fps 30 --colour 123456 work.swf" \
        -n "python ${kind}64" "python3 python_reencode.py work.swf"
done
echo "load: $(cat /proc/loadavg)"
for file in cws1 cws64 zws1 zws64; do
    cp "$file.swf" work.swf
    /usr/bin/time -f "patch $file: %M KiB peak, %U s user, %S s system, %e s wall" \
        "$build/bin/brindlex-cli" patch --fps 30 work.swf
    cp "$file.swf" work.swf
    /usr/bin/time -f "python $file: %M KiB peak, %U s user, %S s system, %e s wall" python3 python_reencode.py work.swf
done

#!/bin/sh
# brindlex-cli info --json over 10,000 movies of real sizes, warm, with the
# walk of every tag against an earlier build that reads the header only.
# The movies are written by Python, each with FileAttributes, Metadata, the
# colour, a DoABC tag, pictures (bytes that do not compress) and shapes
# (bytes that do), 20 to 400 KB uncompressed; 300 distinct movies, each
# copied to 33 or 34 names. Two trees:
#   thirds  a third uncompressed, a third zlib, a third LZMA;
#   mix     as collections hold them: 70% zlib, 25% uncompressed, 5% LZMA.
# The two builds run in turn (bench/alternating_runs.py); wall and CPU time.
# Usage: [RUNS=N] bench/cli_info_walk.sh OLD-BRINDLEX-CLI [build folder]
set -eu
old=$1
build=${2:-build}
new=$(cd "$build/bin" && pwd)/brindlex-cli
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for tree in thirds mix; do
folder=$scratch/$tree
mkdir "$folder"
python3 - "$folder" "$tree" <<'PY'
import lzma, os, random, shutil, struct, sys, zlib
folder, tree = sys.argv[1], sys.argv[2]
random.seed(1)
def tag(code, body):
    if len(body) < 0x3F:
        return struct.pack('<H', code << 6 | len(body)) + body
    return struct.pack('<HI', code << 6 | 0x3F, len(body)) + body
rdf = (b"<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about='' "
       b"xmlns:dc='http://purl.org/dc/elements/1.1'><dc:title>Movie</dc:title></rdf:Description></rdf:RDF>\0")
for i in range(300):
    body = bytes.fromhex('7800055F00000FA000') + struct.pack('<HH', 24 << 8, 100)
    body += tag(69, b'\x19\0\0\0') + tag(77, rdf) + tag(9, bytes([i % 256, 0x34, 0x56]))
    body += tag(82, b'\x01\0\0\0main\0' + bytes(random.getrandbits(8) for _ in range(2000)) * 4)
    for _ in range(random.randint(2, 10)):
        body += tag(21, os.urandom(random.randint(5, 20) * 1024))          # a picture
        body += tag(2, bytes(random.randint(0, 15) for _ in range(64)) * random.randint(50, 200))  # a shape
        body += tag(1, b'')
    body += tag(0, b'')
    length = struct.pack('<I', 8 + len(body))
    kind = i % 3 if tree == 'thirds' else (0 if i % 20 < 5 else 2 if i % 20 == 5 else 1)
    if kind == 0:
        data = b'FWS\x0a' + length + body
    elif kind == 1:
        data = b'CWS\x0a' + length + zlib.compress(body)
    else:
        packed = lzma.compress(body, format=lzma.FORMAT_ALONE, preset=1)
        data = b'ZWS\x0a' + length + struct.pack('<I', len(packed) - 13) + packed[:5] + packed[13:]
    first = os.path.join(folder, 'movie%05d.swf' % i)
    open(first, 'wb').write(data)
    for copy in range(i + 300, 10000, 300):
        shutil.copyfile(first, os.path.join(folder, 'movie%05d.swf' % copy))
PY
echo "== $tree: $(du -sh "$folder" | cut -f1) in $(ls "$folder" | wc -l) movies"
python3 "$here/alternating_runs.py" --rounds "${RUNS:-6}" \
  "header only (old)=cd '$folder' && exec '$old' info --json *.swf" \
  "with the walk (new)=cd '$folder' && exec '$new' info --json *.swf"
rm -rf "$folder"
done

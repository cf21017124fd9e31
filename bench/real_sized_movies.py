#!/usr/bin/env python3
"""10,000 movies of real sizes in FOLDER, as bench/cli_info_walk.sh describes
them: each with FileAttributes, Metadata, the colour, a DoABC tag, pictures
(bytes that do not compress) and shapes (bytes that do), 20 to 400 KB
uncompressed; 300 distinct movies, each copied to 33 or 34 names.
TREE "thirds": a third uncompressed, a third zlib, a third LZMA; "mix": as
collections hold them, 70% zlib, 25% uncompressed, 5% LZMA.

    python3 bench/real_sized_movies.py FOLDER thirds|mix
"""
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

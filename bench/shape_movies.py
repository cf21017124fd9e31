#!/usr/bin/env python3
"""Writes COUNT distinct movies that draw something: each a 550 x 400 stage in its
own colour with a box of another colour in the middle, every other one
zlib-compressed (CWS). For the picture queue's figures, where movies that draw
nothing would each wait out the blank-stage allowance.

    bench/shape_movies.py FOLDER COUNT
    build/bin/bench_thumbnail_queue_gui --count COUNT FOLDER/*.swf
"""
import struct, sys, zlib, os
# SWF bit fields, most significant bit first, padded to a byte at the end.
class Bits:
    def __init__(s): s.bits=[]
    def u(s,v,n):
        for i in range(n-1,-1,-1): s.bits.append((v>>i)&1)
    def sgn(s,v,n): s.u(v & ((1<<n)-1), n)
    def bytes(s):
        b=s.bits+[0]*((-len(s.bits))%8)
        return bytes(int(''.join(map(str,b[i:i+8])),2) for i in range(0,len(b),8))
def nb(*vals):
    n=1
    for v in vals:
        while not (-(1<<(n-1)) <= v < (1<<(n-1))): n+=1
    return n
# A RECT record in twips.
def rect(x0,x1,y0,y1):
    b=Bits(); n=nb(x0,x1,y0,y1); b.u(n,5)
    for v in (x0,x1,y0,y1): b.sgn(v,n)
    return b.bytes()
def tag(code,body):
    if len(body)<63: return struct.pack('<H',(code<<6)|len(body))+body
    return struct.pack('<HI',(code<<6)|0x3f,len(body))+body
# DefineShape: one solid fill, no lines, a w x h box drawn from (x, y).
def shape(sid,x,y,w,h,rgb):
    body=struct.pack('<H',sid)+rect(x,x+w,y,y+h)
    body+=bytes([1,0])+bytes(rgb)+bytes([0])  # one solid fill, no lines
    b=Bits(); b.u(1,4); b.u(0,4)
    b.u(0,1); b.u(0,1); b.u(0,1); b.u(1,1); b.u(0,1); b.u(1,1)
    n=nb(x,y); b.u(n,5); b.sgn(x,n); b.sgn(y,n); b.u(1,1)
    for dx,dy in ((w,0),(0,h),(-w,0),(0,-h)):
        b.u(1,1); b.u(1,1)
        if dy==0:
            n=nb(dx); n=max(n,2); b.u(n-2,4); b.u(0,1); b.u(0,1); b.sgn(dx,n)
        else:
            n=nb(dy); n=max(n,2); b.u(n-2,4); b.u(0,1); b.u(1,1); b.sgn(dy,n)
    b.u(0,6)
    return tag(2, body+b.bytes())
# SetBackgroundColor, the box placed at depth 1, one frame.
def movie(bg, fg, w=550, h=400, compress=False):
    tw,th=w*20,h*20
    tags=tag(9,bytes(bg))+shape(1,tw//4,th//4,tw//2,th//2,fg)+tag(26,bytes([0x02])+struct.pack('<HH',1,1))+tag(1,b'')+tag(0,b'')
    body=rect(0,tw,0,th)+struct.pack('<HH',24<<8,1)+tags
    length=8+len(body)
    if compress: return b'CWS'+bytes([8])+struct.pack('<I',length)+zlib.compress(body)
    return b'FWS'+bytes([8])+struct.pack('<I',length)+body
if __name__=='__main__':
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    out=sys.argv[1]; count=int(sys.argv[2]); os.makedirs(out,exist_ok=True)
    for i in range(count):
        bg=((i*37)%256, (i*91)%256, (i*53+100)%256)
        fg=(255-bg[0], 255-bg[1], (bg[2]+128)%256)
        open(f'{out}/shape-{i:04d}.swf','wb').write(movie(bg,fg,compress=(i%2==1)))

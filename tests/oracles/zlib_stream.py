#!/usr/bin/env python3
"""Python's zlib as the independent peer of the zlib filter.

  zlib_stream.py compress [LEVEL]  -> standard input compressed into one
                                      zlib stream (header and Adler-32)
  zlib_stream.py decompress        -> standard input, one complete zlib
                                      stream, decompressed; exit status 1
                                      when it is incomplete, damaged or
                                      followed by further bytes
"""
import sys
import zlib

data = sys.stdin.buffer.read()
if sys.argv[1] == "compress":
    level = int(sys.argv[2]) if len(sys.argv) > 2 else -1
    sys.stdout.buffer.write(zlib.compress(data, level))
elif sys.argv[1] == "decompress":
    inflater = zlib.decompressobj()
    try:
        out = inflater.decompress(data) + inflater.flush()
    except zlib.error as error:
        sys.exit("damaged: %s" % error)
    if not inflater.eof:
        sys.exit("incomplete stream")
    if inflater.unused_data:
        sys.exit("bytes after the end of the stream")
    sys.stdout.buffer.write(out)
else:
    sys.exit("unknown mode " + sys.argv[1])

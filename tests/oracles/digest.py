"""Hexadecimal digest of standard input. Usage: digest.py ALGORITHM (md5, sha1, ...)."""
import hashlib
import sys

print(hashlib.new(sys.argv[1], sys.stdin.buffer.read()).hexdigest())

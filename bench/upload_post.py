#!/usr/bin/env python3
"""The upload benchmark's peer: posts a file to the test relay's upload
service with http.client, in the same pieces the upload manager sends (a
first piece of 200 bytes, then pieces of the chunk size from the relay's
figure), one connection per piece as the relay answers HTTP/1.0, and
checks every answer.

  upload_post.py PORT NAME FILE CHUNK

Prints the bytes the relay holds at the end."""
import http.client
import sys

FIRST_PIECE = 200


def main():
    port, name, path, chunk = int(sys.argv[1]), sys.argv[2], sys.argv[3], int(sys.argv[4])
    with open(path, "rb") as f:
        data = f.read()
    total = len(data)
    offset = 0
    size = FIRST_PIECE
    while True:
        piece = data[offset:offset + size]
        connection = http.client.HTTPConnection("127.0.0.1", port)
        connection.request("POST", "/cgi-bin/quellport/postfile.exe?sha1=%s&range=%d,%d,%d"
                           % (name, offset, offset + len(piece) - 1, total), body=piece)
        answer = connection.getresponse()
        answer.read()
        result = answer.getheader("x-ziv-upload-result", "")
        connection.close()
        if answer.status != 200 or not result.lower().startswith("success="):
            sys.exit("bad answer %d %r" % (answer.status, result))
        offset = int(result[8:].split(",")[0])
        if offset == total:
            break
        size = chunk
    print(offset)


if __name__ == "__main__":
    main()

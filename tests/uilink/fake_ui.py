"""A stand-in for the notification program on the far side of the agent's
pipes: standard input carries the agent's frames, standard output ours (a
4-byte big-endian length, then the bytes).

Arguments: the argument zero the agent gave, then the agent's arguments; the
first of those, when it names a folder, is where it records.

It first sends three frames: its argument vector (NUL-separated), its
environment as /proc/self/environ has it, and its ids ("uid gid euid egid"
and the supplementary groups, blank-separated). Then every frame it reads
is a cue:
  frame:N     send a frame of N bytes "x"
  length:N    send only the length N, then 16 body bytes "y"
  half:N      send the length N and half of the N bytes, then exit
  short       send two bytes of a length, then exit
  anything else is only recorded.
At end of file on its input it writes the cues it received (one a line,
"received"), every frame exactly as it came, length included ("frames"),
and then "eof" into the record folder, and exits.

With a file "ui-script" in the record folder it is a scripted notification
program instead (scripted_ui.py).
"""
import os
import struct
import sys


def write_all(data):
    # An agent that killed the channel reads no more: go on reading cues.
    try:
        while data:
            data = data[os.write(1, data):]
    except BrokenPipeError:
        pass


def send(body):
    write_all(struct.pack(">I", len(body)) + body)


def read_exact(count):
    data = b""
    while len(data) < count:
        piece = os.read(0, count - len(data))
        if not piece:
            return None
        data += piece
    return data


def record(folder, name, data):
    if folder is None or not os.path.isdir(folder):
        return
    temporary = os.path.join(folder, name + ".tmp")
    with open(temporary, "wb") as out:
        out.write(data)
    os.rename(temporary, os.path.join(folder, name))


def main():
    argv = sys.argv[1:]
    folder = argv[1] if len(argv) > 1 else None
    if folder and os.path.exists(os.path.join(folder, "ui-script")):
        import scripted_ui
        scripted_ui.main(folder)
        return
    send(b"\0".join(a.encode() for a in argv))
    with open("/proc/self/environ", "rb") as environ:
        send(environ.read())
    ids = [os.getuid(), os.getgid(), os.geteuid(), os.getegid()]
    send((" ".join(map(str, ids)) + "\n" + " ".join(map(str, sorted(os.getgroups())))).encode())
    received = []
    frames = b""
    while True:
        head = read_exact(4)
        if head is None:
            break
        (length,) = struct.unpack(">I", head)
        body = read_exact(length) if length else b""
        if body is None:
            break
        frames += head + body
        cue = body.decode()
        if cue.startswith("frame:"):
            send(b"x" * int(cue[6:]))
        elif cue.startswith("length:"):
            write_all(struct.pack(">I", int(cue[7:])) + b"y" * 16)
        elif cue.startswith("half:"):
            count = int(cue[5:])
            write_all(struct.pack(">I", count) + b"z" * (count // 2))
            return
        elif cue == "short":
            write_all(struct.pack(">I", 0x100)[:2])
            return
        else:
            received.append(cue)
    record(folder, "received", "".join(c + "\n" for c in received).encode())
    record(folder, "frames", frames)
    record(folder, "eof", b"")


if __name__ == "__main__":
    main()

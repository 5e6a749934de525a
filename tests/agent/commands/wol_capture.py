"""Captures the wake-on-LAN magic packets on one interface (AF_PACKET).

usage: wol_capture.py INTERFACE PORT COUNT SECONDS
Prints "ready" once the capture runs, then one line per captured UDP
datagram to PORT whose payload begins with "ZIVWol":
  SOURCE DESTINATION DESTPORT TIME PAYLOADHEX
and ends after COUNT of them or SECONDS without one.
"""
import select
import socket
import struct
import sys
import time

ETH_P_ALL = 0x0003
ETH_P_IP = 0x0800


def main(interface, port, count, seconds):
    capture = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(ETH_P_ALL))
    capture.bind((interface, 0))
    print("ready", flush=True)
    found = 0
    while found < count:
        readable, _, _ = select.select([capture], [], [], seconds)
        if not readable:
            break
        frame = capture.recv(65535)
        if len(frame) < 14 or struct.unpack("!H", frame[12:14])[0] != ETH_P_IP:
            continue
        header = frame[14:]
        header_length = (header[0] & 0x0F) * 4
        if header[9] != socket.IPPROTO_UDP:
            continue
        source, destination = header[12:16], header[16:20]
        udp = header[header_length:]
        _, destination_port, udp_length, _ = struct.unpack("!HHHH", udp[:8])
        payload = udp[8:udp_length]
        if destination_port != port or not payload.startswith(b"ZIVWol"):
            continue
        found += 1
        print(socket.inet_ntoa(source), socket.inet_ntoa(destination), destination_port,
              "%.6f" % time.time(), payload.hex(), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])))

#!/usr/bin/python3
"""Answers the echo requests it sees on a raw ICMP socket as told, crafting
the replies and errors itself: the other end of the relay prober's tests.

  icmp_responder.py ADDRESS=ACTION ...

Runs inside a test's own network namespace (nothing else is reachable from
there). Prints "ready" once listening, then answers every echo request whose
destination has a rule, until terminated. Actions:
  reply:TTL          echo reply with that IPv4 time-to-live
  reply5:TTL         echo reply whose data are 5 bytes
  replyid:TTL        echo reply with another identifier
  badsum             echo reply with a damaged ICMP checksum
  unreach            destination unreachable (host) from 127.0.0.9
  foreign            destination unreachable for another program's UDP
                     datagram and for another identifier's echo request,
                     both naming the address
  exceeded:GATEWAY   time exceeded from the gateway
An action may end in "@N": requests sent with a time-to-live below N are
answered by a time exceeded from gateway 127.0.1.<sent time-to-live> instead,
as if that many routers stood in between.
"""
import socket
import struct
import sys


def checksum(data):
    if len(data) % 2:
        data += b"\0"
    total = sum(struct.unpack("!%dH" % (len(data) // 2), data))
    total = (total & 0xFFFF) + (total >> 16)
    total = (total & 0xFFFF) + (total >> 16)
    return ~total & 0xFFFF


def icmp(kind, code, body):
    head = struct.pack("!BBH", kind, code, 0) + body
    return struct.pack("!BBH", kind, code, checksum(head)) + body


def ip_header(source, destination, ttl, protocol, payload_length):
    header = struct.pack("!BBHHHBBH4s4s", 0x45, 0, 20 + payload_length, 0, 0, ttl, protocol, 0,
                         socket.inet_aton(source), socket.inet_aton(destination))
    return header[:10] + struct.pack("!H", checksum(header)) + header[12:]


def send(sender, source, destination, ttl, message):
    sender.sendto(ip_header(source, destination, ttl, 1, len(message)) + message, (destination, 0))


def answer(sender, packet, action):
    header_length = (packet[0] & 15) * 4
    source = socket.inet_ntoa(packet[12:16])
    target = socket.inet_ntoa(packet[16:20])
    request = packet[header_length:]
    identifier, sequence = struct.unpack("!HH", request[4:8])
    data = request[8:]
    action, _, reached = action.partition("@")
    if reached and (sequence >> 8) < int(reached):
        action = "exceeded:127.0.1.%d" % (sequence >> 8)
    name, _, argument = action.partition(":")
    if name in ("reply", "reply5", "replyid"):
        if name == "reply5":
            data = data + b"\0"
        if name == "replyid":
            identifier ^= 0x5555
        send(sender, target, source, int(argument), icmp(0, 0, struct.pack("!HH", identifier, sequence) + data))
    elif name == "badsum":
        message = bytearray(icmp(0, 0, struct.pack("!HH", identifier, sequence) + data))
        message[2] ^= 0xFF
        send(sender, target, source, 64, bytes(message))
    elif name == "unreach":
        send(sender, "127.0.0.9", source, 64, icmp(3, 1, b"\0\0\0\0" + packet))
    elif name == "foreign":
        udp = struct.pack("!HHHH", 40000, 53, 12, 0) + b"abcd"
        datagram = ip_header(source, target, 64, 17, len(udp)) + udp
        send(sender, "127.0.0.9", source, 64, icmp(3, 1, b"\0\0\0\0" + datagram))
        other = icmp(8, 0, struct.pack("!HH", identifier ^ 0x5555, sequence) + data)
        datagram = ip_header(source, target, 64, 1, len(other)) + other
        send(sender, "127.0.0.9", source, 64, icmp(3, 1, b"\0\0\0\0" + datagram))
    elif name == "exceeded":
        send(sender, argument, source, 64, icmp(11, 0, b"\0\0\0\0" + packet))


def main():
    rules = dict(rule.split("=", 1) for rule in sys.argv[1:])
    listener = socket.socket(socket.AF_INET, socket.SOCK_RAW, socket.IPPROTO_ICMP)
    sender = socket.socket(socket.AF_INET, socket.SOCK_RAW, socket.IPPROTO_RAW)
    print("ready", flush=True)
    while True:
        packet = listener.recv(2000)
        header_length = (packet[0] & 15) * 4
        if len(packet) < header_length + 8 or packet[header_length] != 8:
            continue
        action = rules.get(socket.inet_ntoa(packet[16:20]))
        if action:
            answer(sender, packet, action)


if __name__ == "__main__":
    main()

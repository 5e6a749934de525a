"""The machine's network as the engine's network inspectors should see it,
read from iproute2, /sys/class/net and /proc/net/route.

engine_network.py interfaces  -> "<mac>_<cidr>_<address>_1," per line, for the
                                 non-loopback IPv4 addresses of interfaces
                                 with a hardware address
engine_network.py gateways    -> each gateway of the routing table per line
engine_network.py masks       -> the mask of each interface with a gateway
"""
import ipaddress
import socket
import struct
import subprocess
import sys


def addresses():
    out = subprocess.run(["ip", "-o", "-4", "addr", "show"], capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        fields = line.split()
        yield fields[1], ipaddress.ip_interface(fields[3])


def sysfs(name, leaf):
    try:
        with open(f"/sys/class/net/{name}/{leaf}") as f:
            return f.read().strip()
    except OSError:
        return ""


def gateways():
    found = []
    with open("/proc/net/route") as f:
        next(f)
        for line in f:
            fields = line.split()
            gateway, flags = int(fields[2], 16), int(fields[3], 16)
            if gateway and flags & 3 == 3:
                found.append((fields[0], socket.inet_ntoa(struct.pack("<I", gateway))))
    return found


mode = sys.argv[1]
if mode == "interfaces":
    for name, iface in addresses():
        mac = sysfs(name, "address")
        loopback = int(sysfs(name, "flags") or "0", 16) & 0x8
        if mac and not loopback:
            print(f"{mac}_{iface.network}_{iface.ip}_1,")
elif mode == "gateways":
    seen = set()
    for name, gateway in gateways():
        if (name, gateway) not in seen:
            seen.add((name, gateway))
            print(gateway)
elif mode == "masks":
    routed = {name for name, _ in gateways()}
    first = {}
    for name, iface in addresses():
        first.setdefault(name, iface)
    for name, iface in first.items():
        if name in routed:
            print(iface.netmask)

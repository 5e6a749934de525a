# Prints a subnet in prefix notation as Python's ipaddress writes it.
import ipaddress
import sys

print(ipaddress.ip_network(sys.argv[1]).with_prefixlen, end="")

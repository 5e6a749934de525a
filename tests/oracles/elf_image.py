# Writes a minimal ELF file with named sections, laid out field by field with
# the struct module, in either class (32- or 64-bit) and either byte order:
# an image independent of the reader under test.
#
#   elf_image.py OUT --class 32|64 --endian big|little
#                [--section NAME HEXBYTES]... [--filler N] [--header-size N]
#                [--name-offset INDEX VALUE] [--size INDEX VALUE] [--unterminated-names]
#
# Section 0 is the null section, then the named sections in order, then N
# filler sections, then the section-name table. --header-size overrides the
# section header size written in the file header (the table itself keeps its
# real layout). --name-offset and --size override one section header's name
# offset or size (index 1 is the first named section); --unterminated-names
# drops the NUL after the last name of the section-name table.
import argparse
import struct

parser = argparse.ArgumentParser()
parser.add_argument("out")
parser.add_argument("--class", dest="elf_class", type=int, choices=[32, 64], required=True)
parser.add_argument("--endian", choices=["big", "little"], required=True)
parser.add_argument("--section", nargs=2, action="append", default=[], metavar=("NAME", "HEX"))
parser.add_argument("--filler", type=int, default=0)
parser.add_argument("--header-size", type=int)
parser.add_argument("--name-offset", nargs=2, type=int, action="append", default=[])
parser.add_argument("--size", nargs=2, type=int, action="append", default=[])
parser.add_argument("--unterminated-names", action="store_true")
args = parser.parse_args()

order = ">" if args.endian == "big" else "<"
is64 = args.elf_class == 64
header_size = 64 if is64 else 52
shdr_size = 64 if is64 else 40

sections = [(name, bytes.fromhex(data)) for name, data in args.section]
sections += [("filler%d" % i, b"\x00") for i in range(args.filler)]

names = b"\x00"
name_offsets = []
for name, _ in sections:
    name_offsets.append(len(names))
    names += name.encode() + b"\x00"
shstrtab_name = len(names)
names += b".shstrtab\x00"
if args.unterminated_names:
    names = names[:-1]

body = b""
placed = []
offset = header_size
for (name, data), name_offset in zip(sections, name_offsets):
    placed.append((name_offset, offset, len(data)))
    body += data
    offset += len(data)
placed.append((shstrtab_name, offset, len(names)))
body += names
offset += len(names)
shoff = offset

count = len(placed) + 1
shstrndx = count - 1
ident = b"\x7fELF" + bytes([2 if is64 else 1, 2 if args.endian == "big" else 1, 1]) + b"\x00" * 9
written_shdr_size = args.header_size if args.header_size is not None else shdr_size
if is64:
    header = ident + struct.pack(order + "HHIQQQIHHHHHH", 3, 62, 1, 0, 0, shoff, 0, header_size, 0, 0,
                                 written_shdr_size, count, shstrndx)
else:
    header = ident + struct.pack(order + "HHIIIIIHHHHHH", 3, 2, 1, 0, 0, shoff, 0, header_size, 0, 0,
                                 written_shdr_size, count, shstrndx)
assert len(header) == header_size

name_overrides = dict(args.name_offset)
size_overrides = dict(args.size)
table = b"\x00" * shdr_size
for index, (name_offset, data_offset, size) in enumerate(placed, start=1):
    name_offset = name_overrides.get(index, name_offset)
    size = size_overrides.get(index, size)
    if is64:
        table += struct.pack(order + "IIQQQQIIQQ", name_offset, 1, 2, 0, data_offset, size, 0, 0, 1, 0)
    else:
        table += struct.pack(order + "IIIIIIIIII", name_offset, 1, 2, 0, data_offset, size, 0, 0, 1, 0)

with open(args.out, "wb") as f:
    f.write(header + body + table)

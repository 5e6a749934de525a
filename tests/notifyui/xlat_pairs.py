# The independent reading of a ".xlat" file: lines split at every CR and
# every LF, the key up to a line's first tab, the value after its last tab,
# lines without a tab or with an empty key dropped, the pairs sorted by
# bytes (as LC_ALL=C sort orders them). For each file named, prints one
# pair a line as hex(key) TAB hex(value), then a line "==".
import re
import sys

for path in sys.argv[1:]:
    data = open(path, 'rb').read()
    pairs = []
    for line in re.split(b'\r|\n', data):
        first = line.find(b'\t')
        if first <= 0:
            continue
        pairs.append((line[:first], line[line.rfind(b'\t') + 1:]))
    for key, value in sorted(pairs):
        print(key.hex() + '\t' + value.hex())
    print('==')

"""URL parsing and resolution oracle over Python's urllib.parse.

Every stdin line is the hex of a byte string; every output line answers one
input line.

  urls.py split          prints the hex of scheme, netloc, path, query and
                         fragment of urlsplit, each prefixed '+' when present
                         and '-' when absent, separated by spaces, then the
                         port ('-' when there is none or it is not a number
                         of at most 65535)
  urls.py join BASEHEX   prints the hex of urljoin(base, reference)
  urls.py joinpairs      each line is the hex of a base, a space and the hex of
                         a reference; prints the hex of urljoin(base, reference)
  urls.py unquote_plus   prints the hex of unquote_plus of it (Latin-1)
"""
import sys
from urllib.parse import unquote_to_bytes, urljoin, urlsplit


def text(data: bytes) -> str:
    return data.decode("latin-1")


def field(present: bool, value: str) -> str:
    return ("+" if present else "-") + value.encode("latin-1").hex()


def split(url: str) -> str:
    parts = urlsplit(url)
    # urlsplit gives '' for a missing component; the delimiters tell a
    # missing one from an empty one.
    before_fragment = url.split("#", 1)[0]
    has_netloc = url[len(parts.scheme) + 1 if parts.scheme else 0:].startswith("//")
    fields = [
        field(bool(parts.scheme), parts.scheme),
        field(has_netloc, parts.netloc),
        field(True, parts.path),
        field("?" in before_fragment, parts.query),
        field("#" in url, parts.fragment),
    ]
    try:
        port = parts.port
    except ValueError:
        port = None
    fields.append("-" if port is None else str(port))
    return " ".join(fields)


def main() -> None:
    mode = sys.argv[1]
    for line in sys.stdin:
        if mode == "joinpairs":
            base, reference = (text(bytes.fromhex(part)) for part in line.split())
            print(urljoin(base, reference).encode("latin-1").hex())
            continue
        data = bytes.fromhex(line.strip())
        if mode == "split":
            print(split(text(data)))
        elif mode == "join":
            base = text(bytes.fromhex(sys.argv[2]))
            print(urljoin(base, text(data)).encode("latin-1").hex())
        elif mode == "unquote_plus":
            print(unquote_to_bytes(data.replace(b"+", b" ")).hex())
        else:
            sys.exit("unknown mode " + mode)


if __name__ == "__main__":
    main()

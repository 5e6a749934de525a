"""Reads a registration request's query the way the relay does.

  registration_query.py QUERY

prints one line per field, in order: name, tab, value, tab, and how the value
was written: "plain" when the raw text is the value itself, "quoted" when it
is urllib.parse.quote of the value over the unreserved characters (escape
digits of either case, as RFC 3986 allows), "other" otherwise. parse_qsl runs with strict parsing, so a field without
"=" fails the script.
"""
import re
import sys
import urllib.parse

UNRESERVED_EXTRA = "!'()*"


def upper_escapes(text):
    return re.sub(r"%[0-9a-fA-F]{2}", lambda m: m.group(0).upper(), text)


def main():
    query = sys.argv[1]
    raw = [field.partition("=")[2] for field in query.split("&")]
    fields = urllib.parse.parse_qsl(query, keep_blank_values=True, strict_parsing=True)
    if len(fields) != len(raw):
        sys.exit("field count differs")
    for (name, value), written in zip(fields, raw):
        if written == value:
            form = "plain"
        elif upper_escapes(written) == urllib.parse.quote(value, safe=UNRESERVED_EXTRA):
            form = "quoted"
        else:
            form = "other"
        print("%s\t%s\t%s" % (name, value, form))


if __name__ == "__main__":
    main()

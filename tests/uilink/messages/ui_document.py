#!/usr/bin/env python3
"""Reads one UI protocol document from standard input with xml.dom.minidom
(which keeps CDATA sections as nodes of their own) and prints its message:
the root's name, then one line per element below it, in document order:
    path<TAB>kind<TAB>text
path is the element names from the message element down, joined by "/";
kind is "element" for an element with element children (its text is
empty), "text", "cdata" or "empty" for a leaf holding character data only,
one CDATA section only, or nothing, and "mixed" for anything else. Text
has backslash, line feed, carriage return and tab written as \\\\, \\n, \\r,
\\t. The independent reading of what the agent writes."""
import sys
from xml.dom import minidom


def escape(text):
    return (text.replace("\\", "\\\\").replace("\n", "\\n")
            .replace("\r", "\\r").replace("\t", "\\t"))


def leaf(element):
    nodes = element.childNodes
    if not nodes:
        return "empty", ""
    if len(nodes) == 1 and nodes[0].nodeType == nodes[0].CDATA_SECTION_NODE:
        return "cdata", nodes[0].data
    if all(node.nodeType == node.TEXT_NODE for node in nodes):
        return "text", "".join(node.data for node in nodes)
    return "mixed", "".join(getattr(node, "data", "") for node in nodes)


def walk(element, path, out):
    children = [n for n in element.childNodes if n.nodeType == n.ELEMENT_NODE]
    if children:
        out.append(f"{path}\telement\t")
        for child in children:
            walk(child, f"{path}/{child.tagName}", out)
        return
    kind, text = leaf(element)
    out.append(f"{path}\t{kind}\t{escape(text)}")


def main():
    document = minidom.parseString(sys.stdin.buffer.read())
    root = document.documentElement
    out = [root.tagName]
    for child in root.childNodes:
        if child.nodeType == child.ELEMENT_NODE:
            walk(child, child.tagName, out)
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()

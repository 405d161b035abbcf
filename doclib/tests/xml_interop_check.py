#!/usr/bin/python3
"""Parses the documents our writer produced with Python's XML parser and
checks that each gives the tree the writing program described."""
import json
import os
import sys
import xml.etree.ElementTree as ET

DOCUMENTS = ("hub", "page")


def compare(element, expected, path, problems):
    where = path + "/" + expected["tag"]
    if element.tag != expected["tag"]:
        problems.append("%s: tag %r" % (where, element.tag))
    attributes = [[k, v] for k, v in element.attrib.items()]
    if attributes != expected["attributes"]:
        problems.append("%s: attributes %r, expected %r" % (where, attributes, expected["attributes"]))
    # Our element's text is written before its children, so it is the
    # parser's text; what follows a child is the writer's line feed only.
    text = element.text or ""
    if text != expected["text"]:
        problems.append("%s: text %r, expected %r" % (where, text, expected["text"]))
    children = list(element)
    if len(children) != len(expected["children"]):
        problems.append("%s: %d children, expected %d" % (where, len(children), len(expected["children"])))
        return
    for child, want in zip(children, expected["children"]):
        if (child.tail or "\n") != "\n":
            problems.append("%s: text after a child: %r" % (where, child.tail))
        compare(child, want, where, problems)


def main():
    folder = sys.argv[1]
    problems = []
    for name in DOCUMENTS:
        with open(os.path.join(folder, name + ".xml"), "rb") as f:
            data = f.read()
        if data[:2] in (b"\xff\xfe", b"\xfe\xff") or data[:2] != b"<\x00" or len(data) % 2:
            problems.append("%s: not UTF-16LE starting with '<' and without mark" % name)
            continue
        text = data.decode("utf-16-le")
        if not text.startswith('<?xml version="1.0"'):
            problems.append("%s: declaration %r" % (name, text[:40]))
        with open(os.path.join(folder, name + ".json"), encoding="ascii") as f:
            expected = json.load(f)
        try:
            root = ET.fromstring(text)
        except ET.ParseError as error:
            problems.append("%s: %s" % (name, error))
            continue
        compare(root, expected, "", problems)
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print("checked: " + ", ".join(DOCUMENTS))
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Fills the English forms of every unfinished counted text in sorvel_en.ts: "%n track(s)" reads
"%n track" for one and "%n tracks" for any other count. Run after `update_translations`."""
import re
import sys
import xml.etree.ElementTree as ET

path = sys.argv[1] if len(sys.argv) > 1 else "translations/sorvel_en.ts"
tree = ET.parse(path)
for message in tree.iter("message"):
    if message.get("numerus") != "yes":
        continue
    translation = message.find("translation")
    if translation.get("type") != "unfinished":
        continue
    source = message.findtext("source")
    forms = translation.findall("numerusform")
    forms[0].text = re.sub(r"\(s\)", "", source)
    forms[1].text = re.sub(r"\(s\)", "s", source)
    del translation.attrib["type"]
with open(path, "wb") as out:
    out.write(b'<?xml version="1.0" encoding="utf-8"?>\n<!DOCTYPE TS>\n')
    tree.write(out, encoding="utf-8", xml_declaration=False)
    out.write(b"\n")

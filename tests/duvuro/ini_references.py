#!/usr/bin/env python3
"""What Python's configparser reads from the real INI files that the INI
tests load: one line per key, "section<US>key<US>value" (US = U+001F), in
UTF-8. The build runs it (under Wine a test cannot run Python), so the
tests compare with these files. A file that is not there, does not decode
as UTF-8 or that configparser refuses gives no reference, and the test
that needs it is skipped.
    ini_references.py <output folder> <Wine prefix>
"""
import configparser
import glob
import os
import sys


def reference(source, target):
    try:
        with open(source, encoding="utf-8-sig") as f:
            text = f.read()
    except (OSError, UnicodeDecodeError):
        return
    # The INI reader's rules where configparser has options: "=" alone
    # separates, ";" alone starts a comment, no interpolation, duplicates
    # allowed (the last value wins), names kept as written; a line without
    # "=" is no key.
    parser = configparser.ConfigParser(delimiters=("=",), comment_prefixes=(";",), inline_comment_prefixes=None,
                                       interpolation=None, strict=False, allow_no_value=True,
                                       empty_lines_in_values=False, default_section="\x00none")
    parser.optionxform = str
    try:
        parser.read_string(text)
    except configparser.Error:
        return
    lines = []
    for section in parser.sections():
        for key, value in parser.items(section, raw=True):
            if value is not None:
                lines.append("%s\x1f%s\x1f%s\n" % (section, key, value))
    with open(target + ".tmp", "w", encoding="utf-8", newline="") as f:
        f.write("".join(lines))
    os.replace(target + ".tmp", target)


def main():
    out, prefix = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    for name in ("win.ini", "system.ini"):
        reference(os.path.join(prefix, "drive_c", "windows", name), os.path.join(out, name + ".ref"))
    desktops = sorted(glob.glob("/usr/share/applications/*.desktop"))
    if desktops:
        reference(desktops[0], os.path.join(out, "desktop.ref"))
        with open(os.path.join(out, "desktop.path"), "w", encoding="utf-8") as f:
            f.write(desktops[0])


main()

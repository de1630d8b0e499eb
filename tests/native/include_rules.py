#!/usr/bin/env python3
"""Checks which rooms may include what: the platform-free code includes no Windows header, no
component room includes the stand-ins, and the rooms include one another only downwards
(engine and host know no other room; panel and dialog know neither the other, the settings
block apart). Usage: include_rules.py SOURCE_ROOT"""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1])
component_rooms = ["engine", "panel", "dialog", "host", "component"]
# Built natively too: everything in engine/ and host/ outside their win32/ back ends, the
# settings block and the colour conversion.
platform_free = [p for room in ("engine", "host") for p in (root / room).glob("*.[ch]*")] + \
    list((root / "panel").glob("settings_block.*")) + list((root / "dialog").glob("color_convert.*"))

include = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.M)
windows_header = re.compile(r"^(windows|win\w*|commctrl|mmsystem|shellapi|objbase|ole2)\.h$", re.I)

faults = []
for path in platform_free:
    for name in include.findall(path.read_text()):
        if windows_header.match(name):
            faults.append(f"{path.relative_to(root)}: Windows header <{name}> in platform-free code")
for room in component_rooms:
    for path in (root / room).rglob("*"):
        if path.suffix not in (".h", ".cpp", ".rc"):
            continue
        for name in include.findall(path.read_text()):
            if name.startswith("standins/"):
                faults.append(f"{path.relative_to(root)}: component code includes {name}")

# The rooms each room may not include; panel/settings_block.h is the settings both share.
forbidden = {
    "engine": ("panel/", "dialog/", "component/"),
    "host": ("engine/", "panel/", "dialog/", "component/"),
    "panel": ("dialog/", "component/"),
    "dialog": ("panel/", "component/"),
}
shared = {"panel/settings_block.h"}
for room, rooms in forbidden.items():
    for path in (root / room).rglob("*"):
        if path.suffix not in (".h", ".cpp", ".rc"):
            continue
        for name in include.findall(path.read_text()):
            if name.startswith(rooms) and name not in shared:
                faults.append(f"{path.relative_to(root)}: {room}/ includes {name}")

print("\n".join(faults) or f"include rules: {len(platform_free)} platform-free files, "
      f"{len(component_rooms)} component rooms, all clean")
sys.exit(1 if faults else 0)

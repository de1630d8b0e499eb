#!/usr/bin/env python3
"""Checks the instructions of the stripped DLL against its link map.

Fails when an SSE (or MMX) instruction lies outside the code compiled from the SSE2 frame
drawing's object, or when any code changes or reloads the floating-point control state
(fldcw, fninit, fnclex/fclex, ldmxcsr, fxrstor, frstor, fnsave, fldenv). Prints where each
such instruction lies.
usage: check_dll_instructions.py <objdump> <dll> <map> <object name of the SSE2 code>
"""
import re
import subprocess
import sys

objdump, dll, map_path, sse2_object = sys.argv[1:5]

# Input sections of the map: " .text$name  0xADDRESS  0xSIZE  object", the name alone on its
# line when it is long.
sections = []
pending = None
for line in open(map_path, encoding="utf-8", errors="replace"):
    m = re.match(r"^ (\.text\S*)\s*$", line)
    if m:
        pending = m.group(1)
        continue
    m = re.match(r"^ (\.text\S*)?\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$", line)
    if m and (m.group(1) or pending):
        name = m.group(1) or pending
        start, size = int(m.group(2), 16), int(m.group(3), 16)
        if size:
            sections.append((start, start + size, name, m.group(4).strip()))
    pending = None
sections.sort()
if not any(sse2_object in s[3] for s in sections):
    sys.exit(f"no code from {sse2_object} in the map")


def section_at(address):
    for start, end, name, source in sections:
        if start <= address < end:
            return name, source
    return None, "<unknown>"


# Runtime library code that holds such instructions but never runs while the player runs:
# _fpreset (fninit) is called by the runtime's thread-attach branch, which the DLL's TLS
# callbacks never pass a thread attach to, and by winpthreads' thread start, for threads the
# DLL never starts; gdtoa saves and restores the word around formatting floats, which only the
# demangler of the terminate handler can reach, as the process ends.
runtime_allowed = ("libmingw32_a-CRT_fp10.o)", "libmingwex_a-gdtoa.o)")

sse = re.compile(r"%xmm|%ymm|%mm[0-7]|\b(movnti|[lms]fence|clflush|stmxcsr|fisttp\w*)\b")
control = re.compile(r"\b(fldcw|fninit|finit|fnclex|fclex|ldmxcsr|fxrstor|frstor|fnsave|fsave|fldenv)\b")
listing = subprocess.run([objdump, "-d", "--no-show-raw-insn", dll], check=True, capture_output=True,
                         text=True).stdout
sse_inside, failures = 0, []
for line in listing.splitlines():
    m = re.match(r"^\s*([0-9a-f]+):\s+(.*)$", line)
    if not m:
        continue
    address, instruction = int(m.group(1), 16), m.group(2)
    name, source = section_at(address)
    if control.search(instruction):
        if source.endswith(runtime_allowed):
            print(f"runtime, never run in the player: {address:#x} {instruction}  [{source.rsplit('(', 1)[-1]}")
            continue
        failures.append(f"control state: {address:#x} {instruction}  [{name} {source}]")
    elif sse.search(instruction):
        # Only the SSE2 object's own code; header functions it instantiated stay without SSE.
        if name == ".text" and sse2_object in source:
            sse_inside += 1
        else:
            failures.append(f"SSE outside the dispatched code: {address:#x} {instruction}  [{name} {source}]")

print(f"{sse_inside} SSE instructions, all in the .text of {sse2_object}")
for failure in failures:
    print(failure)
sys.exit(1 if failures or sse_inside == 0 else 0)

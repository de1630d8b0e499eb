#!/usr/bin/env python3
"""Checks every instruction of the stripped DLL against the processors it runs on.

An allowlist: outside the code chosen at run time, every instruction is one the Pentium (P5,
without MMX) has: the integer instructions up to cpuid, rdtsc and cmpxchg8b, and the x87 ones,
with no CMOVcc, FCMOVcc, FCOMI(P), FUCOMI(P), RDPMC, multi-byte NOP, SYSENTER or FXSAVE. Each
wider set is allowed only in the code chosen for it: MMX in the MMX frame drawing's object; MMX,
SSE, SSE2 and the Pentium Pro's additions (CMOV and its kin) in the SSE2 drawing's object. The
instructions that read or set the floating-point control state (fnstcw, fldcw, fnstenv, fldenv,
fnclex, stmxcsr, ldmxcsr) lie only in the object whose name holds "fpu_state", which saves and
restores the host's state around the DLL's own work; nothing anywhere reinitialises or reloads
the whole unit (fninit, frstor, fxrstor). Prints each other instruction with the function it
lies in (the nearest symbol of the link map at or before it) and its object, and the count of
such instructions per object.
usage: check_dll_instructions.py <objdump> <dll> <map> <MMX object> <SSE2 object>
"""
import bisect
import collections
import re
import subprocess
import sys

objdump, dll, map_path, mmx_object, sse2_object = sys.argv[1:6]
# The one unit that reads and sets the control state.
fpu_state_object = "fpu_state"

# The map's input sections (" .text$name  0xADDRESS  0xSIZE  object", the name alone on its line
# when it is long) and the symbols listed under them ("  0xADDRESS  name").
sections, symbols = [], []
pending = None
for line in open(map_path, encoding="utf-8", errors="replace"):
    m = re.match(r"^ (\.\S+)\s*$", line)
    if m:
        pending = m.group(1)
        continue
    m = re.match(r"^ (\.\S+)?\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$", line)
    if m and (m.group(1) or pending):
        start, size = int(m.group(2), 16), int(m.group(3), 16)
        if size:
            sections.append((start, start + size, m.group(1) or pending, m.group(4).strip()))
        pending = None
        continue
    pending = None
    m = re.match(r"^\s{16}0x([0-9a-f]+)\s{16}(\S.*)$", line)
    if m and int(m.group(1), 16):
        symbols.append((int(m.group(1), 16), m.group(2).strip()))
sections.sort()
symbols.sort()
section_starts = [s[0] for s in sections]
symbol_addresses = [s[0] for s in symbols]
for needed in (mmx_object, sse2_object):
    if not any(needed in s[3] and s[2] == ".text" for s in sections):
        sys.exit(f"no code from {needed} in the map")


def section_at(address):
    i = bisect.bisect_right(section_starts, address) - 1
    if i >= 0 and address < sections[i][1]:
        return sections[i]
    return None


def function_at(address, section):
    """The symbol at or before the address within its section, else the section's own name."""
    i = bisect.bisect_right(symbol_addresses, address) - 1
    if i >= 0 and symbols[i][0] >= section[0]:
        return symbols[i][1]
    return section[2]


# --- Instruction sets, by AT&T mnemonic as objdump prints it ---------------------------------
conditions = r"n?(o|b|c|e|z|a|s|p|l|g|ae|be|ge|le|pe|po)"
pentium_integer = set("""
aaa aad aam aas adc add and arpl bound bsf bsr bswap bt btc btr bts call lcall cbtw cwtl cwtd cltd
clc cld cli cmc cmp cmps cmpsb cmpsw cmpsl cmpxchg cmpxchg8b cpuid daa das dec div enter hlt idiv
imul in inc ins insb insw insl int int3 into iret jmp ljmp jecxz jcxz lahf lar lds lea leave les
lfs lgs lods lodsb lodsw lodsl loop loope loopne lsl lss mov movs movsb movsw movsl movsbl movsbw
movswl movzbl movzbw movzwl mul neg nop not or out outs outsb outsw outsl pop popa popf push pusha
pushf rcl rcr rdtsc ret lret rol ror sahf sal sar sbb scas scasb scasw scasl shl shld shr
shrd stc std sti stos stosb stosw stosl sub test ud2 xadd xchg xlat xor
""".split())
pentium_x87 = set("""
f2xm1 fabs fadd faddp fbld fbstp fchs fcom fcomp fcompp fcos fdecstp fdiv fdivp fdivr fdivrp ffree
fiadd ficom ficomp fidiv fidivr fild fimul fincstp fist fistp fisub fisubr fld fld1 fldl2e fldl2t
fldlg2 fldln2 fldpi fldz fmul fmulp fnop fpatan fprem fprem1 fptan frndint fscale fsin fsincos
fsqrt fst fstp fsub fsubp fsubr fsubrp ftst fucom fucomp fucompp fwait wait fxam fxch fxtract fyl2x
fyl2xp1 fnstsw fstsw
""".split())
# What the Pentium Pro added, which every SSE2 processor has.
p6_x87 = set("fcmovb fcmove fcmovbe fcmovu fcmovnb fcmovne fcmovnbe fcmovnu fcomi fcomip fucomi fucomip".split())
# Reading and setting the control state: the fpu_state unit's alone.
control_state = set("fnstcw fstcw fldcw fnstenv fstenv fldenv fnclex fclex stmxcsr ldmxcsr".split())
mmx = set("""
emms movd movq packssdw packsswb packuswb paddb paddw paddd paddsb paddsw paddusb paddusw pand
pandn pcmpeqb pcmpeqw pcmpeqd pcmpgtb pcmpgtw pcmpgtd pmaddwd pmulhw pmullw por pslld psllq psllw
psrad psraw psrld psrlq psrlw psubb psubw psubd psubsb psubsw psubusb psubusw punpckhbw punpckhwd
punpckhdq punpcklbw punpcklwd punpckldq pxor
""".split())
sse_compares = {f"cmp{p}{kind}" for p in ("", "eq", "lt", "le", "unord", "neq", "nlt", "nle", "ord")
                for kind in ("ps", "ss")}
sse = set("""
addps addss andnps andps comiss cvtpi2ps cvtps2pi cvtsi2ss cvtss2si cvttps2pi cvttss2si divps divss
maxps maxss minps minss movaps movhlps movhps movlhps movlps movmskps movss movups
mulps mulss orps rcpps rcpss rsqrtps rsqrtss shufps sqrtps sqrtss subps subss ucomiss unpckhps
unpcklps xorps sfence prefetchnta prefetcht0 prefetcht1 prefetcht2 movntps movntq maskmovq pavgb
pavgw pextrw pinsrw pmaxsw pmaxub pminsw pminub pmovmskb pmulhuw psadbw pshufw
""".split()) | sse_compares
sse2 = set("""
addpd addsd andnpd andpd comisd cvtdq2pd cvtdq2ps cvtpd2dq cvtpd2pi cvtpd2ps cvtpi2pd cvtps2dq
cvtps2pd cvtsd2si cvtsd2ss cvtsi2sd cvtss2sd cvttpd2dq cvttpd2pi cvttps2dq cvttsd2si divpd divsd
maxpd maxsd minpd minsd movapd movhpd movlpd movmskpd movsd movupd mulpd mulsd orpd shufpd sqrtpd
sqrtsd subpd subsd ucomisd unpckhpd unpcklpd xorpd movdqa movdqu movq2dq movdq2q paddq psubq pmuludq
pshufd pshufhw pshuflw pslldq psrldq punpckhqdq punpcklqdq maskmovdqu movntdq movntpd movnti
clflush lfence mfence
""".split()) | {f"cmp{p}{kind}" for p in ("", "eq", "lt", "le", "unord", "neq", "nlt", "nle", "ord")
                for kind in ("pd", "sd")}
prefixes = {"lock", "rep", "repz", "repnz", "repe", "repne", "data16", "addr16", "cs", "ds", "es", "fs",
            "gs", "ss", "notrack", "bnd"}


def base_in(name, names, suffixes):
    return name in names or any(name.endswith(s) and name[: -len(s)] in names for s in suffixes)


def instruction_set(mnemonic, operands):
    """The set an instruction needs: "pentium", "p6", "control", "mmx", "sse", "sse2", or a name
    for anything else."""
    if mnemonic == "pause":  # rep nop: a nop on processors before the Pentium 4
        return "pentium"
    if mnemonic == "tzcnt":  # rep bsf: runs as bsf, whose result differs when the input is zero
        return "tzcnt"
    if mnemonic.startswith("nop") and operands:  # 0F 1F: the Pentium Pro's multi-byte nop
        return "multi-byte nop"
    if mnemonic in control_state:
        return "control"
    uses_xmm, uses_mm = "%xmm" in operands, re.search(r"%mm[0-7]", operands) is not None
    if "%ymm" in operands or "%zmm" in operands or "%k" in operands:
        return "avx"
    if uses_xmm:
        if base_in(mnemonic, sse, "l"):
            return "sse"
        if base_in(mnemonic, sse2 | mmx, "l"):
            return "sse2"  # the MMX integer instructions on XMM registers are SSE2
        return f"beyond SSE2 ({mnemonic})"
    if uses_mm or mnemonic == "emms":
        if mnemonic in mmx:
            return "mmx"
        if mnemonic in sse:
            return "sse"  # the integer instructions SSE added on MMX registers
        if mnemonic in sse2:
            return "sse2"
        return f"beyond MMX ({mnemonic})"
    if mnemonic in sse or mnemonic in sse2:  # fences, prefetches, movnti
        return "sse" if mnemonic in sse else "sse2"
    if re.fullmatch(r"(j|set)" + conditions + r"[bwl]?", mnemonic):
        return "pentium"
    if re.fullmatch(r"cmov" + conditions + r"[bwl]?", mnemonic):
        return "p6"
    if base_in(mnemonic, pentium_integer, "bwl"):
        return "pentium"
    if mnemonic.startswith("f") and base_in(mnemonic, pentium_x87, ("s", "l", "t", "ll", "q")):
        return "pentium"
    if mnemonic in p6_x87:
        return "p6"
    return mnemonic


# The sets allowed beyond the Pentium's, each in the objects chosen for it.
chosen_code = {mmx_object: {"mmx"}, sse2_object: {"p6", "mmx", "sse", "sse2"}, fpu_state_object: {"control"}}

# rep bsf (tzcnt) runs as bsf on processors without tzcnt, which differs only for an input of
# 0; allowed in these functions alone, each reaching it only for an input it found non-zero:
# (object's name ends with, function) -> count. Empty: nothing linked in uses it.
tzcnt_allowed = {}
# The whole unit reinitialised or reloaded: never, but for runtime code that never runs in the
# player: _fpreset (fninit) is linked in by mingw-w64's __mingw_TLScallback for its thread-attach
# branch, which the DLL's TLS callback (__dyn_tls_init) never passes a thread attach to.
reload = re.compile(r"^(fninit|finit|fxrstor|frstor|fnsave|fsave|fxsave|xrstor|xsave)")
reload_allowed = {("fninit", "libmingw32_a-CRT_fp10.o)", "fpreset"): 1}

listing = subprocess.run([objdump, "-d", "--no-show-raw-insn", dll], check=True, capture_output=True,
                         text=True).stdout
failures = []
chosen_counts = collections.Counter()
tzcnt_counts = collections.Counter()
reload_counts = collections.Counter()
offending = collections.Counter()
checked = 0
for line in listing.splitlines():
    m = re.match(r"^\s*([0-9a-f]+):\s+(\S+)\s*(.*)$", line)
    if not m:
        continue
    address = int(m.group(1), 16)
    section = section_at(address)
    if section is None or not section[2].startswith(".text"):
        continue  # data the linker placed beside the code (exception tables), or padding
    words = [m.group(2)] + m.group(3).split(None, 1)
    while len(words) > 1 and words[0] in prefixes:
        words.pop(0)
        if len(words) == 1:
            words = words[0].split(None, 1)
    mnemonic, operands = words[0], (words[1] if len(words) > 1 else "")
    checked += 1
    _, _, name, source = section
    function = function_at(address, section)
    object_name = source.rsplit("/", 1)[-1]
    where = f"{address:#x} {mnemonic} {operands}  in {function}  [{object_name}]"
    if reload.match(mnemonic):
        key = next((k for k in reload_allowed if k[0] == mnemonic and source.endswith(k[1]) and k[2] == function),
                   None)
        if key:
            reload_counts[key] += 1
            continue
        needed = "reloads the floating-point unit"
    else:
        needed = instruction_set(mnemonic, operands)
    if needed == "pentium":
        continue
    chosen = next((o for o in chosen_code if o in object_name and name.startswith(".text")), None)
    if chosen and needed in chosen_code[chosen]:
        chosen_counts[chosen] += 1
        continue
    key = next((k for k in tzcnt_allowed if needed == "tzcnt" and source.endswith(k[0]) and k[1] == function), None)
    if key:
        tzcnt_counts[key] += 1
        continue
    offending[object_name] += 1
    failures.append(f"{needed}: {where}")

for key, expected in tzcnt_allowed.items():
    if tzcnt_counts[key] != expected:
        failures.append(f"tzcnt in {key[1]}: {tzcnt_counts[key]} instructions where {expected} were checked")
for key, expected in reload_allowed.items():
    if reload_counts[key] != expected:
        failures.append(f"{key[0]} in {key[2]}: {reload_counts[key]} instructions where {expected} were checked")
for name in (mmx_object, sse2_object):
    print(f"{chosen_counts[name]} instructions of the chosen sets in {name}")
    if chosen_counts[name] == 0:
        failures.append(f"no instructions of the chosen set in {name}: is the map right?")
print(f"{chosen_counts[fpu_state_object]} control-state instructions in the {fpu_state_object} unit")
print(f"{checked} instructions checked")
for failure in failures:
    print(failure)
if offending:
    print(f"{sum(offending.values())} instructions the Pentium lacks outside the code chosen for them, per object:")
    for object_name, count in sorted(offending.items(), key=lambda item: (-item[1], item[0])):
        print(f"  {count:5d}  {object_name}")
sys.exit(1 if failures else 0)

#!/usr/bin/env python3
"""Checks every instruction of the stripped DLL against the processors it runs on.

An allowlist: outside the code chosen at run time, every instruction is one the Pentium Pro
has (i686 integer instructions with cmov, and x87 with fcomi and fcmov). Each wider set is
allowed only in the code chosen for it: MMX in the MMX frame drawing's object, SSE and SSE2 in
the SSE2 drawing's object. Besides, no code but the fpu_state object (which saves the host's
floating-point state and loads it back) changes or reloads that state (fldcw, fninit, fnclex,
ldmxcsr, fxrstor, frstor, fnsave, fldenv), and the few runtime
exceptions below are named with the reason they hold. Prints each other instruction with the
function it lies in (the nearest symbol of the link map at or before it) and its object.
usage: check_dll_instructions.py <objdump> <dll> <map> <MMX object> <SSE2 object>
"""
import bisect
import re
import subprocess
import sys

objdump, dll, map_path, mmx_object, sse2_object = sys.argv[1:6]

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
i686_integer = set("""
aaa aad aam aas adc add and arpl bound bsf bsr bswap bt btc btr bts call lcall cbtw cwtl cwtd cltd
clc cld cli cmc cmp cmps cmpsb cmpsw cmpsl cmpxchg cmpxchg8b cpuid daa das dec div enter hlt idiv
imul in inc ins insb insw insl int int3 into iret jmp ljmp jecxz jcxz lahf lar lds lea leave les
lfs lgs lods lodsb lodsw lodsl loop loope loopne lsl lss mov movs movsb movsw movsl movsbl movsbw
movswl movzbl movzbw movzwl mul neg nop not or out outs outsb outsw outsl pop popa popf push pusha
pushf rcl rcr rdtsc rdpmc ret lret rol ror sahf sal sar sbb scas scasb scasw scasl shl shld shr
shrd stc std sti stos stosb stosw stosl sub test ud2 xadd xchg xlat xor
""".split())
x87 = set("""
f2xm1 fabs fadd faddp fbld fbstp fchs fclex fnclex fcmovb fcmove fcmovbe fcmovu fcmovnb fcmovne
fcmovnbe fcmovnu fcom fcomp fcompp fcomi fcomip fucomi fucomip fcos fdecstp fdiv fdivp fdivr
fdivrp ffree ffreep fiadd ficom ficomp fidiv fidivr fild fimul fincstp finit fninit fist fistp
fisub fisubr fld fld1 fldcw fldenv fldl2e fldl2t fldlg2 fldln2 fldpi fldz fmul fmulp fnop fnsave
fsave fnstcw fstcw fnstenv fstenv fnstsw fstsw fpatan fprem fprem1 fptan frndint frstor fscale
fsin fsincos fsqrt fst fstp fsub fsubp fsubr fsubrp ftst fucom fucomp fucompp fwait wait fxam fxch
fxtract fyl2x fyl2xp1
""".split())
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
ldmxcsr stmxcsr maxps maxss minps minss movaps movhlps movhps movlhps movlps movmskps movss movups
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


def instruction_set(mnemonic, operands, prefix):
    """The set an instruction needs: "i686", "mmx", "sse", "sse2", or a name for anything else."""
    if mnemonic == "pause":  # rep nop: a nop on processors before the Pentium 4
        return "i686"
    if mnemonic == "tzcnt":  # rep bsf: runs as bsf, whose result differs when the input is zero
        return "tzcnt"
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
    if mnemonic in sse or mnemonic in sse2:  # fences, prefetches, movnti, ldmxcsr
        return "sse" if mnemonic in sse else "sse2"
    if re.fullmatch(r"(j|set|cmov)" + conditions + r"[bwl]?", mnemonic):
        return "i686"
    if base_in(mnemonic, i686_integer, "bwl"):
        return "i686"
    if mnemonic.startswith("f") and base_in(mnemonic, x87, ("s", "l", "t", "ll", "q")):
        return "i686"
    return mnemonic


# The sets allowed beyond i686 in the code chosen at run time for them; everywhere else, i686.
chosen_code = {mmx_object: {"mmx"}, sse2_object: {"sse", "sse2"}}

# Runtime code with instructions outside i686, where their use is safe (and why):
# - tzcnt (rep bsf) runs as bsf on processors without it, which differs only for an input of 0.
#   __trailz_D2A reaches it only for a word its loop found non-zero. __d2b_D2A has two: one in
#   its branch for a non-zero low word, on that word; the other, for a zero low word, on the high
#   word's fraction with its hidden bit, zero only for a double of 0, which its callers (__dtoa,
#   __strtod) answer before calling it.
# - rdrand, rdseed: libstdc++'s random_device chooses them only after CPUID reports them.
runtime_allowed = {
    ("tzcnt", "lib32_libmingwex_a-gmisc.o)", "__trailz_D2A"): 1,
    ("tzcnt", "lib32_libmingwex_a-misc.o)", "__d2b_D2A"): 2,
    ("rdrand", "random.o)", ".text$_ZNSt12_GLOBAL__N_112__x86_rdrandEPv"): 1,
    ("rdseed", "random.o)", ".text$_ZNSt12_GLOBAL__N_112__x86_rdseedEPv"): 2,
    ("rdseed", "random.o)", ".text$_ZNSt12_GLOBAL__N_119__x86_rdseed_rdrandEPv"): 2,
}

# Runtime code that changes the control state but never runs while the player runs:
# _fpreset (fninit) is called by the runtime's thread-attach branch, which the DLL's TLS
# callbacks never pass a thread attach to, and by winpthreads' thread start, for threads the
# DLL never starts; gdtoa saves and restores the word around formatting floats, which only the
# demangler of the terminate handler can reach, as the process ends.
control_allowed = ("libmingw32_a-CRT_fp10.o)", "libmingwex_a-gdtoa.o)")
control = re.compile(r"^(fldcw|fninit|finit|fnclex|fclex|ldmxcsr|fxrstor|frstor|fnsave|fsave|fldenv)\b")

# The one unit that saves the host's floating-point state, loads the component's own and loads
# the host's back (host/win32/fpu_state_win32.cpp) may read and load it; MXCSR's two only where
# the system reports SSE, which it checks itself.
fpu_state_object = "fpu_state"
fpu_state_instructions = {"fldcw", "fnstcw", "fnstsw", "ldmxcsr", "stmxcsr", "fldenv", "fnstenv", "fnclex"}
fpu_state_count = 0

listing = subprocess.run([objdump, "-d", "--no-show-raw-insn", dll], check=True, capture_output=True,
                         text=True).stdout
failures, notes = [], []
chosen_counts = {name: 0 for name in chosen_code}
runtime_counts = {key: 0 for key in runtime_allowed}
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
    prefix = ""
    while len(words) > 1 and words[0] in prefixes:
        prefix = words.pop(0)
        if len(words) == 1:
            words = words[0].split(None, 1)
    mnemonic, operands = words[0], (words[1] if len(words) > 1 else "")
    checked += 1
    _, _, name, source = section
    where = f"{address:#x} {mnemonic} {operands}  in {function_at(address, section)}  [{source.rsplit('/', 1)[-1]}]"
    if fpu_state_object in source.rsplit("/", 1)[-1] and mnemonic in fpu_state_instructions:
        fpu_state_count += 1
        continue
    if control.match(mnemonic):
        if source.endswith(control_allowed):
            notes.append(f"control state, runtime never run in the player: {where}")
        else:
            failures.append(f"changes the control state: {where}")
        continue
    needed = instruction_set(mnemonic, operands, prefix)
    if needed == "i686":
        continue
    chosen = next((o for o in chosen_code if o in source and name == ".text"), None)
    if chosen and needed in chosen_code[chosen]:
        chosen_counts[chosen] += 1
        continue
    key = next((k for k in runtime_allowed if k[0] == needed and source.endswith(k[1])
                and k[2] in (function_at(address, section), name)), None)
    if key:
        runtime_counts[key] += 1
        continue
    failures.append(f"{needed} outside the code chosen for it: {where}")

for key, expected in runtime_allowed.items():
    if runtime_counts[key] != expected:
        failures.append(f"{key[0]} in {key[2]}: {runtime_counts[key]} instructions where {expected} were checked")
for name, count in chosen_counts.items():
    print(f"{count} instructions of the chosen sets in {name}")
    if count == 0:
        failures.append(f"no instructions of the chosen set in {name}: is the map right?")
print(f"{fpu_state_count} control-state instructions in the {fpu_state_object} object")
if fpu_state_count == 0:
    failures.append(f"no control-state instructions in the {fpu_state_object} object: is the map right?")
print(f"{checked} instructions checked")
for note in notes:
    print(note)
for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)

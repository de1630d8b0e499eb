"""Packs the component DLL into its .fb2k-component zip, the same bytes from every build.

usage: make_package.py PACKAGE DLL SUMS

Each entry gets a fixed time (1980-01-01 00:00, the zip format's first day, in no time zone),
fixed Unix permission bits (rw-r--r--) and no extra fields, so the result depends on the
DLL's bytes alone. Then prints the SHA-256 of the DLL and of the package and writes them to
SUMS in sha256sum's format ("<hex digest>  <file name>").
"""
import hashlib
import os
import sys
import zipfile

ENTRY_TIME = (1980, 1, 1, 0, 0, 0)
UNIX = 3
REGULAR_FILE_RW_R_R = 0o100644


def pack(package, files):
    temporary = package + ".part"
    with zipfile.ZipFile(temporary, "w") as archive:
        for path in files:
            entry = zipfile.ZipInfo(os.path.basename(path), date_time=ENTRY_TIME)
            entry.create_system = UNIX
            entry.external_attr = REGULAR_FILE_RW_R_R << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as f:
                archive.writestr(entry, f.read(), compresslevel=9)
    os.replace(temporary, package)


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def main():
    package, dll, sums = sys.argv[1:4]
    pack(package, [dll])
    lines = [f"{sha256(path)}  {os.path.basename(path)}\n" for path in (dll, package)]
    with open(sums, "w") as f:
        f.writelines(lines)
    print("SHA-256 of the release (" + sums + "):")
    sys.stdout.writelines(lines)


if __name__ == "__main__":
    main()

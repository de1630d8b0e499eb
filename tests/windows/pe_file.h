/*
 * Keeps the file's bytes in one buffer and answers queries by overlaying Windows structures on it.
 * The constructor loads the buffer, checks the signatures and records where the NT headers start;
 * later lookups depend on that offset. A relative virtual address is first turned into a file
 * offset through the section table, then read with a bounds check. Returned references point into
 * the buffer, so they must not outlive the object. Malformed input ends in std::runtime_error.
 */
#pragma once
// A PE image read from its file's bytes, as the loader sees it before mapping: headers, data
// directories through the section table, imports by DLL and name, and exports.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

class pe_file {
public:
    explicit pe_file(const std::wstring& path) {
        std::ifstream in(path.c_str(), std::ios::binary);
        if (!in) throw std::runtime_error("cannot open the file");
        bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        const auto& dos = at<IMAGE_DOS_HEADER>(0);
        if (dos.e_magic != IMAGE_DOS_SIGNATURE) throw std::runtime_error("no MZ header");
        // Must be set before the first headers() call, which reads at this offset. A negative
        // e_lfanew becomes a huge size_t, which at() rejects.
        nt_offset_ = dos.e_lfanew;
        if (headers().Signature != IMAGE_NT_SIGNATURE) throw std::runtime_error("no PE header");
        if (headers().OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC) throw std::runtime_error("not PE32");
    }

    const IMAGE_NT_HEADERS32& headers() const { return at<IMAGE_NT_HEADERS32>(nt_offset_); }

    const IMAGE_DATA_DIRECTORY& directory(int index) const { return headers().OptionalHeader.DataDirectory[index]; }

    // The file bytes at a relative virtual address.
    template <class T>
    const T& at_rva(DWORD rva) const { return at<T>(file_offset(rva)); }
    std::string text_at_rva(DWORD rva) const {
        const size_t start = file_offset(rva);
        const void* end = memchr(bytes_.data() + start, 0, bytes_.size() - start);
        if (!end) throw std::runtime_error("unterminated name");
        return std::string(reinterpret_cast<const char*>(bytes_.data() + start));
    }

    // Imported function names by DLL name as the file spells it; imports by ordinal come
    // as "#<ordinal>".
    std::map<std::string, std::vector<std::string>> imports() const {
        std::map<std::string, std::vector<std::string>> by_dll;
        const IMAGE_DATA_DIRECTORY& table = directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
        // A zero address means the image has no import table, so the map comes back empty.
        if (!table.VirtualAddress) return by_dll;
        for (DWORD d = table.VirtualAddress;; d += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
            const auto& descriptor = at_rva<IMAGE_IMPORT_DESCRIPTOR>(d);
            // The table ends at a descriptor without a name; the directory's Size is not
            // consulted.
            if (!descriptor.Name) break;
            // Descriptors that spell a DLL the same way share one list; a different letter case
            // gives a separate key.
            std::vector<std::string>& names = by_dll[text_at_rva(descriptor.Name)];
            // Both tables hold the same entries in an unbound file, so FirstThunk serves when the
            // lookup table is absent.
            const DWORD thunks = descriptor.OriginalFirstThunk ? descriptor.OriginalFirstThunk : descriptor.FirstThunk;
            for (DWORD t = thunks;; t += sizeof(DWORD)) {
                const DWORD thunk = at_rva<DWORD>(t);
                if (!thunk) break;
                // With the top bit set, the low 16 bits are the ordinal: 0x80000010 gives "#16".
                // Otherwise the thunk is the address of a two-byte hint followed by the name.
                if (thunk & IMAGE_ORDINAL_FLAG32)
                    names.push_back(std::string(1, '#').append(std::to_string(thunk & 0xFFFF)));
                else
                    names.push_back(text_at_rva(thunk + offsetof(IMAGE_IMPORT_BY_NAME, Name)));
            }
        }
        return by_dll;
    }

private:
    template <class T>
    const T& at(size_t offset) const {
        // Testing the offset first keeps the subtraction from wrapping.
        if (offset > bytes_.size() || bytes_.size() - offset < sizeof(T)) throw std::runtime_error("past the file's end");
        return *reinterpret_cast<const T*>(bytes_.data() + offset);
    }

    size_t file_offset(DWORD rva) const {
        const IMAGE_NT_HEADERS32& nt = headers();
        // The section table follows the optional header, whose size comes from the file header
        // rather than from the structure.
        const size_t sections = nt_offset_ + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) + nt.FileHeader.SizeOfOptionalHeader;
        for (WORD i = 0; i < nt.FileHeader.NumberOfSections; ++i) {
            const auto& s = at<IMAGE_SECTION_HEADER>(sections + i * sizeof(IMAGE_SECTION_HEADER));
            // With VirtualAddress 0x1000 and PointerToRawData 0x400, address 0x1010 maps to 0x410.
            // Addresses past SizeOfRawData have no bytes in the file and match no section.
            if (rva >= s.VirtualAddress && rva - s.VirtualAddress < s.SizeOfRawData)
                return s.PointerToRawData + (rva - s.VirtualAddress);
        }
        throw std::runtime_error("address outside every section's file data");
    }

    std::vector<uint8_t> bytes_;
    size_t nt_offset_ = 0;
};

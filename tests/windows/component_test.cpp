// The real DLL as the player sees it: exports, imports, version resource, client object,
// version record and factories.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "standins/byte_streams.h"
#include "tests/windows/live_component.h"
#include "tests/windows/pe_file.h"
#include "tests/windows/written_guids.h"

namespace {
// A module's load address is the address of its DOS header, whose e_lfanew gives the distance to
// the PE headers.
const IMAGE_NT_HEADERS* nt_headers(const void* module) {
    const auto* dos = static_cast<const IMAGE_DOS_HEADER*>(module);
    return reinterpret_cast<const IMAGE_NT_HEADERS*>(static_cast<const uint8_t*>(module) + dos->e_lfanew);
}

// Adds the RVA straight to the load address, with no translation through the section table. That
// holds for an image the loader has mapped, not for the bytes of the file on disk, which the file
// tests read through pe_file.
template <class T>
const T* at_rva(const void* module, DWORD rva) {
    return reinterpret_cast<const T*>(static_cast<const uint8_t*>(module) + rva);
}

std::string upper(std::string text) {
    // toupper is undefined for negative values, so each character passes through unsigned char
    // first.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(toupper(c)); });
    return text;
}

// Reads one string from the table for US English (0409) in Unicode (04b0). The value found lies
// inside `info`, so it is copied out into the returned string.
std::wstring version_string(const std::vector<uint8_t>& info, const wchar_t* name) {
    std::wstring path = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
    void* value = nullptr;
    UINT length = 0;
    // The marker keeps an absent entry apart from one that is present but empty, which
    // LegalCopyright may be.
    if (!VerQueryValueW(info.data(), path.c_str(), &value, &length) || !value) return L"<missing>";
    return static_cast<const wchar_t*>(value);
}

class ComponentTest : public ::testing::Test {
protected:
    live_component component;
    never_abort abort;
};
}  // namespace

TEST_F(ComponentTest, ExportsOnlyTheEntryPoint) {
    ASSERT_TRUE(component.loader->loaded());
    const void* module = component.loader->module();
    const IMAGE_DATA_DIRECTORY& exports = nt_headers(module)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    ASSERT_NE(exports.VirtualAddress, 0u);
    const auto* directory = at_rva<IMAGE_EXPORT_DIRECTORY>(module, exports.VirtualAddress);
    EXPECT_EQ(directory->NumberOfFunctions, 1u);
    // The next line reads the first entry of the name table, so the test stops here unless the
    // table has exactly one.
    ASSERT_EQ(directory->NumberOfNames, 1u);
    // AddressOfNames leads to an array of RVAs, not to text: the first step fetches the name's
    // RVA, the second the name.
    const DWORD name_rva = *at_rva<DWORD>(module, directory->AddressOfNames);
    EXPECT_STREQ(at_rva<char>(module, name_rva), "foobar2000_get_interface");
}

namespace {
// The DLL's file as the loader of every Windows from 2000 SP4 on reads it.
class ComponentFileTest : public ::testing::Test {
protected:
    pe_file dll{component_path_beside_program()};
};

// Functions that later Windows versions brought (and that runtime libraries like to use):
// one of them in the import table stops the loader of an older Windows. A name ending in
// '*' stands for every name with that beginning.
const char* const later_functions[] = {
    "GetTickCount64",                                                          // Vista
    "AddVectoredExceptionHandler", "RemoveVectoredExceptionHandler",           // XP
    "AddVectoredContinueHandler", "RemoveVectoredContinueHandler",             // Vista
    "InitializeConditionVariable", "SleepConditionVariableCS", "SleepConditionVariableSRW",
    "WakeConditionVariable", "WakeAllConditionVariable",                       // Vista
    "InitializeSRWLock", "AcquireSRWLockExclusive", "AcquireSRWLockShared", "ReleaseSRWLockExclusive",
    "ReleaseSRWLockShared", "TryAcquireSRWLockExclusive", "TryAcquireSRWLockShared",  // Vista, 7
    "InitOnce*",                                                               // Vista
    "Fls*",                                                                    // Server 2003
};

bool is_later_function(const std::string& name) {
    for (std::string later : later_functions) {
        // For a starred entry the star is dropped and rfind at position 0 tests the beginning
        // alone: "Fls*" catches "FlsAlloc". Other entries must match in full, so "GetTickCount64"
        // does not catch "GetTickCount".
        if (later.back() == '*' ? name.rfind(later.substr(0, later.size() - 1), 0) == 0 : name == later) return true;
    }
    return false;
}

// The allowlist: "[DLL]" lines open a DLL's list, "#" starts a comment.
std::map<std::string, std::set<std::string>> read_allowed_imports() {
    std::ifstream in(NELK_ALLOWED_IMPORTS);
    // An empty result would let the loop over the list in ImportsNoFunctionOfALaterWindows pass
    // without checking anything, so a file that does not open is an error.
    if (!in) throw std::runtime_error("cannot open the list of allowed imports");
    std::map<std::string, std::set<std::string>> allowed;
    std::string line, dll;
    while (std::getline(in, line)) {
        // Without a '#', find gives npos and substr keeps the whole line. Trailing white space is
        // then stripped, but leading white space stays and would become part of the name.
        line = line.substr(0, line.find('#'));
        while (!line.empty() && isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
        if (line.empty()) continue;
        // DLL names become upper case because Windows ignores their case; the import test looks
        // them up the same way. Function names keep their case. A header with no functions under
        // it leaves no entry in the map.
        if (line.front() == '[' && line.back() == ']') dll = upper(line.substr(1, line.size() - 2));
        else allowed[dll].insert(line);
    }
    return allowed;
}
}  // namespace

TEST_F(ComponentFileTest, ImportsOnlyFunctionsOfWindows2000) {
    const auto allowed = read_allowed_imports();
    ASSERT_GE(allowed.size(), 3u);
    std::vector<std::string> outside;
    size_t count = 0;
    // Inside the loop `dll` is the name of the imported library and hides the fixture's member;
    // the range expression is still evaluated with the member.
    for (const auto& [dll, functions] : dll.imports()) {
        const auto listed = allowed.find(upper(dll));
        for (const std::string& function : functions) {
            ++count;
            // A DLL missing from the list puts each of its functions outside. They are collected
            // rather than failed one by one, so a single message names them together.
            if (listed == allowed.end() || !listed->second.count(function)) outside.push_back(dll + "!" + function);
        }
    }
    // If no imports were read, `outside` would be empty too and the check below would pass for
    // nothing.
    EXPECT_GT(count, 0u);
    std::string names;
    for (const std::string& name : outside) names += "\n  " + name;
    EXPECT_TRUE(outside.empty()) << "imported, but not in the list of Windows 2000 functions:" << names;
}

TEST_F(ComponentFileTest, ImportsNoFunctionOfALaterWindows) {
    for (const auto& [dll, functions] : dll.imports())
        for (const std::string& function : functions) EXPECT_FALSE(is_later_function(function)) << dll << "!" << function;
    // The list is held to the same rule as the DLL, so adding a later function to it cannot make
    // that function acceptable.
    for (const auto& [dll, functions] : read_allowed_imports())
        for (const std::string& function : functions)
            EXPECT_FALSE(is_later_function(function)) << function << " in the list of allowed imports of " << dll;
}

TEST_F(ComponentFileTest, HeaderAsksForNothingNewerThanWindows2000) {
    const IMAGE_NT_HEADERS32& nt = dll.headers();
    EXPECT_EQ(nt.FileHeader.Machine, IMAGE_FILE_MACHINE_I386);
    EXPECT_TRUE(nt.FileHeader.Characteristics & IMAGE_FILE_DLL);
    const IMAGE_OPTIONAL_HEADER32& optional = nt.OptionalHeader;
    // Major and minor are packed into one number so that one comparison orders them: 5.0 gives
    // 0x50000 and passes, 5.1 gives 0x50001 and fails, 4.10 gives 0x4000A and passes.
    EXPECT_LE(optional.MajorOperatingSystemVersion * 0x10000 + optional.MinorOperatingSystemVersion, 0x50000)
        << optional.MajorOperatingSystemVersion << "." << optional.MinorOperatingSystemVersion;
    EXPECT_LE(optional.MajorSubsystemVersion * 0x10000 + optional.MinorSubsystemVersion, 0x50000)
        << optional.MajorSubsystemVersion << "." << optional.MinorSubsystemVersion;
    // The flag permits the loader to move the image, but moving it also takes the relocation table
    // checked at the end of this test.
    EXPECT_TRUE(optional.DllCharacteristics & IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE);
    EXPECT_TRUE(optional.DllCharacteristics & IMAGE_DLLCHARACTERISTICS_NX_COMPAT);
    EXPECT_NE(dll.directory(IMAGE_DIRECTORY_ENTRY_BASERELOC).VirtualAddress, 0u) << "relocatable";
}

// Makes the same check as ExportsOnlyTheEntryPoint, but on the file's bytes, with RVAs resolved by
// pe_file instead of by a loaded module's address.
TEST_F(ComponentFileTest, ExportsOneFunction) {
    const IMAGE_DATA_DIRECTORY& exports = dll.directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
    ASSERT_NE(exports.VirtualAddress, 0u);
    const auto& directory = dll.at_rva<IMAGE_EXPORT_DIRECTORY>(exports.VirtualAddress);
    EXPECT_EQ(directory.NumberOfFunctions, 1u);
    ASSERT_EQ(directory.NumberOfNames, 1u);
    EXPECT_EQ(dll.text_at_rva(dll.at_rva<DWORD>(directory.AddressOfNames)), "foobar2000_get_interface");
}

// Before Vista, a library loaded with LoadLibrary gets neither its implicit thread-local data
// nor its TLS callbacks. The runtime's TLS directory may stay, but its template holds no data
// of ours: only the runtime's two start and end markers.
TEST_F(ComponentFileTest, ThreadLocalTemplateHoldsNoDataOfOurs) {
    const IMAGE_DATA_DIRECTORY& tls = dll.directory(IMAGE_DIRECTORY_ENTRY_TLS);
    // No TLS directory at all meets the rule as well.
    if (!tls.VirtualAddress) return;
    const auto& directory = dll.at_rva<IMAGE_TLS_DIRECTORY32>(tls.VirtualAddress);
    // Both fields are addresses, so their difference is the template's size: two markers of four
    // bytes each in a 32-bit image make 8.
    EXPECT_LE(directory.EndAddressOfRawData - directory.StartAddressOfRawData, 8u);
    // Zero-initialised thread-local data may be counted here instead of taking up bytes in the
    // template, so the size check above would miss it.
    EXPECT_EQ(directory.SizeOfZeroFill, 0u);
}

// Two builds of the same source give the same bytes: no time stamp anywhere.
TEST_F(ComponentFileTest, CarriesNoBuildTime) {
    EXPECT_EQ(dll.headers().FileHeader.TimeDateStamp, 0u);
    const IMAGE_DATA_DIRECTORY& exports = dll.directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
    ASSERT_NE(exports.VirtualAddress, 0u);
    EXPECT_EQ(dll.at_rva<IMAGE_EXPORT_DIRECTORY>(exports.VirtualAddress).TimeDateStamp, 0u);
    const IMAGE_DATA_DIRECTORY& resources = dll.directory(IMAGE_DIRECTORY_ENTRY_RESOURCE);
    ASSERT_NE(resources.VirtualAddress, 0u);
    EXPECT_EQ(dll.at_rva<IMAGE_RESOURCE_DIRECTORY>(resources.VirtualAddress).TimeDateStamp, 0u);
    const IMAGE_DATA_DIRECTORY& imports = dll.directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
    // The import table has no count: it ends at a descriptor whose Name is 0. The test of `d`
    // skips the loop when there is no import directory.
    for (DWORD d = imports.VirtualAddress; d && dll.at_rva<IMAGE_IMPORT_DESCRIPTOR>(d).Name; d += sizeof(IMAGE_IMPORT_DESCRIPTOR))
        EXPECT_EQ(dll.at_rva<IMAGE_IMPORT_DESCRIPTOR>(d).TimeDateStamp, 0u) << "not bound";
    // Debug directory entries carry time stamps of their own.
    EXPECT_EQ(dll.directory(IMAGE_DIRECTORY_ENTRY_DEBUG).VirtualAddress, 0u) << "no debug directory";

    const std::wstring path = component_path_beside_program();
    DWORD handle = 0;
    // A failed size query answers 0, which leaves the buffer empty and stops the test at the next
    // line.
    std::vector<uint8_t> info(GetFileVersionInfoSizeW(path.c_str(), &handle));
    ASSERT_FALSE(info.empty());
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, DWORD(info.size()), info.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The path "\" selects the fixed block. `fixed` then points into `info` and is valid only as
    // long as that buffer.
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileDateMS, 0u);
    EXPECT_EQ(fixed->dwFileDateLS, 0u);
}

TEST_F(ComponentTest, VersionResource) {
    const std::wstring path = component_path_beside_program();
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    ASSERT_GT(size, 0u);
    std::vector<uint8_t> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, info.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010001u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00020000u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010001u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00020000u);
    EXPECT_EQ(fixed->dwFileOS, DWORD(VOS_NT_WINDOWS32));
    EXPECT_EQ(fixed->dwFileType, DWORD(VFT_DLL));
    // The translation entry is an array of language and code page pairs, of which the first is
    // read. Language 1033 is 0x0409, the first half of the table name version_string uses.
    struct { WORD language, code_page; }* translation = nullptr;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length));
    EXPECT_EQ(translation->language, 1033);
    EXPECT_EQ(version_string(info, L"FileVersion"), L"1.1.2");
    EXPECT_EQ(version_string(info, L"FileDescription"), L"foobar2000,columns-ui visualisation extension.");
    EXPECT_EQ(version_string(info, L"OriginalFilename"), L"foo_uie_vis_nelk.dll");
    EXPECT_EQ(version_string(info, L"ProductName"), L"nelk");
    // The maker's web page as the build was configured (empty by default), never left out.
    EXPECT_EQ(version_string(info, L"LegalCopyright"), L"" NELK_MAKER_URL);
}

TEST_F(ComponentTest, ClientObjectAnswers) {
    client_object* client = component.loader->client;
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->client_version(), 72u);
    EXPECT_FALSE(client->is_debug());
    client->services_init(true);
    byte_writer writer;
    client->write_config(writer, abort);
    // Saving the configuration must not put even an empty record into the stream.
    EXPECT_EQ(writer.writes, 0);
    EXPECT_EQ(client, component.loader->entry_point(&component.player->registry, component.loader->module()))
        << "a second entry call answers the same client";
}

namespace {
// Taking the array by reference keeps its length, so sizeof gives 16; a pointer parameter would
// give the size of a pointer. A null GUID answers false instead of being read.
bool has_bytes(const guid* value, const uint8_t (&bytes)[16]) {
    return value && std::memcmp(value, bytes, sizeof bytes) == 0;
}
}  // namespace

TEST_F(ComponentTest, RegistrationListHoldsThePanelFactoryThenTheVersionFactory) {
    // Follows the links from the head and pins both the order and the end of the list. The
    // assertions on pointers come before the lines that dereference them.
    registration_entry* first = component.loader->client->service_list();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(has_bytes(first->class_guid, panel_class_bytes));
    ASSERT_NE(first->next, nullptr);
    EXPECT_TRUE(has_bytes(first->next->class_guid, version_class_bytes));
    EXPECT_EQ(first->next->next, nullptr);
}

TEST_F(ComponentTest, ReadConfigSkipsEveryRecordExactly) {
    std::vector<uint8_t> bytes;
    // The lengths cover a record with no data, a short one, and one too long for 16 bits. The
    // length is written low byte first: 70000 is 0x00011170 and becomes 70 11 01 00. With 20 bytes
    // ahead of each record's data, the stream is 70065 bytes long.
    for (uint32_t length : {0u, 5u, 70000u}) {
        bytes.insert(bytes.end(), 16, 0xAB);  // identifier
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(length >> (8 * i)));
        bytes.insert(bytes.end(), length, 0xCD);
    }
    byte_reader reader(bytes);
    component.loader->client->read_config(reader, abort);
    EXPECT_EQ(reader.position(), bytes.size());
    // One skip for each record, the empty one included, so the data is passed over rather than
    // read.
    EXPECT_EQ(reader.skips, 3);
    EXPECT_EQ(reader.reads, 4) << "the fourth identifier read comes back short";

    byte_reader empty({});
    component.loader->client->read_config(empty, abort);
    // With nothing in the stream, the first read already comes back short and must end the loop.
    EXPECT_EQ(empty.reads, 1);
}

TEST_F(ComponentTest, VersionRecord) {
    registration_entry* entry = component.loader->find_entry(written_guid(version_class_bytes));
    ASSERT_NE(entry, nullptr);
    counted_ptr<counted_object> first, second;
    entry->create_instance(first);
    entry->create_instance(second);
    ASSERT_TRUE(first);
    EXPECT_EQ(first.get(), second.get()) << "one static record";
    auto* record = static_cast<version_info*>(first.get());
    // Two holders refer to the record here, yet add_ref and release both answer 1: the count is
    // fixed, as the static record does not live by its references.
    EXPECT_EQ(record->add_ref(), 1);
    EXPECT_EQ(record->release(), 1);

    kept_string text;
    record->file_name(text);
    // The name is empty until set_library_path is called, so this check has to come before that
    // call. Afterwards the record answers with the bare file name, not the full path.
    EXPECT_EQ(text.text, "");
    component.loader->client->set_library_path("C:\\player\\components\\foo_uie_vis_nelk.dll", "foo_uie_vis_nelk.dll");
    record->file_name(text);
    EXPECT_EQ(text.text, "foo_uie_vis_nelk.dll");
    record->component_name(text);
    EXPECT_EQ(text.text, "Nelk Spectrum analyser (uie)");
    record->component_version(text);
    EXPECT_EQ(text.text, "1.1.2");
    record->about_text(text);
    EXPECT_EQ(text.text, "Nelk Spectrum analyser\n  Columns-UI extension. (uie)\n  Version 1.1.2\n  " NELK_MAKER_URL
                         "\n\n\nfoobar2000 v0.9.4.2\nColumns UI v0.1.3 beta1v7 (SDK v6.1)\n");
    const std::string tail = "\n\n\nfoobar2000 v0.9.4.2\nColumns UI v0.1.3 beta1v7 (SDK v6.1)\n";
    // Without this, the subtraction in the next line would wrap around for a text shorter than the
    // tail.
    ASSERT_GT(text.text.size(), tail.size());
    EXPECT_EQ(text.text.substr(text.text.size() - tail.size()), tail);
    // Three breaks end the opening lines, three follow the maker's address and two end the closing
    // lines, which makes 8. An empty address therefore still keeps its line.
    EXPECT_EQ(std::count(text.text.begin(), text.text.end(), '\n'), 8);

    counted_ptr<counted_object> holder;
    // A refused query must leave the empty holder empty; the accepted one below must hand out this
    // same record, not a copy.
    EXPECT_FALSE(record->query(holder, written_guid(panel_class_bytes)));
    EXPECT_FALSE(holder);
    EXPECT_TRUE(record->query(holder, written_guid(version_class_bytes)));
    EXPECT_EQ(holder.get(), record);
}

TEST_F(ComponentTest, PanelFactoryMakesIndependentPanels) {
    counted_ptr<panel_interface> a = component.loader->create_panel(), b = component.loader->create_panel();
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    EXPECT_NE(a.get(), b.get());
    // add_ref answers the new count, so 2 means that the panel had one reference, the one `a`
    // holds. The release puts it back.
    EXPECT_EQ(a->add_ref(), 2) << "handed out with one reference";
    EXPECT_EQ(a->release(), 1);
    counted_ptr<counted_object> queried;
    EXPECT_FALSE(a->query(queried, written_guid(version_class_bytes)));
    EXPECT_FALSE(queried);
    EXPECT_TRUE(a->query(queried, written_guid(panel_class_bytes)));
    // The panel is converted to the base type the holder keeps, so that two pointers of the same
    // type are compared.
    EXPECT_EQ(queried.get(), static_cast<counted_object*>(a.get()));
    queried.reset();
    byte_reader block({0, 0, 0, 0});
    // Both panels exist before the settings of one are read, so state shared between them would
    // show in the other. The first byte of the block is the frame style: `a` takes 0 from the four
    // zero bytes, while `b` still writes 2.
    a->read_settings(block, 4, abort);
    byte_writer a_block, b_block;
    a->write_settings(a_block, abort);
    b->write_settings(b_block, abort);
    EXPECT_EQ(a_block.bytes[0], 0);
    EXPECT_EQ(b_block.bytes[0], 2) << "the other panel keeps its own frame style";
}

// A GUID one byte away from the class asked for, in its first, a middle and its last byte:
// both counted objects the player reaches answer false and leave the holder as it was.
TEST_F(ComponentTest, QueryAnswersOnlyTheExactClass) {
    registration_entry* entry = component.loader->find_entry(written_guid(version_class_bytes));
    ASSERT_NE(entry, nullptr);
    counted_ptr<counted_object> record;
    entry->create_instance(record);
    ASSERT_TRUE(record);
    counted_ptr<panel_interface> panel = component.loader->create_panel();
    ASSERT_TRUE(panel);

    struct queried_object {
        const char* what;
        counted_object* object;
        // A reference to the array, so that the length of 16 stays part of the type.
        const uint8_t (&class_bytes)[16];
    };
    const queried_object objects[] = {{"version record", record.get(), version_class_bytes},
                                      {"panel", panel.get(), panel_class_bytes}};
    for (const queried_object& o : objects)
        for (size_t byte : {size_t{0}, size_t{7}, size_t{15}}) {
            SCOPED_TRACE(std::string(o.what) + ", byte " + std::to_string(byte));
            uint8_t near_bytes[16];
            std::memcpy(near_bytes, o.class_bytes, 16);
            // Flipping one bit changes the byte whatever its value, so the GUID differs from the
            // right one in exactly this place. A comparison that stops early or skips a part would
            // accept it.
            near_bytes[byte] ^= 0x01;
            // The holder starts out with an unrelated object, so a failed query that clears or
            // replaces it is noticed.
            counted_ptr<counted_object> holder = recording_panel_host::make();
            counted_object* held = holder.get();
            // This extra reference keeps the object alive after the holder lets go, so that its
            // count can still be read.
            held->add_ref();
            EXPECT_FALSE(o.object->query(holder, written_guid(near_bytes)));
            EXPECT_EQ(holder.get(), held) << "left as it was";
            holder.reset();
            // The count goes from 1 to 2 with the extra reference, to 1 when the holder is reset
            // and to 0 here. A stray add_ref or release inside the query would give another
            // number.
            EXPECT_EQ(held->release(), 0) << "neither released nor referenced again";
        }
}

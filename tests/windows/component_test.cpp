// The real DLL as the player sees it: exports, imports, version resource, client object,
// version record and factories.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "standins/byte_streams.h"
#include "tests/windows/live_component.h"

namespace {
const IMAGE_NT_HEADERS* nt_headers(const void* module) {
    const auto* dos = static_cast<const IMAGE_DOS_HEADER*>(module);
    return reinterpret_cast<const IMAGE_NT_HEADERS*>(static_cast<const uint8_t*>(module) + dos->e_lfanew);
}

template <class T>
const T* at_rva(const void* module, DWORD rva) {
    return reinterpret_cast<const T*>(static_cast<const uint8_t*>(module) + rva);
}

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(toupper(c)); });
    return text;
}

std::wstring version_string(const std::vector<uint8_t>& info, const wchar_t* name) {
    std::wstring path = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
    void* value = nullptr;
    UINT length = 0;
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
    ASSERT_EQ(directory->NumberOfNames, 1u);
    const DWORD name_rva = *at_rva<DWORD>(module, directory->AddressOfNames);
    EXPECT_STREQ(at_rva<char>(module, name_rva), "foobar2000_get_interface");
}

TEST_F(ComponentTest, ImportsOnlySystemLibraries) {
    const void* module = component.loader->module();
    const IMAGE_DATA_DIRECTORY& imports = nt_headers(module)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    const std::set<std::string> system = {"KERNEL32.DLL", "USER32.DLL", "GDI32.DLL", "MSVCRT.DLL"};
    int count = 0;
    for (const auto* d = at_rva<IMAGE_IMPORT_DESCRIPTOR>(module, imports.VirtualAddress); d->Name; ++d, ++count)
        EXPECT_TRUE(system.count(upper(at_rva<char>(module, d->Name)))) << at_rva<char>(module, d->Name);
    EXPECT_GE(count, 3);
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
    struct { WORD language, code_page; }* translation = nullptr;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length));
    EXPECT_EQ(translation->language, 1033);
    EXPECT_EQ(version_string(info, L"FileVersion"), L"1.1.2");
    EXPECT_EQ(version_string(info, L"FileDescription"), L"foobar2000,columns-ui visualisation extension.");
    EXPECT_EQ(version_string(info, L"OriginalFilename"), L"foo_uie_vis_nelk.dll");
    EXPECT_EQ(version_string(info, L"ProductName"), L"nelk");
    EXPECT_EQ(version_string(info, L"LegalCopyright").rfind(L"http", 0), 0u) << "the maker's web page";
}

TEST_F(ComponentTest, ClientObjectAnswers) {
    client_object* client = component.loader->client;
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->client_version(), 72u);
    EXPECT_FALSE(client->is_debug());
    client->services_init(true);
    byte_writer writer;
    client->write_config(writer, abort);
    EXPECT_EQ(writer.writes, 0);
    EXPECT_EQ(client, component.loader->entry_point(&component.player->registry, component.loader->module()))
        << "a second entry call answers the same client";
}

namespace {
// The class GUIDs as the hosts write them, {F84C1030-4407-496C-B09A-14E5EC5CA1C3} for panels and
// {10BB3EBD-DDF7-4975-A3CC-23084829453E} for version records, in their memory order.
constexpr uint8_t panel_class_bytes[16] = {0x30, 0x10, 0x4C, 0xF8, 0x07, 0x44, 0x6C, 0x49,
                                           0xB0, 0x9A, 0x14, 0xE5, 0xEC, 0x5C, 0xA1, 0xC3};
constexpr uint8_t version_class_bytes[16] = {0xBD, 0x3E, 0xBB, 0x10, 0xF7, 0xDD, 0x75, 0x49,
                                             0xA3, 0xCC, 0x23, 0x08, 0x48, 0x29, 0x45, 0x3E};

guid written_guid(const uint8_t (&bytes)[16]) {
    guid value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

bool has_bytes(const guid* value, const uint8_t (&bytes)[16]) {
    return value && std::memcmp(value, bytes, sizeof bytes) == 0;
}
}  // namespace

TEST_F(ComponentTest, RegistrationListHoldsThePanelFactoryThenTheVersionFactory) {
    registration_entry* first = component.loader->client->service_list();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(has_bytes(first->class_guid, panel_class_bytes));
    ASSERT_NE(first->next, nullptr);
    EXPECT_TRUE(has_bytes(first->next->class_guid, version_class_bytes));
    EXPECT_EQ(first->next->next, nullptr);
}

TEST_F(ComponentTest, ReadConfigSkipsEveryRecordExactly) {
    std::vector<uint8_t> bytes;
    for (uint32_t length : {0u, 5u, 70000u}) {
        bytes.insert(bytes.end(), 16, 0xAB);  // identifier
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(length >> (8 * i)));
        bytes.insert(bytes.end(), length, 0xCD);
    }
    byte_reader reader(bytes);
    component.loader->client->read_config(reader, abort);
    EXPECT_EQ(reader.position(), bytes.size());
    EXPECT_EQ(reader.skips, 3);
    EXPECT_EQ(reader.reads, 4) << "the fourth identifier read comes back short";

    byte_reader empty({});
    component.loader->client->read_config(empty, abort);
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
    EXPECT_EQ(record->add_ref(), 1);
    EXPECT_EQ(record->release(), 1);

    kept_string text;
    record->file_name(text);
    EXPECT_EQ(text.text, "");
    component.loader->client->set_library_path("C:\\player\\components\\foo_uie_vis_nelk.dll", "foo_uie_vis_nelk.dll");
    record->file_name(text);
    EXPECT_EQ(text.text, "foo_uie_vis_nelk.dll");
    record->component_name(text);
    EXPECT_EQ(text.text, "Nelk Spectrum analyser (uie)");
    record->component_version(text);
    EXPECT_EQ(text.text, "1.1.2");
    record->about_text(text);
    EXPECT_EQ(text.text.rfind("Nelk Spectrum analyser\n  Columns-UI extension. (uie)\n  Version 1.1.2\n  http", 0), 0u);
    const std::string tail = "\n\n\nfoobar2000 v0.9.4.2\nColumns UI v0.1.3 beta1v7 (SDK v6.1)\n";
    ASSERT_GT(text.text.size(), tail.size());
    EXPECT_EQ(text.text.substr(text.text.size() - tail.size()), tail);
    EXPECT_EQ(std::count(text.text.begin(), text.text.end(), '\n'), 8);

    counted_ptr<counted_object> holder;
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
    EXPECT_EQ(a->add_ref(), 2) << "handed out with one reference";
    EXPECT_EQ(a->release(), 1);
    counted_ptr<counted_object> queried;
    EXPECT_FALSE(a->query(queried, written_guid(version_class_bytes)));
    EXPECT_FALSE(queried);
    EXPECT_TRUE(a->query(queried, written_guid(panel_class_bytes)));
    EXPECT_EQ(queried.get(), static_cast<counted_object*>(a.get()));
    queried.reset();
    byte_reader block({0, 0, 0, 0});
    a->read_settings(block, 4, abort);
    byte_writer a_block, b_block;
    a->write_settings(a_block, abort);
    b->write_settings(b_block, abort);
    EXPECT_EQ(a_block.bytes[0], 0);
    EXPECT_EQ(b_block.bytes[0], 2) << "the other panel keeps its own frame style";
}

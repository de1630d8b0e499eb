// The maker's address when the build is given one: line 4 of the about text and the version
// resource's legal notice, from the component's own sources built with NELK_MAKER_URL set.
// (The real DLL, built as configured, is checked by the component tests.)
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "host/version_record.h"

TEST(MakerAddress, AboutTextAndLegalNoticeCarryTheAddress) {
    EXPECT_STREQ(component_about_text,
                 "Nelk Spectrum analyser\n"
                 "  Columns-UI extension. (uie)\n"
                 "  Version 1.1.2\n"
                 "  https://example.org/nelk-spectrum\n"
                 "\n"
                 "\n"
                 "foobar2000 v0.9.4.2\n"
                 "Columns UI v0.1.3 beta1v7 (SDK v6.1)\n");

    wchar_t path[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, path, MAX_PATH), 0u);
    DWORD handle = 0;
    std::vector<uint8_t> info(GetFileVersionInfoSizeW(path, &handle));
    ASSERT_FALSE(info.empty());
    ASSERT_TRUE(GetFileVersionInfoW(path, 0, DWORD(info.size()), info.data()));
    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\StringFileInfo\\040904b0\\LegalCopyright", &value, &length));
    EXPECT_STREQ(static_cast<const wchar_t*>(value), L"https://example.org/nelk-spectrum");
}

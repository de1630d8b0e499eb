#pragma once
// UTF-8 (the preview's strings) to and from UTF-16 (the wide Windows calls).
#include <string>

std::wstring wide_from_utf8(const std::string& text);
std::string utf8_from_wide(const std::wstring& text);

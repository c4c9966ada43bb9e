// Reads the version record and the icon back from the built velmorastine-bridge.exe, the way
// Explorer's properties page does.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace velmo {
namespace {

// The bridge is built into the same folder as this test.
std::wstring bridge_path() {
  // Starts at MAX_PATH characters and doubles the buffer while GetModuleFileNameW fills it
  // completely, because a truncated path comes back with a length equal to the buffer size.
  std::wstring self(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    if (n < self.size()) {
      self.resize(n);
      break;
    }
    self.resize(self.size() * 2);
  }
  // Keeps everything up to and including the last slash or backslash. If there is none, npos + 1
  // wraps to 0 and only the bridge's file name is returned.
  return self.substr(0, self.find_last_of(L"\\/") + 1) + L"velmorastine-bridge.exe";
}

class VersionRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path_.c_str(), &ignored);
    // A zero size means the bridge has no version resource or could not be read. A fatal assertion
    // here skips the test body.
    ASSERT_NE(size, 0u) << "no version record, error " << GetLastError();
    block_.resize(size);
    ASSERT_TRUE(GetFileVersionInfoW(path_.c_str(), 0, size, block_.data()));
  }

  // Builds the string key from the first language and code-page pair in the translation table. For
  // example, pair 0x0409 and 0x04b0 with name ProductName gives
  // \StringFileInfo\040904b0\ProductName.
  std::wstring text(const wchar_t* name) {
    struct Translation {
      WORD language;
      WORD code_page;
    };
    Translation* t = nullptr;
    UINT len = 0;
    if (!VerQueryValueW(block_.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&t),
                        &len) ||
        len < sizeof(Translation)) {
      ADD_FAILURE() << "no translation table";
      return {};
    }
    wchar_t key[64];
    swprintf(key, 64, L"\\StringFileInfo\\%04x%04x\\%ls", t->language, t->code_page, name);
    wchar_t* value = nullptr;
    if (!VerQueryValueW(block_.data(), key, reinterpret_cast<void**>(&value), &len)) {
      // Narrows the name by casting each wide character, which is enough for the ASCII field names
      // used here.
      ADD_FAILURE() << "no value for " << std::string(name, name + wcslen(name));
      return {};
    }
    return std::wstring(value);  // the stored value ends with its own terminator
  }

  std::wstring path_ = bridge_path();
  std::vector<std::uint8_t> block_;
};

TEST_F(VersionRecord, NumericVersionsAre1080) {
  VS_FIXEDFILEINFO* info = nullptr;
  UINT len = 0;
  ASSERT_TRUE(VerQueryValueW(block_.data(), L"\\", reinterpret_cast<void**>(&info), &len));
  ASSERT_GE(len, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(info->dwSignature, 0xFEEF04BDu);
  // MAKELONG(low, high) puts the minor part in the low word. So MS holds 1.0 and LS holds 8.0,
  // which together make version 1.0.8.0.
  EXPECT_EQ(info->dwFileVersionMS, MAKELONG(0, 1));
  EXPECT_EQ(info->dwFileVersionLS, MAKELONG(0, 8));
  EXPECT_EQ(info->dwProductVersionMS, MAKELONG(0, 1));
  EXPECT_EQ(info->dwProductVersionLS, MAKELONG(0, 8));
  EXPECT_EQ(info->dwFileType, static_cast<DWORD>(VFT_APP));
}

TEST_F(VersionRecord, TextFieldsNameTheProductAndVersion) {
  EXPECT_EQ(text(L"FileVersion"), L"1.0.8");
  EXPECT_EQ(text(L"ProductVersion"), L"1.0.8");
  EXPECT_EQ(text(L"ProductName"), L"Velmorastine");
  EXPECT_EQ(text(L"InternalName"), L"Velmorastine");
}

// The icon group holds every size from 16 to 256 pixels (256 is stored as 0).
TEST(Icon, GroupHoldsAllSizes) {
  const std::wstring path = bridge_path();
  // Loading as a data file maps only the resources, so none of the bridge's code runs.
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr) << GetLastError();
  HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
  ASSERT_NE(res, nullptr);
  const auto* data = static_cast<const std::uint8_t*>(LockResource(LoadResource(module, res)));
  ASSERT_NE(data, nullptr);
  // GRPICONDIR: reserved, type, count (WORDs); then 14-byte entries starting with width.
  const unsigned count = data[4] | (data[5] << 8);
  // Checks that the resource is long enough for every 14-byte entry before any of them are read.
  ASSERT_GE(SizeofResource(module, res), 6 + 14 * count);
  std::set<unsigned> widths;
  for (unsigned i = 0; i < count; ++i) {
    const unsigned w = data[6 + 14 * i];
    widths.insert(w == 0 ? 256 : w);
  }
  // This line runs only when no earlier assertion has returned from the test.
  FreeLibrary(module);
  EXPECT_EQ(widths, (std::set<unsigned>{16, 32, 48, 64, 128, 256}));
}

}  // namespace
}  // namespace velmo

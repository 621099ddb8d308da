// The version information and the icon of tainor.exe, read back as Windows reads them.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Compares the version resource and icon group of a built program with values set at compile time.
// The fixture reads the whole version block into a buffer before each test, and its tests query
// that buffer, by the root path for the binary numbers and by name for the texts. The icon test
// needs no version block and maps the program itself. Paths and expected texts start as UTF-8 and
// are widened for the wide-character calls.
std::wstring Wide(const char* utf8) {
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  std::wstring text(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, text.data(), size);
  // The length -1 makes the conversion count the terminator too: "abc" gives 4, cut here to 3 so
  // that comparisons match.
  text.resize(static_cast<std::size_t>(size) - 1);
  return text;
}

class VersionResource : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::wstring program = Wide(TAINOR_PROGRAM);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
    ASSERT_NE(size, 0u) << "no version information in " << TAINOR_PROGRAM;
    block_.resize(size);
    ASSERT_TRUE(GetFileVersionInfoW(program.c_str(), 0, size, block_.data()));
  }

  std::wstring Value(const wchar_t* name) {
    void* value = nullptr;
    UINT length = 0;
    const std::wstring path = std::wstring(L"\\StringFileInfo\\041904B0\\") + name;
    // A missing name and an empty value both give an empty text. What is found lies inside block_,
    // so the caller gets a copy.
    if (!VerQueryValueW(block_.data(), path.c_str(), &value, &length) || length == 0) return {};
    return std::wstring(static_cast<const wchar_t*>(value));
  }

  std::vector<char> block_;
};

TEST_F(VersionResource, HoldsTheNumbersOfFileAndProduct) {
  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block_.data(), L"\\", &value, &length));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  // MAKELONG takes the low word first: (5, 2) is 0x00020005, version 2.5, and (196, 0) below adds
  // 0.196.
  EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(5, 2));
  EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(196, 0));
  EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(4, 2));
  EXPECT_EQ(fixed->dwProductVersionLS, MAKELONG(196, 0));
}

TEST_F(VersionResource, HoldsTheTextsOfTheSettings) {
  const struct {
    const wchar_t* name;
    const char* expected;
  } fields[] = {
      {L"FileVersion", "2.5.0.196"},
      {L"ProductVersion", "2.4.0.196"},
      {L"FileDescription", "TAINOR"},
      {L"InternalName", "TAINOR"},
      {L"OriginalFilename", "TAINOR"},
      {L"ProductName", "TAINOR"},
      {L"CompanyName", TAINOR_COMPANY_NAME},
      {L"LegalCopyright", TAINOR_LEGAL_COPYRIGHT},
      {L"LegalTrademarks", TAINOR_LEGAL_TRADEMARKS},
  };
  for (const auto& field : fields) {
    EXPECT_EQ(Value(field.name), Wide(field.expected)) << Wide(field.expected).size();
  }
}

TEST(ProgramIcon, HoldsEverySizeOfTheIconSet) {
  const HMODULE program =
      LoadLibraryExW(Wide(TAINOR_PROGRAM).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(program, nullptr);
  const HRSRC group =
      FindResourceW(program, MAKEINTRESOURCEW(1), reinterpret_cast<LPCWSTR>(RT_GROUP_ICON));
  ASSERT_NE(group, nullptr);
  const auto* directory = static_cast<const WORD*>(LockResource(LoadResource(program, group)));
  ASSERT_NE(directory, nullptr);
  // The directory lies in the mapped program, so its count is read before FreeLibrary.
  EXPECT_EQ(directory[2], TAINOR_ICON_COUNT);  // idReserved, idType, idCount
  FreeLibrary(program);
}

}  // namespace

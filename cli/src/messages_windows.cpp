// The messages on Windows, which has no gettext: the same catalogues (the .mo files msgfmt
// makes from po/, beside the program as on Linux) read here, and the language taken as
// gettext takes it, else from the user's language of Windows.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "messages.h"

namespace tainor::cli {

namespace {

// A catalogue as msgfmt writes it: a count, then two tables of (length, offset), the
// messages sorted and their translations in the same order.
class Catalogue {
 public:
  bool Load(const std::wstring& path) {
    std::ifstream file(path.c_str(), std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    data_ = bytes.str();
    if (data_.size() < 20 || Word(0) != 0x950412de) return false;
    count_ = Word(8);
    originals_ = Word(12);
    translations_ = Word(16);
    return originals_ + 8ull * count_ <= data_.size() &&
           translations_ + 8ull * count_ <= data_.size();
  }

  const char* Find(const char* message) const {
    std::uint32_t low = 0, high = count_;
    while (low < high) {
      const std::uint32_t middle = low + (high - low) / 2;
      const int order = std::strcmp(message, String(originals_, middle));
      if (order == 0) return String(translations_, middle);
      if (order < 0) {
        high = middle;
      } else {
        low = middle + 1;
      }
    }
    return nullptr;
  }

 private:
  std::uint32_t Word(std::size_t at) const {
    std::uint32_t value;
    std::memcpy(&value, data_.data() + at, 4);
    return value;
  }
  const char* String(std::uint32_t table, std::uint32_t index) const {
    const std::uint32_t length = Word(table + 8 * index), offset = Word(table + 8 * index + 4);
    if (std::uint64_t{offset} + length >= data_.size()) return "";
    return data_.data() + offset;
  }

  std::string data_;
  std::uint32_t count_ = 0, originals_ = 0, translations_ = 0;
};

Catalogue g_catalogue;
bool g_loaded = false;

std::wstring Wide(const std::string& text) {
  std::wstring wide(text.size(), L'\0');
  wide.resize(static_cast<std::size_t>(
      ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                            static_cast<int>(wide.size()))));
  return wide;
}

// The language as gettext takes it: LC_ALL, LC_MESSAGES, LANG, "ru_RU.UTF-8" as "ru"; where
// none is set, the user's language of Windows.
std::string Language() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    std::string language(value);
    language = language.substr(0, language.find_first_of("_.@"));
    return language == "C" || language == "POSIX" ? "" : language;
  }
  return PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_RUSSIAN ? "ru" : "en";
}

}  // namespace

void InitMessages() {
  const std::string language = Language();
  // The system's own reasons (FormatMessageW) in the same language where Windows has it.
  if (language == "ru") {
    ::SetThreadUILanguage(MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT));
  } else {
    ::SetThreadUILanguage(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  }
  if (language.empty()) return;
  wchar_t program[MAX_PATH + 1];
  const DWORD length = ::GetModuleFileNameW(nullptr, program, MAX_PATH + 1);
  if (length == 0 || length > MAX_PATH) return;
  std::wstring folder(program, length);
  folder.resize(folder.find_last_of(L"\\/") + 1);
  g_loaded = g_catalogue.Load(folder + Wide(TAINOR_CLI_LOCALEDIR_FROM_PROGRAM) + L"\\" +
                              Wide(language) + L"\\LC_MESSAGES\\tainor-cli.mo");
}

const char* Translate(const char* message) {
  if (!g_loaded || *message == '\0') return message;
  const char* translated = g_catalogue.Find(message);
  return translated != nullptr && *translated != '\0' ? translated : message;
}

}  // namespace tainor::cli

/* Prints the version information of a program as Windows reads it (GetFileVersionInfoW),
   one field a line, name=value in UTF-8, for the package check (scripts/windows-package.sh). */
#include <stdio.h>
#include <windows.h>

/* Loads the version block of the program named by the single argument into one buffer and prints
   what queries find there: the binary numbers, the language and code page pair, then the named
   texts. The pair must be read before the texts, because it is part of their path. Exit code 2
   means a wrong argument count, 1 that the block, the numbers or the pair could not be read. */
static void Print(const char* name, const wchar_t* value) {
  char utf8[1024];
  WideCharToMultiByte(CP_UTF8, 0, value, -1, utf8, sizeof utf8, NULL, NULL);
  printf("%s=%s\n", name, utf8);
}

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(argv[1], &handle);
  if (size == 0) return 1;
  /* Static keeps these 64 KiB off the stack; a larger block ends the program with 1. */
  static BYTE data[65536];
  if (size > sizeof data || !GetFileVersionInfoW(argv[1], 0, size, data)) return 1;
  VS_FIXEDFILEINFO* fixed = NULL;
  UINT length = 0;
  if (!VerQueryValueW(data, L"\\", (void**)&fixed, &length)) return 1;
  printf("FILEVERSION=%lu.%lu.%lu.%lu\n", HIWORD(fixed->dwFileVersionMS),
         LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS),
         LOWORD(fixed->dwFileVersionLS));
  printf("PRODUCTVERSION=%lu.%lu.%lu.%lu\n", HIWORD(fixed->dwProductVersionMS),
         LOWORD(fixed->dwProductVersionMS), HIWORD(fixed->dwProductVersionLS),
         LOWORD(fixed->dwProductVersionLS));
  struct { WORD language, codepage; }* translation = NULL;
  if (!VerQueryValueW(data, L"\\VarFileInfo\\Translation", (void**)&translation, &length) ||
      length < sizeof *translation)
    return 1;
  printf("Translation=%04x%04x\n", translation->language, translation->codepage);
  const wchar_t* names[] = {L"CompanyName", L"FileDescription", L"FileVersion", L"InternalName",
                            L"LegalCopyright", L"LegalTrademarks", L"OriginalFilename",
                            L"ProductName", L"ProductVersion"};
  for (size_t i = 0; i < sizeof names / sizeof *names; ++i) {
    wchar_t query[128];
    swprintf(query, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translation->language,
             translation->codepage, names[i]);
    wchar_t* value = NULL;
    char name[64];
    WideCharToMultiByte(CP_UTF8, 0, names[i], -1, name, sizeof name, NULL, NULL);
    /* An absent text prints as (none) and does not change the exit code. */
    Print(name, VerQueryValueW(data, query, (void**)&value, &length) ? value : L"(none)");
  }
  return 0;
}

// keyseq_file_holder MODE FILE: another program that holds FILE open, as
// the Windows tests need one (share modes bind only between Windows
// processes). MODE "read" opens it for reading, letting others read;
// "write" opens it for writing, letting others read and write. Writes the
// line "holding" to stdout once the file is open, then holds it until its
// stdin ends. Exit status 1 when the file cannot be opened.

#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  const bool write = std::wcscmp(argv[1], L"write") == 0;
  HANDLE file = ::CreateFileW(
      argv[2], write ? GENERIC_WRITE : GENERIC_READ,
      write ? FILE_SHARE_READ | FILE_SHARE_WRITE : FILE_SHARE_READ, nullptr,
      write ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD done = 0;
  ::WriteFile(out, "holding\n", 8, &done, nullptr);
  ::FlushFileBuffers(out);
  char byte;
  HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
  while (::ReadFile(in, &byte, 1, &done, nullptr) && done > 0) {
  }
  ::CloseHandle(file);
  return 0;
}

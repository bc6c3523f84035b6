#include "tests/support/file_holder_win.h"

#include <windows.h>

#include "platform/text_win.h"

namespace keyseq::testing {

Win32Holder::Win32Holder(const std::string& holder_path,
                         const std::string& name, Mode mode) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE in_read, in_write, out_read, out_write;
  if (!::CreatePipe(&in_read, &in_write, &inherit, 0)) return;
  if (!::CreatePipe(&out_read, &out_write, &inherit, 0)) {
    ::CloseHandle(in_read);
    ::CloseHandle(in_write);
    return;
  }
  // The holder inherits only its own ends.
  ::SetHandleInformation(in_write, HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in_read;
  startup.hStdOutput = out_write;
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  std::wstring command = L"\"" + WideFromUtf8(holder_path) + L"\" " +
                         (mode == Mode::kWrite ? L"write" : L"read") + L" \"" +
                         WideFromUtf8(name) + L"\"";
  PROCESS_INFORMATION process{};
  const bool started =
      ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0,
                       nullptr, nullptr, &startup, &process);
  ::CloseHandle(in_read);
  ::CloseHandle(out_write);
  if (started) {
    ::CloseHandle(process.hThread);
    process_ = process.hProcess;
    release_ = in_write;
    char line[8];
    DWORD got = 0, total = 0;
    while (total < sizeof line &&
           ::ReadFile(out_read, line + total, sizeof line - total, &got,
                      nullptr) &&
           got > 0) {
      total += got;
    }
    holding_ = total == sizeof line;
  } else {
    ::CloseHandle(in_write);
  }
  ::CloseHandle(out_read);
}

Win32Holder::~Win32Holder() {
  if (release_ != nullptr) ::CloseHandle(release_);
  if (process_ != nullptr) {
    ::WaitForSingleObject(process_, 30000);
    ::CloseHandle(process_);
  }
}

}  // namespace keyseq::testing

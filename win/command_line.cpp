#include "win/command_line.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <string>

#include "platform/exceptions.h"
#include "platform/text_win.h"
#include "platform/version_text.h"
#include "win/error_box.h"

namespace keyseq::win {

namespace {

constexpr wchar_t kUsage[] =
    L"Usage: keyseq [FOLDER | FOLDER\\KEY.TXT]\n"
    L"Opens the window that writes 0.TXT to 32767.TXT from KEY.TXT in "
    L"FOLDER, or in the folder keyseq is started in.\n"
    L"\n"
    L"  --help     show this help\n"
    L"  --version  show the version";

// The box's lines are broken once, to its width (ShowTextBox).
void Tell(const Application& application, const std::wstring& text, UINT icon) {
  ShowTextBox(nullptr, text, application.Title(), MB_OK | icon);
}

// Makes `path` or, for a file, its folder the working folder; false with
// the system's words in `cause` when neither can be.
bool EnterFolderOf(const std::wstring& path, std::string& cause) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    cause = WindowsCause(::GetLastError());
    return false;
  }
  std::wstring folder = path;
  // The cut keeps the slash: C:\KEY.TXT gives C:\, the root, whereas C: alone would mean the
  // current folder of that drive. A bare KEY.TXT has no slash and gives the current folder.
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    const std::size_t slash = folder.find_last_of(L"\\/");
    folder = slash == std::wstring::npos ? L"." : folder.substr(0, slash + 1);
  }
  if (::SetCurrentDirectoryW(folder.c_str())) return true;
  cause = WindowsCause(::GetLastError());
  return false;
}

}  // namespace

std::optional<int> TakeCommandLine(const Application& application) {
  int count = 0;
  wchar_t** args = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (args == nullptr || count <= 1) {
    ::LocalFree(args);
    return std::nullopt;
  }
  const std::wstring arg = args[1];
  ::LocalFree(args);
  if (arg == L"--help" || arg == L"/?") {
    Tell(application, kUsage, MB_ICONINFORMATION);
    return 0;
  }
  if (arg == L"--version") {
    // The box shows the lines of keyseq-cli's --version, the program's
    // name its own; its last line needs no break after it.
    std::wstring version = WideFromUtf8(VersionText("keyseq"));
    version.pop_back();
    Tell(application, version, MB_ICONINFORMATION);
    return 0;
  }
  if (count > 2 || arg.rfind(L"--", 0) == 0) {
    Tell(application, kUsage, MB_ICONERROR);
    return 2;
  }
  std::string cause;
  if (!EnterFolderOf(arg, cause)) {
    // The folder as it was given, every character of it.
    Tell(application,
         L"Cannot open " + arg + L": " + WideFromAnsi(WithFullStop(cause)),
         MB_ICONERROR);
    return 1;
  }
  return std::nullopt;
}

}  // namespace keyseq::win

#include "win/application.h"

#include <cwctype>
#include <stdexcept>

#include "platform/text_win.h"
#include "win/error_box.h"

namespace keyseq::win {

namespace {

Application* g_instance = nullptr;

// Every kind of message the loop serves, posted, sent or input.
constexpr UINT kAllInput = QS_ALLINPUT;

}  // namespace

Application::Application() {
  g_instance = this;
  wchar_t path[MAX_PATH];
  const DWORD size = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  title_ = TitleOf(std::wstring_view(path, size));
}

Application& Application::Instance() { return *g_instance; }

std::wstring Application::TitleOf(std::wstring_view program_path) {
  const std::size_t slash = program_path.find_last_of(L"\\/:");
  std::wstring name(slash == std::wstring_view::npos
                        ? program_path
                        : program_path.substr(slash + 1));
  name = name.substr(0, name.find(L'.'));
  if (name.size() > 1)
    ::CharLowerBuffW(&name[1], static_cast<DWORD>(name.size() - 1));
  return name;
}

int Application::Run() {
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) DispatchOne(message);
  return 0;
}

void Application::DispatchOne(MSG& message) {
  if (main_window_ != nullptr && ::IsDialogMessageW(main_window_, &message)) {
    return;
  }
  ::TranslateMessage(&message);
  ::DispatchMessageW(&message);
}

void Application::ProcessMessages() { ProcessMessagesAt(Clock::now()); }

void Application::ProcessMessagesAt(Clock::time_point now) {
  if (title_waiting_) ShowWaitingTitle(now);
  if (queue_held_) return;
  if (looked_ && now - looked_at_ < kQueueLookInterval) return;
  looked_ = true;
  looked_at_ = now;
  // One look at the queue's status when nothing waits: cheaper than
  // PeekMessage, which would also deliver sent messages and timers.
  if (HIWORD(::GetQueueStatus(kAllInput)) == 0) return;
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // Nobody here posts it during a run; one from outside ends the
      // program when the run has ended.
      close_requested_ = true;
      continue;
    }
    DispatchOne(message);
    // Not one more look, which would take a WM_ENDSESSION that has come.
    if (queue_held_) return;
  }
}

void Application::SetWindowTitle(std::string_view title) {
  waiting_title_.assign(title);
  title_waiting_ = true;
  ShowWaitingTitle(Clock::now());
}

void Application::ShowWaitingTitle(Clock::time_point now) {
  if (now - title_shown_at_ < kTitleInterval) return;
  FlushWindowTitle();
  title_shown_at_ = now;
}

void Application::FlushWindowTitle() {
  if (!title_waiting_) return;
  title_waiting_ = false;
  // The run's titles are numbers, so the ANSI text is the wide text.
  ::SetWindowTextA(main_window_, waiting_title_.c_str());
}

void Application::Dispatch(const std::function<void()>& handler) {
  ++dispatch_depth_;
  try {
    handler();
  } catch (const std::exception& error) {
    ShowErrorBox(main_window_, title_, error);
  } catch (...) {
    // No exception may leave a window procedure; what is not one of
    // keyseq's errors still ends in the box.
    ShowErrorBox(main_window_, title_, std::runtime_error("Unknown error"));
  }
  --dispatch_depth_;
  if (dispatch_depth_ == 0) queue_held_ = false;
  if (dispatch_depth_ == 0 && close_requested_) {
    close_requested_ = false;
    ::DestroyWindow(main_window_);
  }
}

void Application::SessionEnding() {
  if (HandlerRunning()) queue_held_ = true;
  RequestClose();
}

void Application::RequestClose() {
  if (HandlerRunning()) {
    close_requested_ = true;
    return;
  }
  ::DestroyWindow(main_window_);
}

}  // namespace keyseq::win

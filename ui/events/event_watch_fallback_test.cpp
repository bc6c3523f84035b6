// The event watch where its fast path cannot be had: the window program
// still starts, says so once on stderr in one line, wakes when idle and
// dispatches every post at the next servicing, and runs exactly.
//
//   event_watch_fallback_test FAULT
//
// FAULT is one of
//   thread-creation  no thread can be started (a stack limit of 1 TiB, which
//                    every new thread's stack is sized by, binds root too;
//                    not with ThreadSanitizer)
//   wakeup-lookup    dlsym() finds no g_main_context_wakeup() after the
//                    program (not with a sanitizer, which needs dlsym itself)
//   self-check       wakeUp() wakes another context than the one watched
//   no-glib          QT_NO_GLIB=1: Qt's dispatcher is not GLib's
// Exits 0 when it holds, 1 when not, 77 when the case cannot be made here.

#include <dlfcn.h>
#include <glib.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "tests/support/key_texts.h"
#include "tests/ui_harness/post_stress.h"
#include "ui/app/Unit1.h"
#include "ui/app/application.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KEYSEQ_SANITIZED 1
#endif

namespace {

// Faults, each on only while the application is made.
std::atomic<bool> hide_glib_wakeup{false};
std::atomic<bool> other_thread_default{false};

GMainContext* OtherContext() {
  static GMainContext* const context = g_main_context_new();
  return context;
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// 1 TiB: more than any machine can map for one thread's stack.
constexpr rlim_t kHugeStack = rlim_t{1} << 40;

int original_stderr = 2;

void Say(const std::string& text) {
  const std::string line = text + "\n";
  [[maybe_unused]] const ssize_t written =
      ::write(original_stderr, line.data(), line.size());
}

[[noreturn]] void Fail(const std::string& why) {
  Say("FAIL: " + why);
  std::_Exit(1);
}

std::string ReadAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return "<unreadable>";
  return file.readAll().toStdString();
}

}  // namespace

extern "C" {

// The context an interloper pushed as the thread's default: the watch then
// watches a context that Qt does not wake.
GMainContext* g_main_context_get_thread_default() {
  if (other_thread_default) return OtherContext();
  static const auto next =
      Next<GMainContext* (*)()>("g_main_context_get_thread_default");
  return next();
}

GMainContext* g_main_context_ref_thread_default() {
  if (other_thread_default) return g_main_context_ref(OtherContext());
  static const auto next =
      Next<GMainContext* (*)()>("g_main_context_ref_thread_default");
  return next();
}

#if !KEYSEQ_SANITIZED
// dlsym() as a dynamic linker that finds no GLib after the program.
void* dlsym(void* handle, const char* name) noexcept {
  static const auto real = reinterpret_cast<void* (*)(void*, const char*)>(
      ::dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.34"));
  if (hide_glib_wakeup && std::strcmp(name, "g_main_context_wakeup") == 0) {
    return nullptr;
  }
  return real(handle, name);
}
#endif

}  // extern "C"

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: event_watch_fallback_test FAULT\n");
    return 2;
  }
  const std::string fault = argv[1];
  if (fault == "thread-creation") {
#if defined(__SANITIZE_THREAD__)
    std::printf(
        "SKIP: ThreadSanitizer needs the memory layout that a huge "
        "stack limit moves\n");
    return 77;
#endif
    rlimit stack{};
    ::getrlimit(RLIMIT_STACK, &stack);
    if (stack.rlim_cur != kHugeStack) {
      // Threads take their default stack size from the limit at start.
      stack.rlim_cur = kHugeStack;
      if (stack.rlim_max != RLIM_INFINITY && stack.rlim_max < kHugeStack) {
        stack.rlim_max = kHugeStack;
      }
      if (::setrlimit(RLIMIT_STACK, &stack) != 0) {
        std::printf("SKIP: cannot raise the stack limit: %s\n",
                    std::strerror(errno));
        return 77;
      }
      ::execv("/proc/self/exe", argv);
      std::printf("SKIP: cannot start again: %s\n", std::strerror(errno));
      return 77;
    }
  } else if (fault == "wakeup-lookup") {
#if KEYSEQ_SANITIZED
    std::printf("SKIP: a sanitizer's runtime needs dlsym() of its own\n");
    return 77;
#endif
  } else if (fault == "no-glib") {
    qputenv("QT_NO_GLIB", "1");
  } else if (fault != "self-check") {
    std::fprintf(stderr, "event_watch_fallback_test: unknown fault %s\n",
                 fault.c_str());
    return 2;
  }
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }

  // What the program says on stderr goes into a file.
  QTemporaryFile said;
  if (!said.open()) Fail("no temporary file");
  original_stderr = ::dup(2);
  ::dup2(said.handle(), 2);

  hide_glib_wakeup = fault == "wakeup-lookup";
  other_thread_default = fault == "self-check";
  int qt_argc = 1;
  keyseq::ui::Application application(qt_argc, argv);
  hide_glib_wakeup = false;
  other_thread_default = false;
  if (fault == "thread-creation") {
    // This test's own threads get an ordinary stack again.
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 8 << 20);
    pthread_setattr_default_np(&attributes);
    pthread_attr_destroy(&attributes);
  }

  if (keyseq::ui::testing::FastPathInUse()) {
    Fail("the fast path is on despite " + fault);
  }

  // Idle, the loop sleeps until another thread's post wakes it.
  std::atomic<bool> woke{false};
  std::thread waker([&application, &woke] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    QMetaObject::invokeMethod(
        &application, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    const auto give_up =
        std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!woke && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!woke) Fail("the idle loop did not wake for another thread's post");
  });
  application.exec();
  woke = true;
  waker.join();

  // A run: every post from another thread at the next servicing, the files
  // exact.
  QTemporaryDir scratch;
  if (!scratch.isValid() || !QDir::setCurrent(scratch.path())) {
    Fail("no scratch folder");
  }
  {
    QFile key("KEY.TXT");
    const std::string text = keyseq::testing::IdentityKeyText();
    if (!key.open(QIODevice::WriteOnly) ||
        key.write(text.data(), qint64(text.size())) != qint64(text.size())) {
      Fail("cannot write KEY.TXT");
    }
  }
  const auto form = ShowMainForm(application);
  const auto result = keyseq::ui::testing::PostDuringRun(*form, 2000);
  if (result.late != 0 || result.dispatched != result.posted) {
    Fail(std::to_string(result.late) + " of " + std::to_string(result.posted) +
         " posts late, " + std::to_string(result.dispatched) + " dispatched");
  }
  const int last = Form1->windowTitle().toInt();
  for (int n = 0; n <= last; ++n) {
    const std::string name = std::to_string(n) + ".TXT";
    if (ReadAll(QString::fromStdString(name)) !=
        keyseq::testing::ExpectedSequenceFile(n)) {
      Fail(name + " is not as expected");
    }
  }
  if (QFile::exists(QString::number(last + 1) + QStringLiteral(".TXT"))) {
    Fail("a file after the last one");
  }

  // Said once, in one line, whatever the run did since.
  std::fflush(stderr);
  const std::string text = ReadAll(said.fileName());
  std::size_t lines = 0;
  std::string line;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    const std::string one =
        text.substr(start, end == std::string::npos ? end : end - start);
    if (one.find("services events in full") != std::string::npos) {
      ++lines;
      line = one;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (lines != 1 || line.rfind("keyseq: ", 0) != 0) {
    Fail("stderr said the fallback " + std::to_string(lines) +
         " times, not once; it said:\n" + text);
  }
  Say("PASS: " + fault + ": " + line + " (" + std::to_string(last + 1) +
      " files exact, " + std::to_string(result.posted) + " posts none late)");
  return 0;
}

/*
 * Drives the shell's task bar list through one COM pointer, fetched by the first Begin and held
 * until destruction. While that pointer is null, Report and End return at once.
 */
#include "win/taskbar_progress.h"

#include <shobjidl.h>

namespace keyseq::win {

TaskbarProgress::~TaskbarProgress() {
  if (list_ != nullptr) list_->Release();
}

void TaskbarProgress::Begin(HWND window, int total) {
  if (!looked_for_list_) {
    // Set before the attempt, so a failure is remembered and later runs don't try again.
    looked_for_list_ = true;
    void* list = nullptr;
    if (SUCCEEDED(::CoCreateInstance(CLSID_TaskbarList, nullptr,
                                     CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                     &list))) {
      list_ = static_cast<ITaskbarList3*>(list);
      if (FAILED(list_->HrInit())) {
        list_->Release();
        list_ = nullptr;
      }
    }
  }
  window_ = window;
  total_ = total;
  if (list_ == nullptr) return;
  list_->SetProgressState(window_, TBPF_NORMAL);
  list_->SetProgressValue(window_, 0, static_cast<ULONGLONG>(total_));
  last_report_ = std::chrono::steady_clock::now();
}

void TaskbarProgress::Report(int files_written) {
  if (list_ == nullptr) return;
  const auto now = std::chrono::steady_clock::now();
  // A report that comes too early is dropped, not queued: one 40 ms after the last shown is lost,
  // and the next after 100 ms brings the newer count.
  if (now - last_report_ < kMinimumInterval) return;
  last_report_ = now;
  list_->SetProgressValue(window_, static_cast<ULONGLONG>(files_written),
                          static_cast<ULONGLONG>(total_));
}

void TaskbarProgress::End() {
  if (list_ == nullptr) return;
  list_->SetProgressState(window_, TBPF_NOPROGRESS);
}

}  // namespace keyseq::win

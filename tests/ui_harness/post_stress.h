#ifndef KEYSEQ_TESTS_UI_HARNESS_POST_STRESS_H_
#define KEYSEQ_TESTS_UI_HARNESS_POST_STRESS_H_

// Test support for event servicing: whether its fast path is in use, and
// another thread posting to the window thread back to back while a run goes
// on, with how late each post was dispatched.

#include <cstddef>

class TForm1;

namespace keyseq::ui::testing {

/// What PostDuringRun() saw.
struct PostStressResult {
  std::size_t posted = 0;
  std::size_t dispatched = 0;
  /// Posts dispatched later than the first servicing begun after their
  /// postEvent() returned.
  std::size_t late = 0;
  /// The most servicings by which a post was late (0 when none was).
  int worst_servicings_late = 0;
  /// The servicings the run made.
  int servicings = 0;
};

/// Runs a generation run in `form` (its KEY.TXT must be in the working
/// folder) while another thread posts `posts` events to the window thread
/// back to back, every other one only once the one before was dispatched
/// (so that posts land at every point of a servicing); runs follow one
/// another while posts are made, and the last is stopped once every post
/// was dispatched (or after its last file, when one was lost). Each post is
/// to be dispatched at the first event servicing that begins after its
/// postEvent() returned, none later.
PostStressResult PostDuringRun(TForm1& form, std::size_t posts);

/// True when event servicing takes the fast path: after a full dispatch
/// with nothing waiting, the event watch knows that nothing waits. Where
/// the fast path cannot be had, every servicing stays a full dispatch and
/// this is false.
bool FastPathInUse();

}  // namespace keyseq::ui::testing

#endif  // KEYSEQ_TESTS_UI_HARNESS_POST_STRESS_H_

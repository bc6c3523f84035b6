// The window's soak: one session of the window program, START pressed again
// each time a full run has ended, as a user would leave it running. After
// each run it prints the run's output digest and the process's resident set
// size; it fails when any run's output differs from the first run's, when a
// run ends with an error, or when the resident set grows by 1 MiB or more
// from the end of the first run to the end of the last.
//
//   window_soak DIR [RUNS]     DIR holds KEY.TXT; RUNS defaults to 10
//
// Each run's files are removed before the next START, so every digest is of
// what that run wrote; the last run's files are left in DIR. Run it with
// QT_QPA_PLATFORM=offscreen where there is no display.

#include <QApplication>
#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "generator/sequence_file.h"
#include "ui/app/Unit1.h"
#include "ui/app/application.h"
#include "ui/app/error_box.h"

namespace {

constexpr long kAllowedGrowthKiB = 1024;

// The resident set size of this process, in KiB, from /proc.
long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// The digest of every sequence file, in order, as scripts/soak.sh takes it
// of a folder: SHA-256 over the lines "HASH  NAME" that sha256sum prints for
// the files. Empty when one is missing.
QByteArray OutputDigest() {
  QCryptographicHash listing(QCryptographicHash::Sha256);
  for (std::int32_t n = 0; n < keyseq::kSequenceFileCount; ++n) {
    QFile file(QString::fromStdString(keyseq::SequenceFileName(n)));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash content(QCryptographicHash::Sha256);
    content.addData(&file);
    listing.addData(content.result().toHex() + "  " +
                    file.fileName().toLatin1() + "\n");
  }
  return listing.result().toHex();
}

void RemoveOutput() {
  for (std::int32_t n = 0; n < keyseq::kSequenceFileCount; ++n) {
    ::unlink(keyseq::SequenceFileName(n).c_str());
  }
}

// Prints each error box and counts it as a failure; OK closes it.
class CountingPresenter final : public keyseq::ui::ErrorBoxPresenter {
 public:
  explicit CountingPresenter(int& failures) : failures_(failures) {}
  void Present(QMessageBox& box) override {
    std::printf("error box: %s\n", box.text().toLocal8Bit().constData());
    ++failures_;
    QTimer::singleShot(0, &box,
                       [&box] { box.button(QMessageBox::Ok)->click(); });
    box.exec();
  }

 private:
  int& failures_;
};

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 2 || ::chdir(argv[1]) != 0) {
    std::fprintf(stderr, "usage: window_soak DIR [RUNS] (DIR holds KEY.TXT)\n");
    return 2;
  }
  const int runs = argc > 2 ? std::atoi(argv[2]) : 10;

  int failures = 0;
  CountingPresenter boxes(failures);
  keyseq::ui::ApplicationSetup setup;
  setup.error_boxes = &boxes;
  keyseq::ui::Application application(argc, argv, setup);
  const auto form = ShowMainForm(application);

  QTimer::singleShot(0, [&] {
    QByteArray first_digest;
    long first_rss = 0;
    long last_rss = 0;
    for (int run = 1; run <= runs; ++run) {
      RemoveOutput();
      const auto start = std::chrono::steady_clock::now();
      // The run happens inside the dispatch of this click and has ended
      // when it returns.
      QTest::mouseClick(Form1->Button1, Qt::LeftButton);
      const std::chrono::duration<double> took =
          std::chrono::steady_clock::now() - start;
      last_rss = ResidentKiB();
      if (run == 1) first_rss = last_rss;
      const QByteArray digest = OutputDigest();
      if (run == 1) first_digest = digest;
      const bool same = !digest.isEmpty() && digest == first_digest;
      if (!same) ++failures;
      if (Form1->windowTitle() != QStringLiteral("32767")) ++failures;
      std::printf("run %2d: %.1f s, title %s, output %s%s, RSS %ld KiB\n", run,
                  took.count(), Form1->windowTitle().toLocal8Bit().constData(),
                  digest.isEmpty() ? "incomplete" : digest.left(16).constData(),
                  same ? (run == 1 ? "" : " (same)") : " (DIFFERS)", last_rss);
      std::fflush(stdout);
    }
    const long growth = last_rss - first_rss;
    std::printf(
        "RSS growth from the end of run 1 to the end of run %d: %ld KiB"
        " (allowed: under %ld)\n",
        runs, growth, kAllowedGrowthKiB);
    if (growth >= kAllowedGrowthKiB) ++failures;
    // The last run's files stay, for comparing with other front ends.
    QCoreApplication::exit(failures == 0 ? 0 : 1);
  });
  return application.exec();
}

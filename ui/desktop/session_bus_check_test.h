#ifndef KEYSEQ_UI_DESKTOP_SESSION_BUS_CHECK_TEST_H_
#define KEYSEQ_UI_DESKTOP_SESSION_BUS_CHECK_TEST_H_

#include <QByteArray>
#include <QObject>

/// Which session buses the check finds silent: the addresses it reads,
/// buses that answer, never answer or are not there.
class SessionBusCheckTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void findsOnlyASilentBusSilent_data();
  void findsOnlyASilentBusSilent();

 private:
  QByteArray saved_address_;
  QByteArray saved_runtime_;
};

#endif  // KEYSEQ_UI_DESKTOP_SESSION_BUS_CHECK_TEST_H_

#ifndef KEYSEQ_UI_APP_LOCALE_TEXT_TEST_H_
#define KEYSEQ_UI_APP_LOCALE_TEXT_TEST_H_

#include <QObject>

/// 8-bit text decoded as the locale decodes it, whole or only its start,
/// and a key line shown as keyseq-cli shows it.
class LocaleTextTest : public QObject {
  Q_OBJECT

 private slots:
  void decodesTheLocalesCharacterSet_data();
  void decodesTheLocalesCharacterSet();
  void decodesTheStartOfALongText_data();
  void decodesTheStartOfALongText();
  void decodingTheStartReadsNoFurther();
  void showsAsKeyseqCliShows_data();
  void showsAsKeyseqCliShows();
  void everyFormatCharacterIsConcealing();
};

#endif  // KEYSEQ_UI_APP_LOCALE_TEXT_TEST_H_

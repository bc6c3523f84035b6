#include "ui/app/locale_text_test.h"

#include <sys/mman.h>

#include <QTest>
#include <cstring>

#include "tests/ui/ui_test_main.h"
#include "ui/app/locale_text.h"

void LocaleTextTest::decodesTheLocalesCharacterSet_data() {
  QTest::addColumn<QByteArray>("codeset");
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("text");
  const QString e_acute = QString::fromUtf8("\u00e9");
  const QString replacement = QString(QChar(0xFFFD));
  QTest::newRow("utf-8") << QByteArray("UTF-8") << QByteArray("'\xc3\xa9'") << "'" + e_acute + "'";
  QTest::newRow("utf-8, bad byte") << QByteArray("UTF-8") << QByteArray("'\xe9'")
                                   << "'" + replacement + "'";
  QTest::newRow("latin-1") << QByteArray("ISO-8859-1") << QByteArray("'\xe9'")
                           << "'" + e_acute + "'";
  QTest::newRow("latin-1 reads utf-8 bytes as two")
      << QByteArray("ISO-8859-1") << QByteArray("\xc3\xa9")
      << QString::fromUtf8("\u00c3\u00a9");
  QTest::newRow("ascii, high byte") << QByteArray("ANSI_X3.4-1968") << QByteArray("a\xe9" "b")
                                    << "a" + replacement + "b";
  QTest::newRow("unknown codeset") << QByteArray("NO-SUCH-SET") << QByteArray("\xc3\xa9")
                                   << e_acute;
}

void LocaleTextTest::decodesTheLocalesCharacterSet() {
  QFETCH(QByteArray, codeset);
  QFETCH(QByteArray, bytes);
  QFETCH(QString, text);
  QCOMPARE(keyseq::ui::DecodeText(std::string_view(bytes.constData(), bytes.size()),
                                  codeset.constData()),
           text);
}

void LocaleTextTest::decodesTheStartOfALongText_data() {
  QTest::addColumn<QByteArray>("codeset");
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("text");
  const QString ellipsis(QChar(0x2026));
  const QString e_acute = QString::fromUtf8("\u00e9");
  // U+1D11E, two UTF-16 units: never cut between them.
  const QString clef = QString::fromUtf8("\U0001D11E");
  const QByteArray clef_utf8("\xf0\x9d\x84\x9e");
  // Two JIS X 0208 characters in EUC-JP, two bytes each.
  const QString kanji = QString::fromUtf8("\u6f22\u5b57");
  const QByteArray kanji_euc("\xb4\xc1\xbb\xfa");

  QTest::newRow("shorter than the limit") << QByteArray("UTF-8") << QByteArray(9, 'a')
                                          << QString(9, 'a');
  QTest::newRow("at the limit") << QByteArray("UTF-8") << QByteArray(10, 'a')
                                << QString(10, 'a');
  QTest::newRow("one beyond the limit") << QByteArray("UTF-8") << QByteArray(11, 'a')
                                        << QString(10, 'a') + ellipsis;
  QTest::newRow("utf-8, two bytes each, at the limit")
      << QByteArray("UTF-8") << QByteArray("\xc3\xa9").repeated(10) << e_acute.repeated(10);
  QTest::newRow("utf-8, two bytes each, beyond the limit")
      << QByteArray("UTF-8") << QByteArray("\xc3\xa9").repeated(11)
      << e_acute.repeated(10) + ellipsis;
  QTest::newRow("utf-8, a pair of units at the cut")
      << QByteArray("UTF-8") << QByteArray(9, 'a') + clef_utf8 + clef_utf8
      << QString(9, 'a') + clef + ellipsis;
  QTest::newRow("euc-jp, at the limit")
      << QByteArray("EUC-JP") << kanji_euc.repeated(5) << kanji.repeated(5);
  QTest::newRow("euc-jp, beyond the limit")
      << QByteArray("EUC-JP") << QByteArray("a") + kanji_euc.repeated(5)
      << "a" + kanji.repeated(5).left(9) + ellipsis;
  QTest::newRow("latin-1, beyond the limit")
      << QByteArray("ISO-8859-1") << QByteArray("\xe9").repeated(300)
      << e_acute.repeated(10) + ellipsis;
}

// At most 10 characters shown.
void LocaleTextTest::decodesTheStartOfALongText() {
  QFETCH(QByteArray, codeset);
  QFETCH(QByteArray, bytes);
  QFETCH(QString, text);
  QCOMPARE(keyseq::ui::DecodeTextStart(std::string_view(bytes.constData(), bytes.size()),
                                       codeset.constData(), 10),
           text);
}

// A text as long as a key file may be, of which only the first 64 KiB can
// be read at all: decoding its start must not touch the rest.
void LocaleTextTest::decodingTheStartReadsNoFurther() {
  constexpr std::size_t kSize = std::size_t{16} << 20;
  constexpr std::size_t kReadable = std::size_t{64} << 10;
  void* map = ::mmap(nullptr, kSize, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  QVERIFY(map != MAP_FAILED);
  char* bytes = static_cast<char*>(map);
  std::memset(bytes, 'a', kReadable);
  QCOMPARE(::mprotect(bytes + kReadable, kSize - kReadable, PROT_NONE), 0);
  const QString expected = QString(200, 'a') + QChar(0x2026);
  for (const char* codeset : {"UTF-8", "ISO-8859-1"}) {
    QCOMPARE(keyseq::ui::DecodeTextStart(std::string_view(bytes, kSize), codeset, 200),
             expected);
  }
  ::munmap(map, kSize);
}

KEYSEQ_UI_TEST_MAIN(LocaleTextTest)

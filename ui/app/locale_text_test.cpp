/*
 * Checks DecodeText and ShowTextStart against tables of codeset, bytes and expected text, so the
 * character set comes from the row and not from the user's locale. A row's bytes go in as a view
 * with an explicit size, and the result is compared as a whole QString. Tests of ShowTextStart go
 * through the helper Shown, which turns the returned line and its cut flag into one string. Two
 * tests have no table: one walks the Unicode code points, the other puts unreadable memory behind
 * the start of a text.
 */
#include <sys/mman.h>

#include <QObject>
#include <QTest>
#include <cstring>

#include "platform/shown_text.h"
#include "tests/ui_harness/ui_test_main.h"
#include "ui/app/locale_text.h"

/// 8-bit text decoded as the locale decodes it, whole or only its start,
/// and a key line shown as keyseq-cli shows it.
class LocaleTextTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs the slot with the suffix _data first and then its namesake once per row. The
  // suffix is the only tie between the two, so they must be renamed together.
  void decodesTheLocalesCharacterSet_data();
  void decodesTheLocalesCharacterSet();
  void decodesTheStartOfALongText_data();
  void decodesTheStartOfALongText();
  void decodingTheStartReadsNoFurther();
  void showsAsKeyseqCliShows_data();
  void showsAsKeyseqCliShows();
  void everyFormatCharacterIsConcealing();
};

void LocaleTextTest::decodesTheLocalesCharacterSet_data() {
  QTest::addColumn<QByteArray>("codeset");
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("text");
  const QString e_acute = QString::fromUtf8("\u00e9");
  const QString replacement = QString(QChar(0xFFFD));
  QTest::newRow("utf-8") << QByteArray("UTF-8") << QByteArray("'\xc3\xa9'")
                         << "'" + e_acute + "'";
  // In UTF-8 the byte E9 opens a three-byte character, and the quote after it cannot continue one.
  // Only E9 is replaced and the quote survives. The next row reads the same bytes as Latin-1,
  // where E9 is a whole character.
  QTest::newRow("utf-8, bad byte")
      << QByteArray("UTF-8") << QByteArray("'\xe9'") << "'" + replacement + "'";
  QTest::newRow("latin-1") << QByteArray("ISO-8859-1") << QByteArray("'\xe9'")
                           << "'" + e_acute + "'";
  QTest::newRow("latin-1 reads utf-8 bytes as two")
      << QByteArray("ISO-8859-1") << QByteArray("\xc3\xa9")
      << QString::fromUtf8("\u00c3\u00a9");
  // iconv stops at E9, which ASCII does not have; DecodeText puts U+FFFD in its place, steps over
  // that one byte and goes on, so the b still arrives. The literal is split because a hex escape
  // takes every hex digit that follows, and b is one.
  QTest::newRow("ascii, high byte") << QByteArray("ANSI_X3.4-1968")
                                    << QByteArray(
                                           "a\xe9"
                                           "b")
                                    << "a" + replacement + "b";
  // iconv_open fails for this name, and DecodeText falls back to UTF-8: the two bytes become one
  // character, not two as in the Latin-1 row above.
  QTest::newRow("unknown codeset")
      << QByteArray("NO-SUCH-SET") << QByteArray("\xc3\xa9") << e_acute;
}

void LocaleTextTest::decodesTheLocalesCharacterSet() {
  // QFETCH looks a column up by name and type at run time, so a change to a column in the table
  // must be made here too; the compiler does not notice a mismatch.
  QFETCH(QByteArray, codeset);
  QFETCH(QByteArray, bytes);
  QFETCH(QString, text);
  QCOMPARE(
      keyseq::ui::DecodeText(std::string_view(bytes.constData(), bytes.size()),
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

  QTest::newRow("shorter than the limit")
      << QByteArray("UTF-8") << QByteArray(9, 'a') << QString(9, 'a');
  QTest::newRow("at the limit")
      << QByteArray("UTF-8") << QByteArray(10, 'a') << QString(10, 'a');
  QTest::newRow("one beyond the limit")
      << QByteArray("UTF-8") << QByteArray(11, 'a')
      << QString(10, 'a') + ellipsis;
  // The limit counts characters, not bytes: these 20 bytes are 10 characters and show whole.
  QTest::newRow("utf-8, two bytes each, at the limit")
      << QByteArray("UTF-8") << QByteArray("\xc3\xa9").repeated(10)
      << e_acute.repeated(10);
  QTest::newRow("utf-8, two bytes each, beyond the limit")
      << QByteArray("UTF-8") << QByteArray("\xc3\xa9").repeated(11)
      << e_acute.repeated(10) + ellipsis;
  // Nine letters and one clef make 10 characters but 11 UTF-16 units. The first clef must stay
  // whole and the second is cut; a limit counted in units would split the first one's pair.
  QTest::newRow("utf-8, a pair of units at the cut")
      << QByteArray("UTF-8") << QByteArray(9, 'a') + clef_utf8 + clef_utf8
      << QString(9, 'a') + clef + ellipsis;
  QTest::newRow("euc-jp, at the limit")
      << QByteArray("EUC-JP") << kanji_euc.repeated(5) << kanji.repeated(5);
  // One letter and 10 kanji are 11 characters, so the letter and 9 kanji remain. The first byte of
  // a kanji alone is incomplete to iconv, not invalid, which is why ShowTextStart tries again with
  // two bytes. Taking left(9) is right here because each of these kanji is one UTF-16 unit.
  QTest::newRow("euc-jp, beyond the limit")
      << QByteArray("EUC-JP") << QByteArray("a") + kanji_euc.repeated(5)
      << "a" + kanji.repeated(5).left(9) + ellipsis;
  QTest::newRow("latin-1, beyond the limit")
      << QByteArray("ISO-8859-1") << QByteArray("\xe9").repeated(300)
      << e_acute.repeated(10) + ellipsis;
}

namespace {

// The start of `bytes` as ShowTextStart shows it, an ellipsis after it when
// more follows.
QString Shown(std::string_view bytes, const char* codeset,
              qsizetype max_characters) {
  const keyseq::ShownLine shown =
      keyseq::ui::ShowTextStart(bytes, codeset, max_characters);
  const QString text = QString::fromStdU16String(shown.text);
  // ShowTextStart only reports the cut; the ellipsis in the expected texts is added here.
  return shown.cut ? text + QChar(0x2026) : text;
}

// `escapes` in the left-to-right isolate that ShowTextStart puts a run of
// escapes in.
QString Escapes(const char* escapes) {
  // The rows pass escapes with doubled backslashes, so what arrives is the visible ASCII text of
  // an escape and not the byte it names.
  return QChar(0x2066) + QString::fromLatin1(escapes) + QChar(0x2069);
}

}  // namespace

// At most 10 characters shown.
void LocaleTextTest::decodesTheStartOfALongText() {
  QFETCH(QByteArray, codeset);
  QFETCH(QByteArray, bytes);
  QFETCH(QString, text);
  QCOMPARE(Shown(std::string_view(bytes.constData(), bytes.size()),
                 codeset.constData(), 10),
           text);
}

void LocaleTextTest::showsAsKeyseqCliShows_data() {
  QTest::addColumn<QByteArray>("codeset");
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("text");
  QTest::newRow("utf-8, right-to-left override")
      << QByteArray("UTF-8")
      << QByteArray(
             "1\xe2\x80\xae"
             "2")
      << "1" + Escapes("\\xe2\\x80\\xae") + "2";
  QTest::newRow("utf-8, zero width space")
      << QByteArray("UTF-8")
      << QByteArray(
             "4\xe2\x80\x8b"
             "2")
      << "4" + Escapes("\\xe2\\x80\\x8b") + "2";
  QTest::newRow("utf-8, byte order mark") << QByteArray("UTF-8")
                                          << QByteArray(
                                                 "\xef\xbb\xbf"
                                                 "1")
                                          << Escapes("\\xef\\xbb\\xbf") + "1";
  // One character, U+E0041, gives four escapes, one for each of its bytes, all in a single
  // isolate.
  QTest::newRow("utf-8, tag letter")
      << QByteArray("UTF-8") << QByteArray("1\xf3\xa0\x81\x81")
      << "1" + Escapes("\\xf3\\xa0\\x81\\x81");
  QTest::newRow("utf-8, combining grapheme joiner")
      << QByteArray("UTF-8") << QByteArray("1\xcd\x8f")
      << "1" + Escapes("\\xcd\\x8f");
  QTest::newRow("utf-8, Hangul filler")
      << QByteArray("UTF-8") << QByteArray("1\xe3\x85\xa4")
      << "1" + Escapes("\\xe3\\x85\\xa4");
  QTest::newRow("utf-8, variation selector-16")
      << QByteArray("UTF-8") << QByteArray("1\xef\xb8\x8f")
      << "1" + Escapes("\\xef\\xb8\\x8f");
  QTest::newRow("utf-8, combining mark opening the text")
      << QByteArray("UTF-8")
      << QByteArray(
             "\xcc\x81"
             "1")
      << Escapes("\\xcc\\x81") + "1";
  QTest::newRow("utf-8, C1 control") << QByteArray("UTF-8")
                                     << QByteArray(
                                            "\xc2\x9b"
                                            "1")
                                     << Escapes("\\xc2\\x9b") + "1";
  QTest::newRow("utf-8, bad byte")
      << QByteArray("UTF-8") << QByteArray("'\xe9'")
      << "'" + Escapes("\\xe9") + "'";
  // E2 82 needs a third byte, and the digit 1 cannot be it. Neither byte decodes, so each goes as
  // an escape, both in one isolate, and the digit stays as it is.
  QTest::newRow("utf-8, cut character") << QByteArray("UTF-8")
                                        << QByteArray(
                                               "\xe2\x82"
                                               "1")
                                        << Escapes("\\xe2\\x82") + "1";
  // These are below 0x80, where ShownAsItIs decides without asking a locale. The backslash is
  // escaped too, so that a typed \x1b cannot pass for an escaped control.
  QTest::newRow("controls and backslash")
      << QByteArray("UTF-8") << QByteArray("\t\r\n\x1b\x7f\\")
      << Escapes("\\t\\r\\n\\x1b\\x7f\\\\");
  QTest::newRow("utf-8, letters of other scripts")
      << QByteArray("UTF-8") << QByteArray("\xd7\xa9\xc3\xa9\xe2\x82\xac")
      << QString::fromUtf8("\u05e9\u00e9\u20ac");
  // The escape names the byte of the input, \x9b. The same character, U+009B, in the UTF-8 row
  // above shows as \xc2\x9b.
  QTest::newRow("latin-1, C1 byte")
      << QByteArray("ISO-8859-1") << QByteArray("\x9b\xe9")
      << Escapes("\\x9b") + QString::fromUtf8("\u00e9");
  QTest::newRow("latin-1, soft hyphen")
      << QByteArray("ISO-8859-1") << QByteArray("1\xad")
      << "1" + Escapes("\\xad");
}

void LocaleTextTest::showsAsKeyseqCliShows() {
  QFETCH(QByteArray, codeset);
  QFETCH(QByteArray, bytes);
  QFETCH(QString, text);
  // The limit of 200 is beyond the length of these rows, so no ellipsis comes into the comparison.
  QCOMPARE(Shown(std::string_view(bytes.constData(), bytes.size()),
                 codeset.constData(), 200),
           text);
}

// Every character that Qt's Unicode tables file as a format character is
// one that keyseq does not show as it is, in the window and in keyseq-cli.
void LocaleTextTest::everyFormatCharacterIsConcealing() {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    // The check runs one way only: a concealing character of another category, such as the Hangul
    // filler, which Unicode files as a letter, is passed over here and has a row in the table
    // above.
    if (QChar::category(c) != QChar::Other_Format) continue;
    QVERIFY2(keyseq::IsConcealingCharacter(c),
             qPrintable(
                 QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0'))));
  }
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
  // mprotect needs an address on a page boundary, which 64 KiB gives for the usual page sizes. The
  // letters must be written before this. A read past the boundary then ends the process with a
  // signal instead of failing a comparison.
  QCOMPARE(::mprotect(bytes + kReadable, kSize - kReadable, PROT_NONE), 0);
  const QString expected = QString(200, 'a') + QChar(0x2026);
  for (const char* codeset : {"UTF-8", "ISO-8859-1"}) {
    // The view claims the full 16 MiB, so the bound on reading has to come from the limit of 200
    // characters and not from the size passed in.
    QCOMPARE(Shown(std::string_view(bytes, kSize), codeset, 200), expected);
  }
  ::munmap(map, kSize);
}

KEYSEQ_UI_TEST_MAIN(LocaleTextTest)

#include "locale_text_test.moc"

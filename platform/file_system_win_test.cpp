// The Windows file system on a real disk, with a second process holding
// files open where the share modes are the point.

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "platform/exceptions.h"
#include "platform/file_system.h"
#include "platform/text_win.h"
#include "tests/support/file_holder_win.h"
#include "tests/support/refusal_causes.h"
#include "tests/support/scratch_dir.h"

namespace keyseq {
namespace {

namespace causes = keyseq::testing::causes;

using testing::Exists;
using testing::ReadText;
using testing::ScratchDir;
using testing::Win32Holder;
using testing::WriteText;

constexpr const char* kHolder = KEYSEQ_FILE_HOLDER_PATH;
constexpr const char* kKeyName = "KEY.TXT";
// At 31 bytes this is longer than the 5 bytes of "new\r\n", so both an emptied file and one
// overwritten only at its start would differ from it.
constexpr const char* kOldText = "old content that must survive\r\n";

// A failed ASSERT_TRUE leaves only this helper, not the calling test, which runs on with the
// failure recorded. The macro also needs a function returning void.
void MakeReadOnly(const std::string& name) {
  ASSERT_TRUE(::SetFileAttributesW(WideFromUtf8(name).c_str(),
                                   FILE_ATTRIBUTE_READONLY));
}

// Afterwards both names lead to the same file data, so a write through one shows through the
// other. `target` must already exist, and the Win32 call takes the new name first.
void MakeHardLink(const std::string& link, const std::string& target) {
  ASSERT_TRUE(::CreateHardLinkW(WideFromUtf8(link).c_str(),
                                WideFromUtf8(target).c_str(), nullptr));
}

class Win32FileSystemTest : public ::testing::Test {
 protected:
  ScratchDir scratch_;
  FileSystem& file_system_ = RealFileSystem();
};

TEST_F(Win32FileSystemTest, ReadsTheWholeFile) {
  // The three kinds of line break show that the bytes come back untouched: a read in text mode
  // would turn CR LF into LF.
  WriteText(kKeyName, "1\r\n2\n3\r");
  std::string content;
  file_system_.ReadFile(kKeyName, 1000, content);
  EXPECT_EQ(content, "1\r\n2\n3\r");
}

TEST_F(Win32FileSystemTest, ReadsAtMostTheLimit) {
  // A limit of 1001 is what LineBuffer passes for a capacity of 1000: the one extra byte tells a
  // text that is too long from one that just fits.
  WriteText(kKeyName, std::string(5000, '7'));
  std::string content;
  file_system_.ReadFile(kKeyName, 1001, content);
  EXPECT_EQ(content.size(), 1001u);
}

TEST_F(Win32FileSystemTest, ReadsWhileAnotherProgramReads) {
  WriteText(kKeyName, "42\r\n");
  Win32Holder reader(kHolder, kKeyName, Win32Holder::Mode::kRead);
  // Without this check the read below could succeed merely because nobody else had the file open.
  ASSERT_TRUE(reader.holding());
  std::string content;
  file_system_.ReadFile(kKeyName, 1000, content);
  EXPECT_EQ(content, "42\r\n");
}

// Each way the key file cannot be opened, with the message and, where it is
// keyseq's own, the cause.
struct OpenFailureCase {
  // Also the suffix of the test's name and the key by which the test body decides to start a
  // holder, so a renamed case must be renamed there too.
  const char* name;
  // Runs inside the test body, once the fixture exists, not when the table of cases is built.
  std::function<void()> arrange;
  const char* cause;  // empty: the system's words, whatever they are
};

std::ostream& operator<<(std::ostream& out, const OpenFailureCase& c) {
  return out << c.name;
}

class KeyFileOpenFailure
    : public Win32FileSystemTest,
      public ::testing::WithParamInterface<OpenFailureCase> {};

TEST_P(KeyFileOpenFailure, IsAnOpenError) {
  GetParam().arrange();
  // The holder, if any, is made here so that it lives through the read.
  std::unique_ptr<Win32Holder> writer;
  // The conversion to std::string makes this compare characters; == on two `const char*` would
  // compare addresses.
  if (std::string(GetParam().name) == "HeldOpenForWriting") {
    writer = std::make_unique<Win32Holder>(kHolder, kKeyName,
                                           Win32Holder::Mode::kWrite);
    ASSERT_TRUE(writer->holding());
  }
  // Starts non-empty so that the last check proves ReadFile empties its output even when it
  // throws.
  std::string content = "stale";
  try {
    file_system_.ReadFile(kKeyName, 1000, content);
    FAIL() << "the key file was read";
  } catch (const OpenError& error) {
    EXPECT_STREQ(error.what(), "Cannot open file KEY.TXT");
    // Only a cause of keyseq's own is compared word for word. The system's wording varies, so for
    // "Missing" it need only be non-empty.
    if (*GetParam().cause != '\0') {
      EXPECT_EQ(error.cause(), GetParam().cause);
    }
    EXPECT_FALSE(error.cause().empty());
  }
  EXPECT_TRUE(content.empty());
}

// "HeldOpenForWriting" only creates the file here, since a holder made in `arrange` would be gone
// before the read. The last lambda supplies the test name suffixes, which must be unique and free
// of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyFileOpenFailure,
    ::testing::Values(
        OpenFailureCase{"Missing", [] {}, ""},
        OpenFailureCase{"Folder",
                        [] { ::CreateDirectoryW(L"KEY.TXT", nullptr); },
                        causes::kFolder},
        OpenFailureCase{"HeldOpenForWriting",
                        [] { WriteText(kKeyName, "1\r\n"); }, kHeldOpenCause}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Win32FileSystemTest, CreatesANewFile) {
  file_system_.WriteFile("0.TXT", "1\r\n2\r\n");
  EXPECT_EQ(ReadText("0.TXT"), "1\r\n2\r\n");
}

TEST_F(Win32FileSystemTest, ReplacesALongerAndAShorterFileWhole) {
  // The two files cover both directions: 4096 bytes shrinking to 4, where a missed truncation
  // would leave 4092 of the old ones, and 1 byte growing to 4.
  WriteText("1.TXT", std::string(4096, 'x'));
  WriteText("2.TXT", "y");
  file_system_.WriteFile("1.TXT", "12\r\n");
  file_system_.WriteFile("2.TXT", "12\r\n");
  EXPECT_EQ(ReadText("1.TXT"), "12\r\n");
  EXPECT_EQ(ReadText("2.TXT"), "12\r\n");
}

TEST_F(Win32FileSystemTest, WorksInAFolderWithANonAsciiName) {
  // "Schlüssel-キー", spelt in UTF-8 bytes.
  const std::string folder = "Schl\xC3\xBCssel-\xE3\x82\xAD\xE3\x83\xBC";
  ASSERT_TRUE(::CreateDirectoryW(WideFromUtf8(folder).c_str(), nullptr));
  // The current directory belongs to the whole process, so the plain names below now resolve
  // inside the new folder.
  ASSERT_TRUE(::SetCurrentDirectoryW(WideFromUtf8(folder).c_str()));
  WriteText(kKeyName, "5\r\n");
  std::string content;
  file_system_.ReadFile(kKeyName, 1000, content);
  file_system_.WriteFile("0.TXT", content);
  EXPECT_EQ(ReadText("0.TXT"), "5\r\n");
  // Steps back out before the fixture is torn down, because Windows does not remove a folder that
  // is some process's current directory.
  ASSERT_TRUE(::SetCurrentDirectoryW(L".."));
  // Looking from outside, by the UTF-8 path, shows that the file landed in the folder of that
  // name.
  EXPECT_TRUE(Exists(folder + "\\0.TXT"));
}

// Each existing N.TXT that must not be written: the message, keyseq's cause
// where it has one of its own, and the old content kept, also behind
// another name.
struct CreateRefusalCase {
  const char* name;
  std::function<void()> arrange;
  const char* cause;
};

std::ostream& operator<<(std::ostream& out, const CreateRefusalCase& c) {
  return out << c.name;
}

class OutputRefusal : public Win32FileSystemTest,
                      public ::testing::WithParamInterface<CreateRefusalCase> {
};

TEST_P(OutputRefusal, LeavesTheFileAsItWas) {
  // Written before `arrange`, which may make the name read-only, a folder or one of two links.
  WriteText("5.TXT", kOldText);
  GetParam().arrange();
  std::unique_ptr<Win32Holder> holder;
  // A mere reader is enough to refuse an output file, whereas the key file is refused only for a
  // writer and may be shared with readers.
  if (std::string(GetParam().name) == "HeldOpenByAReader") {
    holder = std::make_unique<Win32Holder>(kHolder, "5.TXT",
                                           Win32Holder::Mode::kRead);
    ASSERT_TRUE(holder->holding());
  }
  try {
    file_system_.WriteFile("5.TXT", "new\r\n");
    FAIL() << "5.TXT was written";
  } catch (const CreateError& error) {
    EXPECT_STREQ(error.what(), "Cannot create file 5.TXT");
    EXPECT_EQ(error.cause(), GetParam().cause);
  }
  // The holder goes before the attributes are reset and the content is read back. For the cases
  // without one this does nothing.
  holder.reset();
  ::SetFileAttributesW(L"5.TXT", FILE_ATTRIBUTE_NORMAL);
  // In the "Folder" case the name is a directory, which has no text to compare.
  if (Exists("5.TXT") &&
      !(::GetFileAttributesW(L"5.TXT") & FILE_ATTRIBUTE_DIRECTORY)) {
    EXPECT_EQ(ReadText("5.TXT"), kOldText);
  }
  // Present only in the "OtherNames" case, where a write through 5.TXT would have changed this
  // name's content as well.
  if (Exists("elsewhere.TXT")) {
    EXPECT_EQ(ReadText("elsewhere.TXT"), kOldText);
  }
}

// "Folder" deletes the 5.TXT that the test has just written, since a directory cannot take a name
// in use. "HeldOpenByAReader" arranges nothing because its holder must outlive the lambda.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutputRefusal,
    ::testing::Values(
        CreateRefusalCase{"ReadOnly", [] { MakeReadOnly("5.TXT"); },
                          causes::kReadOnly},
        CreateRefusalCase{"Folder",
                          [] {
                            ::DeleteFileW(L"5.TXT");
                            ::CreateDirectoryW(L"5.TXT", nullptr);
                          },
                          causes::kFolder},
        CreateRefusalCase{"HeldOpenByAReader", [] {}, kHeldOpenCause},
        CreateRefusalCase{"OtherNames",
                          [] { MakeHardLink("elsewhere.TXT", "5.TXT"); },
                          causes::kOtherNames}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Win32FileSystemTest, NeverWritesTheKeyFileUnderAnotherName) {
  // KEY.TXT and 5.TXT are one file of two names; it is refused however the
  // refusal is worded, and the key keeps its content.
  WriteText(kKeyName, kOldText);
  MakeHardLink("5.TXT", kKeyName);
  std::string content;
  // Reading first makes this the key file as well as a file of two names, so either ground may be
  // the one reported.
  file_system_.ReadFile(kKeyName, 1000, content);
  EXPECT_THROW(file_system_.WriteFile("5.TXT", "new\r\n"), CreateError);
  EXPECT_EQ(ReadText(kKeyName), kOldText);
}

TEST_F(Win32FileSystemTest, AFileWrittenIsHeldFromOthersOnlyWhileWritten) {
  file_system_.WriteFile("7.TXT", "1\r\n");
  // The holder can open the file only if WriteFile left no handle behind that denies reading.
  Win32Holder reader(kHolder, "7.TXT", Win32Holder::Mode::kRead);
  EXPECT_TRUE(reader.holding());
}

}  // namespace
}  // namespace keyseq

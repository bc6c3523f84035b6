#ifndef KEYSEQ_TESTS_SUPPORT_REFUSAL_CAUSES_H_
#define KEYSEQ_TESTS_SUPPORT_REFUSAL_CAUSES_H_

// Test support: the one table of the refusal causes the tests expect.

namespace keyseq::testing::causes {

/// The words of each refusal that is keyseq's own, the cause after "Cannot
/// open file NAME: " or "Cannot create file NAME: ", as the tests expect
/// them at every level (the file systems', the fault matrix), written here
/// once and apart from the product's own (platform/file_system_policy.h),
/// so that a change of the words shows as a failure. A level that sees more
/// (keyseq-cli's whole line, the window's box) checks that on top.

// Both systems.
inline constexpr const char* kOtherNames =
    "the file has other names (hard links)";
inline constexpr const char* kKeyFile = "the file is the key file";
inline constexpr const char* kReadOnly = "the file is read-only";

// POSIX.
inline constexpr const char* kSymbolicLink = "the name is a symbolic link";
inline constexpr const char* kFifo = "the file is a FIFO (named pipe)";
inline constexpr const char* kSocket = "the file is a socket";
inline constexpr const char* kDevice = "the file is a device";
inline constexpr const char* kMountPoint = "the file is a mount point";
inline constexpr const char* kSharedFolder =
    "the file belongs to another user in a shared folder";

// Windows.
inline constexpr const char* kFolder = "the name is a folder";

}  // namespace keyseq::testing::causes

#endif  // KEYSEQ_TESTS_SUPPORT_REFUSAL_CAUSES_H_

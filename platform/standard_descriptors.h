#ifndef KEYSEQ_PLATFORM_STANDARD_DESCRIPTORS_H_
#define KEYSEQ_PLATFORM_STANDARD_DESCRIPTORS_H_

// The standard descriptors kept open, so that no file takes their numbers.

namespace keyseq {

/// Opens /dev/null onto each of descriptors 0, 1 and 2 that is closed, so
/// that no file the program opens later (a sequence file, the display
/// connection) takes one of their numbers and receives what is meant for
/// standard output or error. Call it first thing in main(). Sets bit fd of
/// `closed`, when given, for each descriptor that was closed. Returns false
/// when a closed one could not be filled; the caller should then exit.
bool OpenClosedStandardDescriptors(unsigned* closed = nullptr);

}  // namespace keyseq

#endif  // KEYSEQ_PLATFORM_STANDARD_DESCRIPTORS_H_

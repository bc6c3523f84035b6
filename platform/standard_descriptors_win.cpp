#include "platform/standard_descriptors.h"

namespace keyseq {

// Windows hands out handles, not the lowest free number, and keyseq reaches
// its files through handles of their own, so no file can take the place of
// a closed standard stream; a write to a closed one fails and is reported.
bool OpenClosedStandardDescriptors(unsigned* closed) {
  if (closed != nullptr) *closed = 0;
  return true;
}

}  // namespace keyseq

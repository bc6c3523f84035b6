/*
 * Builds the --version answer as one string, starting from the caller's program name.
 */
#include "platform/version_text.h"

#ifndef KEYSEQ_VERSION
#define KEYSEQ_VERSION "unknown"
#endif

namespace keyseq {

std::string VersionText(std::string_view program) {
  std::string text(program);
  if (program != "keyseq") text += " (keyseq)";
  // Adjacent literals join at compile time, so KEYSEQ_VERSION must be defined as a quoted string.
  text += " " KEYSEQ_VERSION "\n";
  // The holder and year of LICENSE.
  text +=
      "Copyright (C) 2026 the keyseq authors\n"
      "License MIT: <https://spdx.org/licenses/MIT.html>.\n"
      "This is free software: you are free to change and redistribute it.\n"
      "There is NO WARRANTY, to the extent permitted by law.\n";
  return text;
}

}  // namespace keyseq

#include "driver/run_messages.h"

#include <errno.h>  // program_invocation_short_name

#include <cstdio>

std::string escapeForReport(const std::string& text, bool quotes) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const unsigned char byte = static_cast<unsigned char>(c);
    // U+0080 to U+009F in UTF-8: C1 controls, which some terminals obey too.
    const bool c1Lead = byte == 0xC2 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80;
    const bool c1Tail = i > 0 && static_cast<unsigned char>(text[i - 1]) == 0xC2 && (byte & 0xE0) == 0x80;
    if (byte < 0x20 || byte == 0x7F || c1Lead || c1Tail || (quotes && (c == '"' || c == '\\'))) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out;
}

void reportListNotOpened(const char* listPath, const std::string& why) {
  if (!listPath) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, why.c_str());
    return;
  }
  std::fprintf(stderr, "%s: cannot open the job list \"%s\": %s\n", program_invocation_short_name,
               escapeForReport(listPath).c_str(), why.c_str());
}

void reportImageNotWritten(long lineNumber, const std::string& imagePath, const std::string& why) {
  std::fprintf(stderr, "%s: line %ld: image \"%s\" not written: %s\n", program_invocation_short_name, lineNumber,
               escapeForReport(imagePath).c_str(), why.c_str());
}

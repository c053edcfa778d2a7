/*
 * Sorts failed HTTP responses into causes a program can report, and makes server text fit for the
 * console. consoleLines cuts a text at its line feeds and hands the pieces to consoleText, which
 * copies printable ASCII and accepted UTF-8 sequences and escapes the remaining bytes. No state is
 * kept between calls.
 */
#include "suite/DownloadFailure.h"

#include <algorithm>

namespace suite {

DownloadFailure failureOf(const platform::HttpResponse& response) {
  using Error = platform::HttpResponse::Error;
  switch (response.error) {
    case Error::Status:
      return DownloadFailure::ServerError;
    case Error::ForeignRedirect:
      return DownloadFailure::ForeignRedirect;
    case Error::ProxyAuth:
      return DownloadFailure::ProxyAuth;
    // The result has no value for success, so call this only for a request that failed.
    default:
      return DownloadFailure::Network;
  }
}

namespace {

void escapeByte(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out.push_back(kHex[byte >> 4]);
  out.push_back(kHex[byte & 15]);
}

// The length of the well-formed UTF-8 sequence at text[i] (2 to 4), 0 when there is none.
std::size_t utf8Length(std::string_view text, std::size_t i) {
  const auto byte = static_cast<unsigned char>(text[i]);
  const std::size_t length = byte >= 0xF0 && byte <= 0xF4 ? 4
                             : byte >= 0xE0               ? 3
                             : byte >= 0xC2 && byte <= 0xDF ? 2
                                                            : 0;
  // Bytes above 0xF4 got length 3 above and are refused here, as is a sequence running past the
  // end.
  if (length == 0 || byte > 0xF4 || i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k)
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
  return length;
}

}  // namespace

std::string consoleText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\n') {
      out += "\\n";
      ++i;
    } else if (byte < 0x20 || byte == 0x7f) {
      escapeByte(out, byte);
      ++i;
    } else if (byte < 0x80) {
      out.push_back(static_cast<char>(byte));
      ++i;
    } else if (const std::size_t length = utf8Length(text, i);
               length != 0 &&
               // U+0080 to U+009F, the C1 controls, are control characters as well.
               !(length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0)) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      // One byte is escaped and the scan resumes at the next: U+0085, bytes C2 85, comes out as
      // \xc2\x85.
      escapeByte(out, byte);
      ++i;
    }
  }
  return out;
}

std::string consoleLines(std::string_view text) {
  std::string out;
  // With <= a final line feed survives: "a\n" gets a second round at start 2, which adds it.
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    if (start != 0) out.push_back('\n');
    out += consoleText(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

}  // namespace suite

#include "cli/capture.hpp"

#include <charconv>

#include "cli/frame_text.hpp"

namespace cli {

namespace {

// Chunks are handed on at this size at most, so memory stays flat.
constexpr std::size_t kMaxChunk = std::size_t{64} * 1024;
// A socat log's lines are short; a longer one is no log.
constexpr std::size_t kMaxLogLine = std::size_t{64} * 1024;

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr const char* kOddDigits =
    "nombre impair de chiffres hexad\xc3\xa9"
    "cimaux";

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto yearOfEra = static_cast<unsigned>(year - era * 400);
  const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

// Reads an unsigned number of exactly `digits` digits at `at`.
std::optional<unsigned> digitsAt(std::string_view text, std::size_t at, std::size_t digits) {
  if (at + digits > text.size()) return std::nullopt;
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data() + at, text.data() + at + digits, value);
  if (error != std::errc() || end != text.data() + at + digits) return std::nullopt;
  return value;
}

}  // namespace

CaptureText::CaptureText(Sink sink) : sink_(std::move(sink)) { chunk_.reserve(kMaxChunk); }

bool CaptureText::fail(const std::string& what) {
  if (error_.empty()) error_ = "ligne " + std::to_string(lineNumber_) + " : " + what;
  return false;
}

bool CaptureText::hexCharacter(char c) {
  const int value = hexValue(c);
  if (value < 0) {
    if (isSpace(c)) {
      return true;
    }
    return fail("\xc2\xab " + safeForMessage(std::string_view(&c, 1)) +
                " \xc2\xbb n'est pas un chiffre hexad\xc3\xa9"
                "cimal");
  }
  if (nibble_ < 0) {
    nibble_ = value;
    nibbleLine_ = lineNumber_;
    return true;
  }
  chunk_.push_back(static_cast<std::uint8_t>(nibble_ << 4 | value));
  nibble_ = -1;
  if (chunk_.size() == kMaxChunk) flushChunk();
  return true;
}

void CaptureText::flushChunk() {
  if (chunk_.empty()) return;
  sink_({chunk_, micros_, timeText_, direction_});
  chunk_.clear();
}

// One line of a socat log: a header, a line of hexadecimal bytes, or the
// "--" socat puts between chunks.
bool CaptureText::logLine() {
  const std::string_view text = line_;
  if (text.empty() || text == "--") return true;
  if (text[0] == '>' || text[0] == '<') {
    // "> 2027/01/03 02:00:00.123456  length=8 from=0 to=7"
    const auto year = digitsAt(text, 2, 4);
    const auto month = digitsAt(text, 7, 2);
    const auto day = digitsAt(text, 10, 2);
    const auto hour = digitsAt(text, 13, 2);
    const auto minute = digitsAt(text, 16, 2);
    const auto second = digitsAt(text, 19, 2);
    // The date and the time of day as a clock shows them (second 60: a leap second).
    if (!year || !month || !day || !hour || !minute || !second || text[1] != ' ' || text[6] != '/' || text[9] != '/' ||
        text[12] != ' ' || text[15] != ':' || text[18] != ':' || *month < 1 || *month > 12 || *day < 1 || *day > 31 ||
        *hour > 23 || *minute > 59 || *second > 60) {
      return fail("en-t\xc3\xaate de journal de socat illisible");
    }
    std::size_t end = 21;
    std::uint64_t fraction = 0;
    if (end < text.size() && text[end] == '.') {
      const std::size_t first = ++end;
      while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
      std::string_view digits = text.substr(first, end - first);
      // socat 1.7 writes its microseconds in nine digits ("000329744" for
      // 0.329744 s): nine digits that start with 000 are read that way.
      if (digits.size() == 9 && digits.starts_with("000")) digits.remove_prefix(3);
      std::uint64_t scale = 1000000;
      for (const char digit : digits) {
        scale /= 10;
        fraction += static_cast<std::uint64_t>(digit - '0') * scale;
      }
    }
    if (nibble_ >= 0) return fail(kOddDigits);
    flushChunk();
    const std::int64_t days = daysFromCivil(*year, *month, *day);
    if (days < 0) return fail("date avant 1970");
    micros_ = (static_cast<std::uint64_t>(days) * 86400 + std::uint64_t{*hour} * 3600 + std::uint64_t{*minute} * 60 +
               *second) *
                  1000000U +
              fraction;
    timeText_.assign(text.substr(13, end - 13));
    direction_ = text[0];
    return true;
  }
  for (const char c : text) {
    if (!hexCharacter(c)) return false;
  }
  if (nibble_ >= 0) return fail(kOddDigits);
  return true;
}

bool CaptureText::feed(std::string_view text) {
  if (!error_.empty()) return false;
  for (const char c : text) {
    // A line ends at LF, CR LF or CR alone (the CR LF may come in two pieces).
    const bool lfAfterCr = c == '\n' && afterCr_;
    afterCr_ = c == '\r';
    const bool lineEnd = (c == '\n' || c == '\r') && !lfAfterCr;
    if (format_ == Format::Unknown) {
      if (isSpace(c)) {
        if (lineEnd) ++lineNumber_;
        continue;
      }
      format_ = c == '>' || c == '<' ? Format::SocatLog : Format::Hex;
    }
    if (format_ == Format::Hex) {
      if (lineEnd) ++lineNumber_;
      if (!hexCharacter(c)) return false;
      continue;
    }
    if (lfAfterCr) continue;
    if (!lineEnd) {
      if (line_.size() >= kMaxLogLine) return fail("ligne trop longue pour un journal de socat");
      line_ += c;
      continue;
    }
    const bool read = logLine();
    line_.clear();
    ++lineNumber_;
    if (!read) return false;
  }
  if (format_ == Format::Hex) flushChunk();
  return true;
}

bool CaptureText::finish() {
  if (!error_.empty()) return false;
  if (format_ == Format::SocatLog && !line_.empty()) {
    if (!logLine()) return false;
    line_.clear();
  }
  if (nibble_ >= 0) {
    // Named at the line of the digit left alone, not at the end of the input.
    lineNumber_ = nibbleLine_;
    return fail(kOddDigits);
  }
  flushChunk();
  return true;
}

}  // namespace cli

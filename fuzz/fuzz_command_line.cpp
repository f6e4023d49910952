// The command line's input: any bytes as an argument or as standard input.
// Bytes parse as a plain token-by-token reading says (the first bad run
// named, else every pair), print back to what they parsed from, and get
// the bit-by-bit CRC; numbers read as a digit-by-digit reading says; lines
// come out of the line reader whole, in order and never longer than the
// limit, whatever the input; quoted text is printable ASCII only.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "modbus/crc16.hpp"
#include "cli/frame_text.hpp"
#include "streams/streams.hpp"
#include "fuzz_check.hpp"

namespace {

bool separator(char c) { return c == ' ' || c == '\t' || c == ':' || c == ','; }

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void checkBytes(std::string_view text) {
  std::vector<std::uint8_t> expected;
  std::string_view expectedBad;
  std::size_t i = 0;
  while (i < text.size() && expectedBad.empty()) {
    if (separator(text[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && !separator(text[end])) ++end;
    const std::string_view token = text.substr(i, end - i);
    bool good = token.size() % 2 == 0;
    for (const char c : token) good = good && digitValue(c) >= 0;
    if (!good) expectedBad = token;
    for (std::size_t k = 0; good && k < token.size(); k += 2) {
      expected.push_back(static_cast<std::uint8_t>(digitValue(token[k]) * 16 + digitValue(token[k + 1])));
    }
    i = end;
  }
  std::vector<std::uint8_t> out(text.size() / 2 + 1);
  const cli::ParsedBytes parsed = cli::parseBytes(text, out.data());
  FUZZ_REQUIRE(parsed.badToken.size() == expectedBad.size());
  FUZZ_REQUIRE(parsed.badToken.data() == expectedBad.data() || expectedBad.empty());
  if (!parsed.ok()) return;
  FUZZ_REQUIRE(parsed.count == expected.size());
  out.resize(parsed.count);
  FUZZ_REQUIRE(out == expected);

  const std::string printed = cli::bytesText(out);
  FUZZ_REQUIRE(printed.size() == (out.empty() ? 0 : 3 * out.size() - 1));
  std::vector<std::uint8_t> back(printed.size() / 2 + 1);
  const cli::ParsedBytes again = cli::parseBytes(printed, back.data());
  FUZZ_REQUIRE(again.ok() && again.count == out.size());
  back.resize(again.count);
  FUZZ_REQUIRE(back == out);

  std::uint16_t crc = 0xFFFF;
  for (const std::uint8_t byte : out) {
    crc = static_cast<std::uint16_t>(crc ^ byte);
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<std::uint16_t>((crc & 1U) != 0 ? (crc >> 1U) ^ 0xA001U : crc >> 1U);
    }
  }
  FUZZ_REQUIRE(modbus::crc16Modbus(out) == crc);
}

void checkNumber(std::string_view text, std::uint32_t max) {
  using Status = cli::ParsedNumber::Status;
  std::string_view digits = text;
  const bool negative = !digits.empty() && digits.front() == '-';
  if (negative) digits.remove_prefix(1);
  int base = 10;
  if (digits.size() >= 2 && (digits.substr(0, 2) == "0x" || digits.substr(0, 2) == "0X" ||
                             digits.substr(0, 2) == "&h" || digits.substr(0, 2) == "&H")) {
    base = 16;
    digits.remove_prefix(2);
  }
  bool number = !digits.empty();
  std::uint64_t value = 0;
  for (const char c : digits) {
    const int d = digitValue(c);
    number = number && d >= 0 && d < base;
    if (number && value <= max) value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
  }
  const cli::ParsedNumber parsed = cli::parseNumber(text, max);
  if (!number) {
    FUZZ_REQUIRE(parsed.status == Status::NotANumber);
  } else if (value > max || (negative && value != 0)) {
    FUZZ_REQUIRE(parsed.status == Status::OutOfRange);
  } else {
    FUZZ_REQUIRE(parsed.status == Status::Ok && parsed.value == value);
  }
}

void checkLines(std::string_view input, std::size_t maxLength) {
  const int fd = memfd_create("fuzz_command_line", MFD_CLOEXEC);
  FUZZ_REQUIRE(fd >= 0);
  FUZZ_REQUIRE(write(fd, input.data(), input.size()) == static_cast<ssize_t>(input.size()));
  FUZZ_REQUIRE(lseek(fd, 0, SEEK_SET) == 0);
  streams::LineReader reader(fd, maxLength, nullptr);
  std::size_t start = 0;
  while (start < input.size()) {
    std::size_t end = input.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) end = input.size();
    std::string_view line = input.substr(start, end - start);
    // The line end, LF or CR LF (a CR alone at the very end too), is no
    // part of the line.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const streams::LineReader::Next next = reader.next();
    if (line.size() > maxLength) {
      FUZZ_REQUIRE(next.kind == streams::LineReader::Kind::TooLong);
    } else {
      FUZZ_REQUIRE(next.kind == streams::LineReader::Kind::Line);
      FUZZ_REQUIRE(next.text == line);
    }
    start = end + 1;
  }
  FUZZ_REQUIRE(reader.next().kind == streams::LineReader::Kind::End);
  FUZZ_REQUIRE(reader.next().kind == streams::LineReader::Kind::End);
  close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  checkBytes(text);
  checkNumber(text, data[0] % 2 == 0 ? 255 : 65535);
  // Small limits reach the long-line paths with small inputs.
  checkLines(text, 1 + data[0] % 64);
  for (const char c : cli::safeForMessage(text)) FUZZ_REQUIRE(c >= 0x20 && c < 0x7F);
  return 0;
}

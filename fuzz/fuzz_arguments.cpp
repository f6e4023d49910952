// The whole command line, from the argument list to the answer: any list of
// arguments of any length, with any standard input. The input is split at
// NUL bytes into arguments; the part after the first "\0\0" is standard
// input. Whatever the arguments, the tool ends with one of its statuses,
// status 2 always comes with its reason, and an answer of --crc on arguments is one
// line of upper-case pairs ending in the CRC of the others, however many
// bytes there are; no answer or message carries a control character.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.hpp"
#include "fuzz_check.hpp"

namespace {

// A descriptor of its own in memory holding `text`, read from the start.
int memoryFile(std::string_view text) {
  const int fd = memfd_create("fuzz_arguments", MFD_CLOEXEC);
  FUZZ_REQUIRE(fd >= 0);
  FUZZ_REQUIRE(write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()));
  FUZZ_REQUIRE(lseek(fd, 0, SEEK_SET) == 0);
  return fd;
}

std::string contents(int fd) {
  std::string text;
  FUZZ_REQUIRE(lseek(fd, 0, SEEK_SET) == 0);
  char buffer[65536];
  ssize_t n = 0;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void checkCrcAnswer(std::string_view answer) {
  FUZZ_REQUIRE(answer.size() % 3 == 0 && answer.size() >= 9);
  std::vector<std::uint8_t> bytes;
  for (std::size_t at = 0; at < answer.size(); at += 3) {
    const int high = hexDigit(answer[at]);
    const int low = hexDigit(answer[at + 1]);
    FUZZ_REQUIRE(high >= 0 && low >= 0);
    FUZZ_REQUIRE(answer[at + 2] == (at + 3 == answer.size() ? '\n' : ' '));
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  std::uint16_t crc = 0xFFFF;
  for (std::size_t i = 0; i + 2 < bytes.size(); ++i) {
    crc = static_cast<std::uint16_t>(crc ^ bytes[i]);
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<std::uint16_t>((crc & 1U) != 0 ? (crc >> 1U) ^ 0xA001U : crc >> 1U);
    }
  }
  FUZZ_REQUIRE(bytes[bytes.size() - 2] == (crc & 0xFFU) && bytes.back() == crc >> 8U);
}

// The first word of the list picks the form, so that short inputs reach
// every form; the rest are the form's arguments.
constexpr std::string_view kForms[] = {"--crc",     "--check",  "--frame",  "--decode",   "--help",
                                       "--version", "--to=rtu", "--to=tcp", "--to=ascii", "--timing",
                                       "--tcp",     "--ascii",  ""};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view all(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t inputAt = all.find(std::string_view("\0\0", 2));
  const std::string_view listed = all.substr(0, inputAt);
  const std::string_view input = inputAt == std::string_view::npos ? std::string_view() : all.substr(inputAt + 2);

  std::vector<std::string_view> arguments;
  const std::string_view form = kForms[data[0] % std::size(kForms)];
  if (!form.empty()) arguments.push_back(form);
  std::size_t start = 0;
  while (start <= listed.size() && !listed.empty()) {
    std::size_t end = listed.find('\0', start);
    if (end == std::string_view::npos) end = listed.size();
    arguments.push_back(listed.substr(start, end - start));
    start = end + 1;
  }
  if (arguments.empty()) return 0;
  // --send and --split (and their abbreviations) reach devices, the
  // network and files: fuzz_split and fuzz_answer cover what they read.
  if (std::any_of(arguments.begin(), arguments.end(),
                  [](std::string_view a) { return a.starts_with("--se") || a.starts_with("--sp"); }))
    return 0;

  const int in = memoryFile(input);
  const int out = memoryFile({});
  const int err = memoryFile({});
  const int status = cli::runCommandLine(arguments, {in, out, err});
  FUZZ_REQUIRE(status >= 0 && status <= 2);
  const std::string answer = contents(out);
  const std::string messages = contents(err);
  // --raw (or an abbreviation of it) writes the frame's bytes, not a line.
  const bool raw = std::any_of(arguments.begin(), arguments.end(), [](std::string_view a) {
    return a.size() >= 3 && std::string_view("--raw").starts_with(a);
  });
  FUZZ_REQUIRE(raw || answer.empty() || answer.back() == '\n');
  // --to and --frame in ASCII end with the frame's own CR LF.
  FUZZ_REQUIRE(messages.empty() || messages.back() == '\n');
  // No answer and no message carries a control character to the terminal:
  // the line end and the tab only, and in an answer the CR of an ASCII
  // frame's own CR LF.
  const auto controlIn = [](std::string_view text, bool crAllowed) {
    return std::any_of(text.begin(), text.end(), [crAllowed](char c) {
      const auto byte = static_cast<unsigned char>(c);
      return (byte < 0x20 && c != '\n' && c != '\t' && !(crAllowed && c == '\r')) || byte == 0x7F;
    });
  };
  FUZZ_REQUIRE(raw || !controlIn(answer, true));
  FUZZ_REQUIRE(!controlIn(messages, false));
  // Status 2 is a mistake, reported on standard error, or bytes that
  // --decode answers cannot be a frame.
  if (status == 2)
    FUZZ_REQUIRE(!messages.empty() || (form == "--decode" && answer.find("Pas une trame") != std::string::npos));
  // Bytes only, no option among them: the answer is the frame and its CRC.
  const bool onlyBytes =
      std::none_of(arguments.begin() + 1, arguments.end(), [](std::string_view a) { return a.starts_with("-"); });
  if (form == "--crc" && arguments.size() > 1 && onlyBytes && !arguments[1].starts_with(":") && status == 0) {
    checkCrcAnswer(answer);
  }
  close(in);
  close(out);
  close(err);
  return 0;
}

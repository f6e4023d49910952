#include "streams/streams.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace streams {
namespace {

// A pipe fed by a thread, so that input of any size can be read.
class FedPipe {
public:
  explicit FedPipe(std::string input) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    read_ = fds[0];
    const int write = fds[1];
    feeder_ = std::thread([write, input = std::move(input)] {
      std::size_t done = 0;
      while (done < input.size()) {
        const ssize_t n = ::write(write, input.data() + done, input.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      close(write);
    });
  }
  ~FedPipe() {
    close(read_);
    feeder_.join();
  }
  FedPipe(const FedPipe&) = delete;
  FedPipe& operator=(const FedPipe&) = delete;
  int fd() const { return read_; }

private:
  int read_ = -1;
  std::thread feeder_;
};

// Every result of the reader until the end, lines as text and the other
// kinds as markers.
std::vector<std::string> readAll(const std::string& input, std::size_t maxLength, int* waits = nullptr) {
  FedPipe pipe(input);
  LineReader reader(pipe.fd(), maxLength, [waits] {
    if (waits != nullptr) ++*waits;
  });
  std::vector<std::string> results;
  for (;;) {
    const LineReader::Next next = reader.next();
    if (next.kind == LineReader::Kind::End) break;
    if (next.kind == LineReader::Kind::TooLong) {
      results.emplace_back("<too long>");
    } else if (next.kind == LineReader::Kind::ReadError) {
      results.emplace_back("<error>");
    } else {
      results.emplace_back(next.text);
    }
  }
  return results;
}

TEST(LineReader, LinesInOrderWithBlankOnesAndALastLineWithoutItsEnd) {
  EXPECT_EQ(readAll("a\n\nbc\r\nlast\r", 16), (std::vector<std::string>{"a", "", "bc", "last"}));
  // Only the one CR before the line end belongs to it.
  EXPECT_EQ(readAll("a\r\r\n\rb\n", 16), (std::vector<std::string>{"a\r", "\rb"}));
  EXPECT_EQ(readAll("", 16), std::vector<std::string>{});
  EXPECT_EQ(readAll("\n", 16), std::vector<std::string>{""});
}

TEST(LineReader, ALineLongerThanTheLimitIsOneMarkerAndTheNextLineStillComes) {
  const std::string atLimit(16, 'x');
  // The line end, LF or CR LF, is not part of the line.
  for (const std::string end : {"\n", "\r\n"}) {
    std::string input = atLimit;
    input.append(end).append(atLimit).append("y").append(end).append("after").append(end);
    EXPECT_EQ(readAll(input, 16), (std::vector<std::string>{atLimit, "<too long>", "after"}));
    EXPECT_EQ(readAll(atLimit + end, 16), std::vector<std::string>{atLimit});
  }
  EXPECT_EQ(readAll(atLimit + "\r", 16), std::vector<std::string>{atLimit}) << "a last line, cut off after its CR";
  // Far longer than the reader's buffer: skipped, not held.
  const std::string huge(std::size_t{3} * 1024 * 1024, '0');
  EXPECT_EQ(readAll("first\n" + huge + "\nafter", 4096), (std::vector<std::string>{"first", "<too long>", "after"}));
  EXPECT_EQ(readAll("first\n" + huge, 4096), (std::vector<std::string>{"first", "<too long>"}));
}

TEST(LineReader, ManyLinesAcrossReadsComeWhole) {
  std::string input;
  std::vector<std::string> expected;
  for (int i = 0; i < 50000; ++i) {
    expected.push_back(std::to_string(i * 7919));
    input += expected.back() + "\n";
  }
  int waits = 0;
  EXPECT_EQ(readAll(input, 64, &waits), expected);
  EXPECT_GT(waits, 0) << "the hook runs before reads";
}

TEST(LineReader, ReportsAReadError) {
  const int fd = open("/", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  LineReader reader(fd, 16, nullptr);
  const LineReader::Next next = reader.next();
  EXPECT_EQ(next.kind, LineReader::Kind::ReadError);
  EXPECT_EQ(next.error, EISDIR);
  EXPECT_EQ(reader.next().kind, LineReader::Kind::End);
  close(fd);
}

TEST(OutputBuffer, WritesEverythingInOrderAcrossFlushes) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string expected;
  std::string got;
  std::thread reader([&got, fd = fds[0]] {
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<std::size_t>(n));
    close(fd);
  });
  {
    OutputBuffer out(fds[1]);
    for (int i = 0; i < 20000; ++i) {
      const std::string line = std::to_string(i) + "\n";
      expected += line;
      if (i % 2 == 0) {
        out.append(line);
      } else {
        char* at = out.reserve(line.size());
        line.copy(at, line.size());
        out.commit(at + line.size());
      }
    }
    out.append(std::string(3 * OutputBuffer::kCapacity, 'z'));
    expected += std::string(3 * OutputBuffer::kCapacity, 'z');
    EXPECT_TRUE(out.flush());
    close(fds[1]);
  }
  reader.join();
  EXPECT_EQ(got, expected);
}

// Text for people never carries a control character to the terminal, in
// any locale: each becomes '?', the line end and the tab stay.
TEST(OutputBuffer, TextForPeopleHasItsControlCharactersReplaced) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  {
    OutputBuffer out(fds[1]);
    out.appendText("a\x1b[2Jb\x07\n\tz\x7f\x1b]0;x\n");
    EXPECT_TRUE(out.flush());
  }
  close(fds[1]);
  char buffer[64];
  const ssize_t n = read(fds[0], buffer, sizeof buffer);
  close(fds[0]);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(n)), "a?[2Jb?\n\tz??]0;x\n");
}

TEST(OutputBuffer, RefusesARoomLargerThanItselfLoudly) {
  OutputBuffer out(-1);
  EXPECT_NE(out.reserve(OutputBuffer::kCapacity), nullptr);
  EXPECT_THROW(out.reserve(OutputBuffer::kCapacity + 1), std::length_error);
}

// Descriptors that someone sharing them left non-blocking: EAGAIN is a
// wait, not a failure.
TEST(Streams, ANonBlockingDescriptorIsWaitedFor) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  fcntl(fds[0], F_SETFL, O_NONBLOCK);
  fcntl(fds[1], F_SETFL, O_NONBLOCK);
  const std::string text(std::size_t{1024} * 1024, 'x');  // more than the pipe holds
  std::string got;
  // A reader that gives up closes its end, so that the writer fails
  // rather than waits for ever.
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &previous);
  std::thread reader([&got, fd = fds[0]] {
    LineReader lines(fd, std::size_t{2} * 1024 * 1024, nullptr);
    const LineReader::Next next = lines.next();
    if (next.kind == LineReader::Kind::Line) got = next.text;
    close(fd);
  });
  OutputBuffer out(fds[1]);
  out.append(text);
  out.append("\n");
  EXPECT_TRUE(out.flush()) << std::strerror(out.error());
  close(fds[1]);
  reader.join();
  sigaction(SIGPIPE, &previous, nullptr);
  EXPECT_EQ(got, text);
}

TEST(LineReader, AnEmptyNonBlockingInputIsWaitedFor) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  fcntl(fds[0], F_SETFL, O_NONBLOCK);
  // The line comes only once the reader has surely found the pipe empty.
  std::thread writer([fd = fds[1]] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(write(fd, "late\n", 5), 5);
    close(fd);
  });
  LineReader lines(fds[0], 16, nullptr);
  const LineReader::Next next = lines.next();
  writer.join();
  close(fds[0]);
  EXPECT_EQ(next.kind, LineReader::Kind::Line) << std::strerror(next.error);
  EXPECT_EQ(next.text, "late");
}

TEST(OutputBuffer, AFailedWriteIsKeptAndNothingMoreIsWritten) {
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  OutputBuffer out(full);
  out.append("answer\n");
  EXPECT_FALSE(out.flush());
  EXPECT_EQ(out.error(), ENOSPC);
  out.append(std::string(3 * OutputBuffer::kCapacity, 'z'));
  EXPECT_FALSE(out.flush());
  EXPECT_EQ(out.error(), ENOSPC);
  close(full);
}

TEST(OutputBuffer, AGoneReaderIsEpipe) {
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &previous);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  OutputBuffer out(fds[1]);
  out.append("answer\n");
  EXPECT_FALSE(out.flush());
  EXPECT_EQ(out.error(), EPIPE);
  close(fds[1]);
  sigaction(SIGPIPE, &previous, nullptr);
}

}  // namespace
}  // namespace streams

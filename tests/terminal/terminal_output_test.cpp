// The last bytes reach the terminal while another process writes to it.
#include "terminal/terminal_output.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/pty_process.hpp"

namespace terminal {
namespace {

// A writer that blocks on a terminal nobody reads holds it: a write that
// does not wait takes nothing meanwhile. Once the terminal is read again,
// the last bytes still arrive, after the other writer's.
TEST(TerminalOutput, TheLastBytesArriveOnceAnotherWriterHasLetGo) {
  testsupport::PtyPair pty(25, 80, true);
  const std::string path = ttyname(pty.terminal());
  const int blocking = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  const int own = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  ASSERT_GE(blocking, 0);
  ASSERT_GE(own, 0);

  const std::string other(std::size_t{256} * 1024, 'a');
  std::thread writer([&] { [[maybe_unused]] const ssize_t n = write(blocking, other.data(), other.size()); });
  // Until the terminal is full and the writer waits in its write.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));

  std::string read;
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    char buffer[4096];
    while (read.find("END") == std::string::npos && std::chrono::steady_clock::now() < until) {
      pollfd p{pty.master(), POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const ssize_t n = ::read(pty.master(), buffer, sizeof buffer);
      if (n > 0) read.append(buffer, static_cast<std::size_t>(n));
    }
  });

  TerminalOutput output(own);
  output.finish("END");
  reader.join();
  pty.closeMaster();  // a writer still waiting fails now
  writer.join();
  close(blocking);
  close(own);
  EXPECT_NE(read.find("END"), std::string::npos) << read.size() << " bytes read";
  EXPECT_EQ(output.writeError(), 0);
}

}  // namespace
}  // namespace terminal

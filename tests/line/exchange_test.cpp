// crc16calc --send against real peers: the libmodbus slave on a socat
// pseudo-terminal pair and on TCP, and scripted peers for the faults the
// slave cannot produce.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "line/run_tool.hpp"
#include "support/loopback_listener.hpp"

namespace {

using linetest::Child;
using linetest::contains;
using linetest::finish;
using linetest::Result;
using linetest::runTool;
using linetest::start;
using Bytes = std::vector<std::uint8_t>;

// A pseudo-terminal pair: the tool opens the slave's path; the test plays
// the peer on the master.
struct Pty {
  int master = -1;
  int slave = -1;
  std::string path;
  Pty() {
    std::array<char, 128> name{};
    termios settings{};
    cfmakeraw(&settings);
    if (openpty(&master, &slave, name.data(), &settings, nullptr) == 0) path = name.data();
    // Not inherited by the tool: the peer's end closes when the test closes it.
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
  }
  ~Pty() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;
};

// Reads `count` bytes from `fd` (the request as the peer sees it).
Bytes readBytes(int fd, std::size_t count) {
  Bytes bytes;
  std::array<std::uint8_t, 512> buffer{};
  while (bytes.size() < count) {
    const ssize_t got = read(fd, buffer.data(), std::min(buffer.size(), count - bytes.size()));
    if (got <= 0) break;
    bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + got);
  }
  return bytes;
}

void writeBytes(int fd, const Bytes& bytes) {
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// Reads a child's standard error (`fd`) to its end, closes it, and waits
// for the child; its wait status in `status`.
std::string errorsToTheEnd(pid_t pid, int fd, int& status) {
  std::string text;
  std::array<char, 256> buffer{};
  for (ssize_t got = 0; (got = read(fd, buffer.data(), buffer.size())) > 0;)
    text.append(buffer.data(), static_cast<std::size_t>(got));
  close(fd);
  waitpid(pid, &status, 0);
  return text;
}

void pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

const Bytes kRequest{0x01, 0x03, 0x00, 0x00, 0x00, 0x02, 0xC4, 0x0B};  // 1 3 0 2
const Bytes kReply{0x01, 0x03, 0x04, 0x00, 0x0A, 0x00, 0x0B, 0x9B, 0xF6};

// -------------------------------------------------- the libmodbus slave

// A socat pair with the libmodbus slave on one end; the tool takes `ptyA`.
// socat logs what passes both ways (-x) into `log`: a real capture.
class SlaveOnPty : public ::testing::Test {
protected:
  void SetUp() override {
    const std::string dir = ::testing::TempDir();
    ptyA = dir + "crc16calc_ptyA_" + std::to_string(getpid());
    ptyB = dir + "crc16calc_ptyB_" + std::to_string(getpid());
    log = dir + "crc16calc_ptyLog_" + std::to_string(getpid());
    socat = spawn({"socat", "-x", "pty,raw,echo=0,link=" + ptyA, "pty,raw,echo=0,link=" + ptyB}, nullptr, log);
    for (int i = 0; i < 200 && (access(ptyA.c_str(), F_OK) != 0 || access(ptyB.c_str(), F_OK) != 0); ++i) pause(10);
    ASSERT_EQ(access(ptyB.c_str(), F_OK), 0) << "socat made no pair";
    slave = spawn({CRC16CALC_MODBUS_SLAVE, "rtu", ptyB, "19200"}, &slaveOut);
    // "ready" once it has the line.
    std::array<char, 16> ready{};
    ASSERT_GT(read(slaveOut, ready.data(), ready.size()), 0);
  }
  void TearDown() override {
    for (pid_t pid : {slave, socat}) {
      if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
      }
    }
    if (slaveOut >= 0) close(slaveOut);
    unlink(log.c_str());
  }
  static pid_t spawn(std::vector<std::string> arguments, int* out = nullptr, const std::string& err = "/dev/null") {
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::array<int, 2> pipeFds{-1, -1};
    if (out != nullptr && pipe(pipeFds.data()) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
      if (out != nullptr) dup2(pipeFds[1], 1);
      const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(errFd, 2);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    if (out != nullptr) {
      close(pipeFds[1]);
      *out = pipeFds[0];
    }
    return pid;
  }

  std::string ptyA;
  std::string ptyB;
  std::string log;
  pid_t socat = -1;
  pid_t slave = -1;
  int slaveOut = -1;
};

TEST_F(SlaveOnPty, AnswersAreReadCheckedAndStatusSaysWhat) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* shown;
  };
  const std::vector<Case> cases{
      {{"1", "3", "0", "2"}, 0, "mot 2 : 1001"},
      {{"1", "4", "10", "1"}, 0, "mot 1 : 1010"},
      {{"1", "1", "0", "3"}, 0, "CRC correct"},
      {{"1", "6", "5", "77"}, 0, "01 06 00 05 00 4D"},
      {{"--crc", "01", "03", "00", "00", "00", "01"}, 0, "mot 1 : 1000"},
      {{"1", "3", "200", "1"}, 5, "code d'exception : 2"},
      {{"--timeout", "300", "7", "3", "0", "1"}, 4, "Aucune r\xc3\xa9ponse en 300 ms"},
      {{"0", "6", "1", "5"}, 0, "aucune r\xc3\xa9ponse n'est attendue"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments{"--send", ptyA};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const Result result = runTool(arguments);
    EXPECT_EQ(result.status, c.status) << c.arguments.back() << "\n" << result.out << result.err;
    EXPECT_TRUE(contains(result.out, c.shown)) << result.out << result.err;
  }
}

TEST_F(SlaveOnPty, PollCountsEachExchangeAndSumsUp) {
  const Result result = runTool({"--send", ptyA, "--repeat", "3", "--interval", "20", "1", "3", "0", "2"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 5) << result.out;
  EXPECT_TRUE(contains(result.out, "CRC correct  1000 1001")) << result.out;
  EXPECT_TRUE(contains(result.out,
                       "Envoy\xc3\xa9"
                       "es : 3, r\xc3\xa9ponses : 3, sans r\xc3\xa9ponse : 0"))
      << result.out;
  EXPECT_TRUE(contains(result.out,
                       "m\xc3\xa9"
                       "diane"))
      << result.out;
}

TEST_F(SlaveOnPty, CaptureOfTheExchangesSplitsIntoTheirFrames) {
  // Polled with no interval: each request follows the answer before it
  // after t3.5 of silence, and the capture holds both directions.
  const Result poll = runTool({"--send", ptyA, "--repeat", "3", "--interval", "0", "1", "3", "0", "10"});
  ASSERT_EQ(poll.status, 0) << poll.out << poll.err;
  const Result split = runTool({"--split", log});
  EXPECT_EQ(split.status, 0) << split.out << split.err;
  std::size_t requests = 0;
  std::size_t replies = 0;
  std::istringstream lines(split.out);
  for (std::string line; std::getline(lines, line);) {
    if (contains(line, "> ") && contains(line, "01 03 00 00 00 0A C5 CD  CRC correct  requ\xc3\xaate")) ++requests;
    if (contains(line, "< ") && contains(line, "01 03 14 03 E8") && contains(line, "CRC correct  r\xc3\xa9ponse"))
      ++replies;
  }
  EXPECT_EQ(requests, 3U) << split.out;
  EXPECT_EQ(replies, 3U) << split.out;
}

TEST_F(SlaveOnPty, SecondToolOnTheSamePortIsRefused) {
  // The first waits for an answer that slave 9 never gives.
  const Child first = start({"--send", ptyA, "--timeout", "3000", "9", "3", "0", "1"});
  // It has the port once its request reached the slave's side... the slave
  // ignores it; wait until the first has opened the port: its lock is seen.
  for (int i = 0; i < 300; ++i) {
    const int fd = open(ptyA.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    const bool held = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (fd >= 0) close(fd);
    if (held) break;
    pause(10);
  }
  const Result second = runTool({"--send", ptyA, "1", "3", "0", "1"});
  EXPECT_EQ(second.status, 2);
  EXPECT_TRUE(contains(second.err, "d\xc3\xa9j\xc3\xa0 pris par un autre programme")) << second.err;
  kill(first.pid, SIGTERM);
  finish(first);
}

TEST(SlaveOnTcp, AnswersWithItsTransactionAndRefusedPortIsNoSlave) {
  std::array<int, 2> out{};
  ASSERT_EQ(pipe(out.data()), 0);
  const pid_t slave = fork();
  if (slave == 0) {
    dup2(out[1], 1);
    execl(CRC16CALC_MODBUS_SLAVE, CRC16CALC_MODBUS_SLAVE, "tcp", nullptr);
    _exit(127);
  }
  close(out[1]);
  std::array<char, 16> port{};
  ASSERT_GT(read(out[0], port.data(), port.size() - 1), 0);
  const std::string address = "127.0.0.1:" + std::string(port.data(), std::strlen(port.data()) - 1);
  const Result read = runTool({"--send", address, "1", "3", "5", "2"});
  EXPECT_EQ(read.status, 0) << read.err;
  EXPECT_TRUE(contains(read.out, "Requ\xc3\xaate : 00 01 00 00 00 06 01 03 00 05 00 02")) << read.out;
  EXPECT_TRUE(contains(read.out, "transaction 1 correcte")) << read.out;
  EXPECT_TRUE(contains(read.out, "mot 2 : 1006")) << read.out;
  const Result exception = runTool({"--send", address, "1", "3", "99", "2"});
  EXPECT_EQ(exception.status, 5) << exception.out;
  // Over TCP unit 0 addresses the server itself (a gateway alone takes it
  // for a broadcast on its serial line): the answer is read as any other.
  const Result unitZero = runTool({"--send", address, "0", "3", "5", "2"});
  EXPECT_EQ(unitZero.status, 0) << unitZero.out;
  EXPECT_TRUE(contains(unitZero.out, "mot 2 : 1006")) << unitZero.out;
  // An answer that cannot be written: a full disk is said with its reason,
  // a reader that has gone away is a quiet end; both are status 3.
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  const Result unwritten = finish(start({"--send", address, "1", "3", "5", "2"}, -1, {}, full));
  close(full);
  EXPECT_EQ(unwritten.status, 3);
  EXPECT_EQ(unwritten.err,
            "crc16calc: impossible d'\xc3\xa9"
            "crire sur la sortie standard : No space left on device\n");
  std::array<int, 2> gone{};
  ASSERT_EQ(pipe(gone.data()), 0);
  close(gone[0]);
  const Result unread = finish(start({"--send", address, "1", "3", "5", "2"}, -1, {}, gone[1]));
  close(gone[1]);
  EXPECT_EQ(unread.status, 3);
  EXPECT_EQ(unread.err, "");
  kill(slave, SIGTERM);
  waitpid(slave, nullptr, 0);
  close(out[0]);
  // Nobody listens there now.
  const Result refused = runTool({"--send", address, "1", "3", "5", "2"});
  EXPECT_EQ(refused.status, 4);
  EXPECT_TRUE(contains(refused.err,
                       "connexion refus\xc3\xa9"
                       "e"))
      << refused.err;
}

// ------------------------------------------------------ scripted peers

// What the peer does once it has read the request.
using Script = std::function<void(int fd)>;

struct PeerCase {
  const char* name;
  std::vector<std::string> options;
  Script script;
  int status;
  std::vector<const char*> shown;  // in standard output, then error
  std::vector<const char*> notShown;
};

Result againstPeer(const std::string& port, const std::vector<std::string>& options, int peerFd, const Script& script) {
  std::vector<std::string> arguments{"--send", port};
  arguments.insert(arguments.end(), options.begin(), options.end());
  arguments.insert(arguments.end(), {"1", "3", "0", "2"});
  const Child child = start(arguments);
  std::thread peer([&] {
    const Bytes request = readBytes(peerFd, kRequest.size());
    if (request == kRequest) script(peerFd);
  });
  Result result = finish(child);
  peer.join();
  return result;
}

Bytes withBadCrc(Bytes bytes) {
  bytes.back() ^= 0xFF;
  return bytes;
}

TEST(ScriptedSerialPeer, FaultsOfTheAnswer) {
  const Bytes tooLong(4000, 0x64);
  const std::vector<PeerCase> cases{
      {"wrong CRC",
       {},
       [](int fd) { writeBytes(fd, withBadCrc(kReply)); },
       1,
       {"CRC incorrect : attendu 9B F6, trouv\xc3\xa9 9B 09"},
       {}},
      {"pieces within t1.5",
       {},
       [](int fd) {
         writeBytes(fd, Bytes(kReply.begin(), kReply.begin() + 4));
         writeBytes(fd, Bytes(kReply.begin() + 4, kReply.end()));
       },
       0,
       {"CRC correct", "mot 2 : 11"},
       {"Silence"}},
      {"gap over t3.5",
       {},
       [](int fd) {
         writeBytes(fd, Bytes(kReply.begin(), kReply.begin() + 4));
         pause(60);
         writeBytes(fd, Bytes(kReply.begin() + 4, kReply.end()));
       },
       0,
       {"avant l'octet 5, plus long que t3,5", "CRC correct"},
       {}},
      {"late answer",
       {"--timeout", "100"},
       [](int fd) {
         pause(400);
         writeBytes(fd, kReply);
       },
       4,
       {"Aucune r\xc3\xa9ponse en 100 ms"},
       {}},
      {"answer cut short",
       {"--timeout", "200"},
       [](int fd) { writeBytes(fd, Bytes(kReply.begin(), kReply.begin() + 6)); },
       1,
       {"r\xc3\xa9ponse incompl\xc3\xa8te (6 octets"},
       {}},
      {"flood", {}, [&tooLong](int fd) { writeBytes(fd, tooLong); }, 1, {"plus longue que toute trame"}, {}},
      // A frame whose CRC is right may still be no answer to this request.
      {"another slave's answer",
       {},
       [](int fd) {
         writeBytes(fd, {0x02, 0x03, 0x04, 0x00, 0x0A, 0x00, 0x0B, 0xA8, 0xF6});
       },
       1,
       {"CRC correct, mais esclave 2 au lieu de 1\n"},
       {}},
      {"another function's answer",
       {},
       [](int fd) {
         writeBytes(fd, {0x01, 0x04, 0x04, 0x00, 0x0A, 0x00, 0x0B, 0x9A, 0x41});
       },
       1,
       {"CRC correct, mais fonction 4 au lieu de 3\n"},
       {}},
      {"another function's exception",
       {},
       [](int fd) {
         writeBytes(fd, {0x01, 0x84, 0x02, 0xC2, 0xC1});
       },
       1,
       {"CRC correct, mais fonction 132 au lieu de 3\n"},
       {}},
      {"three registers for two",
       {},
       [](int fd) {
         writeBytes(fd, {0x01, 0x03, 0x06, 0x00, 0x0A, 0x00, 0x0B, 0x00, 0x0C, 0xC8, 0xB3});
       },
       1,
       {"CRC correct, mais nombre d'octets 6 au lieu de 4\n"},
       {}},
      {"extra bytes",
       {},
       [](int fd) {
         Bytes more = kReply;
         more.push_back(0x00);
         writeBytes(fd, more);
       },
       0,
       {"1 octet apr\xc3\xa8s la fin de la r\xc3\xa9ponse, ignor\xc3\xa9\n"},
       {}},
  };
  for (const PeerCase& c : cases) {
    Pty pty;
    ASSERT_FALSE(pty.path.empty());
    const Result result = againstPeer(pty.path, c.options, pty.master, c.script);
    EXPECT_EQ(result.status, c.status) << c.name << "\n" << result.out << result.err;
    for (const char* text : c.shown)
      EXPECT_TRUE(contains(result.out + result.err, text)) << c.name << "\n" << result.out;
    for (const char* text : c.notShown) EXPECT_FALSE(contains(result.out, text)) << c.name << "\n" << result.out;
  }
}

TEST(ScriptedSerialPeer, EchoOfTwoWireAdapterIsCheckedAndSkipped) {
  Pty pty;
  const Result echoed = againstPeer(pty.path, {"--echo"}, pty.master, [](int fd) {
    writeBytes(fd, kRequest);
    writeBytes(fd, kReply);
  });
  EXPECT_EQ(echoed.status, 0) << echoed.out << echoed.err;
  EXPECT_TRUE(contains(echoed.out, "R\xc3\xa9ponse : 01 03 04 00 0A 00 0B 9B F6")) << echoed.out;
  Pty other;
  const Result wrongEcho =
      againstPeer(other.path, {"--echo"}, other.master, [](int fd) { writeBytes(fd, withBadCrc(kRequest)); });
  EXPECT_EQ(wrongEcho.status, 1) << wrongEcho.out;
  EXPECT_TRUE(contains(wrongEcho.out, "diff\xc3\xa8re de la requ\xc3\xaate")) << wrongEcho.out;
}

TEST(ScriptedSerialPeer, PollKeepsItsIntervalOnceASlowSlaveAnswersAgain) {
  // The first three requests time out (300 ms, longer than the 100 ms
  // interval); the slave then answers at once. The requests after that
  // still come an interval apart: the poll does not make up for the time
  // lost in a burst on a slave that has just come back.
  Pty pty;
  const Child child =
      start({"--send", pty.path, "--repeat", "8", "--interval", "100", "--timeout", "300", "1", "3", "0", "2"});
  std::vector<std::chrono::steady_clock::time_point> arrivals;
  for (int i = 0; i < 8; ++i) {
    if (readBytes(pty.master, kRequest.size()) != kRequest) break;
    arrivals.push_back(std::chrono::steady_clock::now());
    if (i >= 3) writeBytes(pty.master, kReply);
  }
  const Result result = finish(child);
  EXPECT_EQ(result.status, 4) << result.out << result.err;
  ASSERT_EQ(arrivals.size(), 8U) << result.out;
  for (std::size_t i = 4; i < arrivals.size(); ++i) {
    const auto apart = std::chrono::duration_cast<std::chrono::milliseconds>(arrivals[i] - arrivals[i - 1]);
    // A burst comes a millisecond or two apart; the margin below the
    // interval is for a test that reads late on a loaded machine.
    EXPECT_GE(apart.count(), 30) << "request " << i + 1 << "\n" << result.out;
  }
}

TEST(ScriptedSerialPeer, StandardOutputThatCannotBeWrittenIsSaidAndNothingElseGoesOnTheLine) {
  // With standard output closed, the port must not take its descriptor:
  // the text for the user would go onto the line. A reader that has gone
  // ends the tool quietly, as every form does; a full disk says why.
  struct Case {
    const char* name;
    int output;  // -1: closed
    const char* message;
  };
  std::array<int, 2> gone{};
  ASSERT_EQ(pipe(gone.data()), 0);
  close(gone[0]);
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  for (const Case& c : {Case{"closed", -1,
                             "impossible d'\xc3\xa9"
                             "crire sur la sortie standard : Bad file descriptor\n"},
                        Case{"full", full,
                             "impossible d'\xc3\xa9"
                             "crire sur la sortie standard : No space left on device\n"},
                        Case{"reader gone", gone[1], ""}}) {
    Pty pty;
    ASSERT_FALSE(pty.path.empty());
    std::array<int, 2> err{};
    ASSERT_EQ(pipe(err.data()), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      if (c.output < 0) {
        close(1);
      } else {
        dup2(c.output, 1);
      }
      dup2(err[1], 2);
      setenv("LC_ALL", "C.UTF-8", 1);
      execl(CRC16CALC_EXECUTABLE, CRC16CALC_EXECUTABLE, "--send", pty.path.c_str(), "--timeout", "2000", "1", "3", "0",
            "2", nullptr);
      _exit(127);
    }
    close(err[1]);
    // The request, then the answer; nothing else comes from the tool.
    pollfd request{pty.master, POLLIN, 0};
    if (poll(&request, 1, 10000) != 1) {
      ADD_FAILURE() << c.name << ": no request";
      waitpid(pid, nullptr, 0);
      close(err[0]);
      continue;
    }
    EXPECT_EQ(readBytes(pty.master, kRequest.size()), kRequest) << c.name;
    writeBytes(pty.master, kReply);
    int status = 0;
    const std::string message = errorsToTheEnd(pid, err[0], status);
    EXPECT_EQ(WEXITSTATUS(status), 3) << c.name << "\n" << message;
    EXPECT_EQ(message, c.message[0] == 0 ? std::string() : std::string("crc16calc: ") + c.message) << c.name;
    int waiting = -1;
    ASSERT_EQ(ioctl(pty.master, FIONREAD, &waiting), 0);
    EXPECT_EQ(waiting, 0) << c.name;
  }
  close(gone[1]);
  close(full);
}

// The fields of /proc/PID/stat after the name in parentheses: the state
// letter first (R, S, T for stopped...), utime and stime 11th and 12th.
std::vector<std::string> statFields(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  const std::size_t end = text.rfind(')');
  if (end == std::string::npos) return {};
  std::istringstream fields(text.substr(end + 1));
  return {std::istream_iterator<std::string>(fields), std::istream_iterator<std::string>()};
}

// The processor time a process has used, in clock ticks (user and system).
long cpuTicks(pid_t pid) {
  const std::vector<std::string> field = statFields(pid);
  return field.size() > 12 ? std::stol(field[11]) + std::stol(field[12]) : -1;
}

TEST(ScriptedSerialPeer, WaitingSleepsInTheKernel) {
  // A second of each wait: for the first byte, for the rest of an answer
  // cut short, between the requests of a poll. A loop that spun would use
  // about 100 ticks in that second.
  struct Case {
    const char* name;
    std::vector<std::string> options;
    Bytes answer;
  };
  const std::vector<Case> cases{
      {"first byte", {"--timeout", "5000"}, {}},
      {"rest of the answer", {"--timeout", "5000"}, Bytes(kReply.begin(), kReply.begin() + 4)},
      {"between requests", {"--repeat", "2", "--interval", "5000"}, kReply},
  };
  for (const Case& c : cases) {
    Pty pty;
    std::vector<std::string> arguments{"--send", pty.path};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.insert(arguments.end(), {"1", "3", "0", "2"});
    const Child child = start(arguments);
    EXPECT_EQ(readBytes(pty.master, kRequest.size()), kRequest) << c.name;
    if (!c.answer.empty()) writeBytes(pty.master, c.answer);
    pause(200);
    const long before = cpuTicks(child.pid);
    pause(1000);
    const long after = cpuTicks(child.pid);
    kill(child.pid, SIGTERM);
    finish(child);
    ASSERT_GE(before, 0) << c.name;
    EXPECT_LE(after - before, 5) << c.name;
  }
}

TEST(ScriptedSerialPeer, DeviceGoneMidwayIsSaid) {
  Pty pty;
  const Result result = againstPeer(pty.path, {"--timeout", "10000"}, pty.master, [&pty](int fd) {
    writeBytes(fd, Bytes(kReply.begin(), kReply.begin() + 3));
    // Gone once the tool has read them: a hang-up drops what is still
    // waiting in the line's queue. The bytes reach the queue a moment
    // after the write, then wait there until the tool reads them.
    pause(50);
    int waiting = 1;
    for (int i = 0; i < 300 && ioctl(pty.slave, FIONREAD, &waiting) == 0 && waiting > 0; ++i) pause(10);
    close(fd);
    pty.master = -1;
  });
  EXPECT_EQ(result.status, 4) << result.out << result.err;
  EXPECT_TRUE(contains(result.err, "la ligne a disparu")) << result.err;
  EXPECT_TRUE(contains(result.err, "apr\xc3\xa8s 3 octets re\xc3\xa7us : 01 03 04\n")) << result.err;
}

TEST(ScriptedSerialPeer, SignalWhileWaitingPutsTheSettingsBackAndEndsAsTheSignal) {
  // Ctrl-C, Ctrl-\ and the signals a kill, a shell or a supervisor sends:
  // each ends the tool as it does by default, once the port is put back.
  // No core file for SIGQUIT.
  const rlimit noCore{0, 0};
  ASSERT_EQ(setrlimit(RLIMIT_CORE, &noCore), 0);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM}) {
    Pty pty;
    // The port as another program left it: canonical, echo, 9600 baud.
    termios before{};
    tcgetattr(pty.slave, &before);
    before.c_lflag |= ICANON | ECHO;
    cfsetspeed(&before, B9600);
    tcsetattr(pty.slave, TCSANOW, &before);
    tcgetattr(pty.slave, &before);
    const Child child = start({"--send", pty.path, "--timeout", "60000", "1", "3", "0", "2"});
    // Once the request is on the line the tool waits for the answer.
    EXPECT_EQ(readBytes(pty.master, kRequest.size()), kRequest);
    kill(child.pid, signal);
    const Result result = finish(child);
    EXPECT_EQ(result.status, 128 + signal) << strsignal(signal);
    // What was said before the signal is not lost.
    EXPECT_TRUE(contains(result.out, "Requ\xc3\xaate : 01 03 00 00 00 02 C4 0B\n")) << strsignal(signal);
    termios after{};
    tcgetattr(pty.slave, &after);
    EXPECT_EQ(after.c_lflag, before.c_lflag) << strsignal(signal);
    EXPECT_EQ(after.c_iflag, before.c_iflag) << strsignal(signal);
    EXPECT_EQ(after.c_oflag, before.c_oflag) << strsignal(signal);
    EXPECT_EQ(cfgetospeed(&after), static_cast<speed_t>(B9600)) << strsignal(signal);
    // And the port is free again.
    const int fd = open(pty.path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0) << strsignal(signal);
    close(fd);
  }
}

TEST(ScriptedSerialPeer, SignalIgnoredWhenTheToolStartedStaysIgnored) {
  // Under nohup, or after a script's trap '' HUP, the hang-up of the
  // terminal must not end the exchange: the answer is still read.
  Pty pty;
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ASSERT_EQ(sigaction(SIGHUP, &ignore, &previous), 0);
  const Child child = start({"--send", pty.path, "--timeout", "60000", "1", "3", "0", "2"});
  sigaction(SIGHUP, &previous, nullptr);
  EXPECT_EQ(readBytes(pty.master, kRequest.size()), kRequest);
  kill(child.pid, SIGHUP);
  pause(100);
  writeBytes(pty.master, kReply);
  const Result result = finish(child);
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_TRUE(contains(result.out, "R\xc3\xa9ponse : 01 03 04 00 0A 00 0B 9B F6\nCRC correct\n")) << result.out;
}

char processState(pid_t pid) {
  const std::vector<std::string> field = statFields(pid);
  return field.empty() ? '?' : field[0][0];
}

TEST(ScriptedSerialPeer, StoppedWhileWaitingThenContinuedReadsTheAnswerThatCame) {
  // Stopped during the wait (Ctrl-Z: the tool keeps the default stop), the
  // answer comes meanwhile; once continued it is read, and the port is
  // given back as it was found. SIGSTOP, because the kernel drops a SIGTSTP
  // sent to a process group that no shell controls (an orphaned one, as
  // a test's may be under a CI runner started with setsid).
  Pty pty;
  termios before{};
  tcgetattr(pty.slave, &before);
  const Child child = start({"--send", pty.path, "--timeout", "10000", "1", "3", "0", "2"});
  EXPECT_EQ(readBytes(pty.master, kRequest.size()), kRequest);
  kill(child.pid, SIGSTOP);
  for (int i = 0; i < 500 && processState(child.pid) != 'T'; ++i) pause(10);
  EXPECT_EQ(processState(child.pid), 'T');
  writeBytes(pty.master, kReply);
  pause(100);
  kill(child.pid, SIGCONT);
  const Result result = finish(child);
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_TRUE(contains(result.out, "R\xc3\xa9ponse : 01 03 04 00 0A 00 0B 9B F6\nCRC correct\n")) << result.out;
  termios after{};
  tcgetattr(pty.slave, &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
}

TEST(SerialPort, WhatCannotBeUsedIsRefusedWithItsReason) {
  char file[] = "/tmp/exchange_test_XXXXXX";
  const int fd = mkstemp(file);
  ASSERT_GE(fd, 0);
  close(fd);
  const Result regular = runTool({"--send", file, "1", "3", "0", "1"});
  EXPECT_EQ(regular.status, 2);
  EXPECT_TRUE(contains(regular.err, "n'est pas une ligne s\xc3\xa9rie")) << regular.err;
  unlink(file);
  const Result missing = runTool({"--send", "/dev/ttyNOSUCH9", "1", "3", "0", "1"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_TRUE(contains(missing.err, "introuvable")) << missing.err;
  EXPECT_FALSE(contains(missing.err, "IPv4")) << missing.err;
  // HOST:PORT that is no address is said to be neither.
  for (const char* address : {"192.168.1:502", "plc:65536", "::1:502"}) {
    const Result unusable = runTool({"--send", address, "1", "3", "0", "1"});
    EXPECT_EQ(unusable.status, 2) << address;
    EXPECT_TRUE(contains(unusable.err,
                         "introuvable (ni port s\xc3\xa9rie, ni adresse H\xc3\x94TE:PORT : une adresse "
                         "IPv4 en entier"))
        << unusable.err;
  }
}

TEST(SerialPort, TerminalTheToolRunsFromIsRefusedAndLeftAlone) {
  // A user's keys would be the answer and Ctrl-C a byte of it: the
  // terminal is refused before anything is changed or written on it.
  struct Case {
    const char* name;
    bool controlling;  // the terminal is the tool's controlling terminal
    bool byItsName;    // the device is the terminal's own path, not /dev/tty
  };
  for (const Case& c : {Case{"/dev/tty", true, false}, Case{"its path", true, true},
                        Case{"standard input without a controlling terminal", false, true}}) {
    Pty pty;
    ASSERT_FALSE(pty.path.empty());
    termios before{};
    tcgetattr(pty.slave, &before);
    before.c_lflag |= ICANON | ECHO | ISIG;
    tcsetattr(pty.slave, TCSANOW, &before);
    tcgetattr(pty.slave, &before);
    std::array<int, 2> err{};
    ASSERT_EQ(pipe(err.data()), 0);
    std::string device = c.byItsName ? pty.path : "/dev/tty";
    const pid_t pid = fork();
    if (pid == 0) {
      if (c.controlling) {
        setsid();
        ioctl(pty.slave, TIOCSCTTY, 0);
        dup2(pty.slave, 1);
      }
      dup2(pty.slave, 0);
      dup2(err[1], 2);
      setenv("LC_ALL", "C.UTF-8", 1);
      execl(CRC16CALC_EXECUTABLE, CRC16CALC_EXECUTABLE, "--send", device.c_str(), "--timeout", "300", "1", "3", "0",
            "2", nullptr);
      _exit(127);
    }
    close(err[1]);
    int status = 0;
    const std::string message = errorsToTheEnd(pid, err[0], status);
    EXPECT_EQ(WEXITSTATUS(status), 2) << c.name << "\n" << message;
    EXPECT_TRUE(contains(message, "est le terminal de l'outil")) << c.name << "\n" << message;
    // Nothing was sent to the terminal.
    int waiting = -1;
    ASSERT_EQ(ioctl(pty.master, FIONREAD, &waiting), 0);
    EXPECT_EQ(waiting, 0) << c.name;
    termios after{};
    tcgetattr(pty.slave, &after);
    EXPECT_EQ(after.c_lflag, before.c_lflag) << c.name;
    EXPECT_EQ(after.c_iflag, before.c_iflag) << c.name;
  }
}

TEST(SerialPort, PermissionDeniedIsSaid) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the tool as another user";
  Pty pty;
  ASSERT_EQ(chmod(pty.path.c_str(), 0600), 0);
  ASSERT_EQ(chown(pty.path.c_str(), 0, 0), 0);
  const Result result = runTool({"--send", pty.path, "1", "3", "0", "1"}, 65534);
  EXPECT_EQ(result.status, 2) << result.err;
  EXPECT_TRUE(contains(result.err, "acc\xc3\xa8s refus\xc3\xa9")) << result.err;
}

// ---------------------------------------------------- scripted TCP peers

// A gateway that broadcasts unit 0 on its serial line answers nothing:
// the request was a broadcast, not an exchange that failed.
TEST(ScriptedTcpPeer, UnitZeroLeftUnansweredIsABroadcast) {
  const testsupport::LoopbackListener listener;
  ASSERT_TRUE(listener.listening());
  const Child child = start({"--send", listener.address(), "--timeout", "200", "0", "6", "1", "5"});
  const int connection = accept(listener.fd(), nullptr, nullptr);
  const Result result = finish(child);
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_TRUE(contains(result.out, "Diffusion (esclave 0) : aucune r\xc3\xa9ponse")) << result.out;
  close(connection);
}

TEST(ScriptedTcpPeer, FaultsOfTheConnection) {
  const std::vector<PeerCase> cases{
      {"reset",
       {},
       [](int fd) {
         const linger now{1, 0};
         setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
         close(fd);
       },
       4,
       {"coup\xc3\xa9"
        "e par l'autre c\xc3\xb4t\xc3\xa9"},
       {}},
      {"partial MBAP",
       {"--timeout", "200"},
       [](int fd) {
         writeBytes(fd, {0x00, 0x01, 0x00});
       },
       1,
       {"incompl\xc3\xa8te (3 octets"},
       {}},
      {"wrong transaction",
       {},
       [](int fd) {
         writeBytes(fd, {0x00, 0x07, 0x00, 0x00, 0x00, 0x07, 0x01, 0x03, 0x04, 0x00, 0x0A, 0x00, 0x0B});
       },
       1,
       {"transaction 7 au lieu de 1"},
       {}},
      {"another unit's answer",
       {},
       [](int fd) {
         writeBytes(fd, {0x00, 0x01, 0x00, 0x00, 0x00, 0x07, 0x05, 0x03, 0x04, 0x00, 0x0A, 0x00, 0x0B});
       },
       1,
       {"transaction 1 correcte, mais esclave 5 au lieu de 1\n"},
       {}},
      // An answer the framing cannot read says which field breaks it.
      {"protocol identifier not MODBUS's",
       {},
       [](int fd) {
         writeBytes(fd, {0x00, 0x01, 0x00, 0x01, 0x00, 0x07, 0x01, 0x03, 0x04, 0x00, 0x0A, 0x00, 0x0B});
       },
       1,
       {"r\xc3\xa9ponse illisible : octets 3 et 4 : identifiant de protocole 1, celui de MODBUS est 0\n"},
       {}},
      {"closed before answering", {}, [](int fd) { shutdown(fd, SHUT_WR); }, 4, {"la ligne a disparu"}, {}},
      // What came before the peer left is shown with the message.
      {"closed in the middle of the answer",
       {},
       [](int fd) {
         writeBytes(fd, {0x00, 0x01, 0x00, 0x00, 0x00, 0x07, 0x01, 0x03, 0x04, 0x00});
         shutdown(fd, SHUT_WR);
       },
       4,
       {"la ligne a disparu", "apr\xc3\xa8s 10 octets re\xc3\xa7us : 00 01 00 00 00 07 01 03 04 00\n"},
       {}},
      // A header that announces more than any TCP frame ends the reading
      // there, with one message: whether more bytes follow or none.
      {"MBAP length beyond the limit",
       {},
       [](int fd) {
         writeBytes(fd, {0x00, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0x01, 0x03, 0x04, 0x00, 0x0A, 0x00, 0x0B});
       },
       1,
       {"R\xc3\xa9ponse : 00 01 00 00 FF FF 01\n"
        "longueur MBAP 65535 au-del\xc3\xa0 de la limite de 254 (une trame TCP compte 260 octets au plus) : "
        "lecture arr\xc3\xaat\xc3\xa9"
        "e\n"},
       {"illisible"}},
      {"MBAP length beyond the limit, then a flood",
       {},
       [](int fd) {
         Bytes flood{0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x03};
         flood.resize(2000, 0x64);
         writeBytes(fd, flood);
       },
       1,
       {"R\xc3\xa9ponse : 00 01 00 00 01 00 01\n"
        "longueur MBAP 256 au-del\xc3\xa0 de la limite de 254"},
       {"plus longue que toute trame", "ignor", "illisible"}},
      // Each request of a poll has its own transaction: an answer that
      // comes after its timeout is not taken for the next request's.
      {"late answer in a poll",
       {"--repeat", "2", "--interval", "0", "--timeout", "300"},
       [](int fd) {
         pause(450);
         writeBytes(fd, {0x00, 0x01, 0x00, 0x00, 0x00, 0x07, 0x01, 0x03, 0x04, 0x00, 0x0A, 0x00, 0x0B});
         const Bytes second = readBytes(fd, 12);
         writeBytes(fd, {second.at(0), second.at(1), 0x00, 0x00, 0x00, 0x07, 0x01, 0x03, 0x04, 0x00, 0x0A, 0x00, 0x0B});
       },
       4,
       {"transaction 1 au lieu de 2", "sans r\xc3\xa9ponse : 1, incorrectes : 1"},
       {}},
      // TCP has no line timing: segments far apart are not a silence in a frame.
      {"segments apart",
       {},
       [](int fd) {
         writeBytes(fd, {0x00, 0x01, 0x00, 0x00});
         pause(60);
         writeBytes(fd, {0x00, 0x07, 0x01, 0x03, 0x04, 0x00, 0x0A, 0x00, 0x0B});
       },
       0,
       {"transaction 1 correcte", "mot 2 : 11"},
       {"Silence"}},
  };
  for (const PeerCase& c : cases) {
    const testsupport::LoopbackListener listener;
    ASSERT_TRUE(listener.listening());
    std::vector<std::string> arguments{"--send", listener.address()};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.insert(arguments.end(), {"1", "3", "0", "2"});
    const Child child = start(arguments);
    std::thread peer([&] {
      const int fd = accept(listener.fd(), nullptr, nullptr);
      const Bytes request = readBytes(fd, 12);
      if (request.size() == 12) c.script(fd);
      // Kept open until the tool has ended, except where the script closed it.
      std::array<char, 64> rest{};
      while (read(fd, rest.data(), rest.size()) > 0) {
      }
      close(fd);
    });
    const Result result = finish(child);
    peer.join();
    EXPECT_EQ(result.status, c.status) << c.name << "\n" << result.out << result.err;
    for (const char* text : c.shown)
      EXPECT_TRUE(contains(result.out + result.err, text)) << c.name << "\n" << result.out << result.err;
    for (const char* text : c.notShown) EXPECT_FALSE(contains(result.out, text)) << c.name << "\n" << result.out;
  }
}

}  // namespace

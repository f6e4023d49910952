#include <fcntl.h>
#include <pty.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "line/line.hpp"

namespace {

struct AddressCase {
  const char* text;
  bool isTcp;
  const char* host;
  unsigned port;
};

TEST(TcpAddress, FormsOfHostAndPort) {
  const std::array<AddressCase, 23> cases{{
      {"127.0.0.1:1502", true, "127.0.0.1", 1502},
      {"plc.local:502", true, "plc.local", 502},
      {"[::1]:502", true, "::1", 502},
      {"[fe80::1%eth0]:5020", true, "fe80::1%eth0", 5020},
      {"[2001:db8::1]:502", true, "2001:db8::1", 502},
      {"::1:502", false, "", 0},
      {"/dev/ttyUSB0", false, "", 0},
      {"COM3", false, "", 0},
      {"host:0", false, "", 0},
      {"host:65536", false, "", 0},
      {"host:50x", false, "", 0},
      {"./dir:1/tty:5", false, "", 0},
      // A host of digits and dots is four decimal numbers: the system would
      // read a short or octal form as another address (192.168.1 as
      // 192.168.0.1, 010 as 8).
      {"192.168.1.10:502", true, "192.168.1.10", 502},
      {"0.0.0.0:502", true, "0.0.0.0", 502},
      {"192.168.1:502", false, "", 0},
      {"127.1:502", false, "", 0},
      {"192.168.010.1:502", false, "", 0},
      {"10.0.0.256:502", false, "", 0},
      {"1234:502", false, "", 0},
      // Nor a hexadecimal form; a name whose labels do not all start with
      // a digit is a host name.
      {"0x7f.1:502", false, "", 0},
      {"0X7F.0.0.1:502", false, "", 0},
      {"0x7f000001:502", false, "", 0},
      {"1e100.net:502", true, "1e100.net", 502},
  }};
  for (const AddressCase& c : cases) {
    const auto address = line::tcpAddress(c.text);
    ASSERT_EQ(address.has_value(), c.isTcp) << c.text;
    if (c.isTcp) {
      EXPECT_EQ(address->host, c.host) << c.text;
      EXPECT_EQ(address->port, c.port) << c.text;
    }
  }
}

// A pseudo-terminal pair: the tool's side is the slave, as with socat.
struct Pty {
  int master = -1;
  int slave = -1;
  std::string path;
  Pty() {
    std::array<char, 128> name{};
    if (openpty(&master, &slave, name.data(), nullptr, nullptr) == 0) path = name.data();
  }
  ~Pty() {
    close(master);
    close(slave);
  }
};

TEST(SerialLine, RawWhileOpenAndSettingsBackAfter) {
  Pty pty;
  ASSERT_FALSE(pty.path.empty());
  termios before{};
  ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
  ASSERT_NE(before.c_lflag & ICANON, 0U);
  {
    line::Opened opened = line::openSerial(pty.path, {115200, line::Parity::Odd, 2});
    ASSERT_TRUE(opened.line) << line::systemMessage(opened.error.systemError);
    termios during{};
    ASSERT_EQ(tcgetattr(pty.slave, &during), 0);
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0U);
    EXPECT_EQ(during.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    // (A pseudo-terminal keeps neither parity nor stop bits: no test here.)
    EXPECT_EQ(cfgetospeed(&during), static_cast<speed_t>(B115200));
    // Taken for the tool alone: a second open is refused while it lives.
    const line::Opened second = line::openSerial(pty.path, {});
    EXPECT_FALSE(second.line);
    EXPECT_EQ(second.error.fault, line::Fault::Busy);

    // Bytes both ways, and the wait that ends at the deadline.
    const std::array<std::uint8_t, 3> request{1, 2, 3};
    ASSERT_FALSE(opened.line->send(request).failed());
    std::array<std::uint8_t, 8> seen{};
    ASSERT_EQ(read(pty.master, seen.data(), seen.size()), 3);
    EXPECT_EQ(seen[2], 3);
    ASSERT_EQ(write(pty.master, "\x05\x06", 2), 2);
    std::array<std::uint8_t, 8> got{};
    const line::Line::Received received = opened.line->receive(got, line::nowMicros() + 2000000);
    EXPECT_EQ(received.count, 2U);
    EXPECT_EQ(got[1], 6);
    const line::Line::Received none = opened.line->receive(got, line::nowMicros() + 20000);
    EXPECT_EQ(none.count, 0U);
    EXPECT_FALSE(none.error.failed());
  }
  termios after{};
  ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
  // Nothing stays locked: the port opens again.
  EXPECT_TRUE(line::openSerial(pty.path, {}).line);
}

TEST(SerialLine, PortLockedByAnotherProgramIsBusy) {
  Pty pty;
  const int other = open(pty.path.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  const line::Opened opened = line::openSerial(pty.path, {});
  EXPECT_FALSE(opened.line);
  EXPECT_EQ(opened.error.fault, line::Fault::Busy);
  close(other);
}

TEST(SerialLine, WhatIsNoSerialLineIsRefused) {
  char file[] = "/tmp/line_test_XXXXXX";
  const int fd = mkstemp(file);
  ASSERT_GE(fd, 0);
  close(fd);
  struct Case {
    const char* path;
    line::Fault fault;
  };
  const std::array<Case, 4> cases{{
      {file, line::Fault::NotASerialLine},
      {"/dev/null", line::Fault::NotASerialLine},
      {"/tmp", line::Fault::NotASerialLine},
      {"/dev/no-such-port", line::Fault::NotFound},
  }};
  for (const Case& c : cases) {
    const line::Opened opened = line::openSerial(c.path, {});
    EXPECT_FALSE(opened.line) << c.path;
    EXPECT_EQ(opened.error.fault, c.fault) << c.path;
  }
  unlink(file);
}

TEST(SerialLine, OtherEndClosedEndsTheWaitAsClosed) {
  Pty pty;
  line::Opened opened = line::openSerial(pty.path, {});
  ASSERT_TRUE(opened.line);
  close(pty.master);
  pty.master = -1;
  std::array<std::uint8_t, 8> got{};
  const line::Line::Received received = opened.line->receive(got, line::nowMicros() + 5000000);
  EXPECT_EQ(received.count, 0U);
  EXPECT_EQ(received.error.fault, line::Fault::Closed);
}

TEST(SerialLine, EverySpeedTheSystemNamesIsSet) {
  struct SpeedCase {
    std::uint32_t baud;
    speed_t speed;
  };
  const std::array<SpeedCase, 16> cases{{{50, B50},
                                         {75, B75},
                                         {110, B110},
                                         {134, B134},
                                         {150, B150},
                                         {200, B200},
                                         {300, B300},
                                         {600, B600},
                                         {1800, B1800},
                                         {19200, B19200},
                                         {1152000, B1152000},
                                         {1500000, B1500000},
                                         {2000000, B2000000},
                                         {2500000, B2500000},
                                         {3000000, B3000000},
                                         {4000000, B4000000}}};
  for (const SpeedCase& c : cases) {
    Pty pty;
    const line::Opened opened = line::openSerial(pty.path, {c.baud, line::Parity::Even, 1});
    ASSERT_TRUE(opened.line) << c.baud;
    termios set{};
    ASSERT_EQ(tcgetattr(pty.slave, &set), 0);
    EXPECT_EQ(cfgetospeed(&set), c.speed) << c.baud;
    EXPECT_EQ(cfgetispeed(&set), c.speed) << c.baud;
  }
}

TEST(SerialLine, SpeedTheDeviceCannotTakeIsRefused) {
  Pty pty;
  const line::Opened opened = line::openSerial(pty.path, {12345, line::Parity::Even, 1});
  EXPECT_FALSE(opened.line);
  EXPECT_EQ(opened.error.fault, line::Fault::BadSettings);
  // And the refusal leaves the port free.
  EXPECT_TRUE(line::openSerial(pty.path, {}).line);
}

TEST(TcpLine, NobodyListeningIsRefused) {
  // Port 1 on the loopback: nothing listens there on a test machine.
  const line::Opened opened = line::openTcp({"127.0.0.1", 1}, line::nowMicros() + 2000000);
  EXPECT_FALSE(opened.line);
  EXPECT_EQ(opened.error.fault, line::Fault::Refused);
}

}  // namespace

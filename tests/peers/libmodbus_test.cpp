// The requests that crc16calc builds against those libmodbus sends: each
// function libmodbus has a call for (1 to 6, 15, 16, 17, 22, 23), and the
// others' written by hand and sent raw through libmodbus, in RTU
// on a pseudo-terminal and in TCP to a socket on 127.0.0.1, the bytes it
// writes read back at the other end and compared with crc16calc's frame
// of the same operands.
#include <arpa/inet.h>
#include <fcntl.h>
#include <modbus.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cli/frame_request.hpp"
#include "modbus/framing.hpp"
#include "modbus/modbus.hpp"
#include "support/loopback_listener.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

// One request: the libmodbus call that sends it, and crc16calc's operands
// for it after ESCLAVE.
struct RequestCase {
  const char* name;
  std::function<int(modbus_t*)> send;
  std::vector<std::string> operands;
};

constexpr int kSlave = 17;

// Sends the PDU after the slave as libmodbus frames it, then waits for a
// confirmation: -1 when none comes.
int sendRaw(modbus_t* ctx, std::vector<std::uint8_t> pdu) {
  pdu.insert(pdu.begin(), static_cast<std::uint8_t>(kSlave));
  if (modbus_send_raw_request(ctx, pdu.data(), static_cast<int>(pdu.size())) < 0) return 0;
  std::array<std::uint8_t, MODBUS_MAX_ADU_LENGTH> reply{};
  return modbus_receive_confirmation(ctx, reply.data());
}

const std::vector<RequestCase>& requestCases() {
  static const std::vector<RequestCase> cases{
      {"ReadCoils",
       [](modbus_t* ctx) {
         std::array<std::uint8_t, 64> bits{};
         return modbus_read_bits(ctx, 19, 37, bits.data());
       },
       {"1", "19", "37"}},
      {"ReadDiscreteInputs",
       [](modbus_t* ctx) {
         std::array<std::uint8_t, 64> bits{};
         return modbus_read_input_bits(ctx, 196, 22, bits.data());
       },
       {"2", "196", "22"}},
      {"ReadHoldingRegisters",
       [](modbus_t* ctx) {
         std::array<std::uint16_t, 8> words{};
         return modbus_read_registers(ctx, 107, 3, words.data());
       },
       {"3", "107", "3"}},
      {"ReadInputRegisters",
       [](modbus_t* ctx) {
         std::array<std::uint16_t, 8> words{};
         return modbus_read_input_registers(ctx, 8, 1, words.data());
       },
       {"4", "8", "1"}},
      {"WriteSingleCoil", [](modbus_t* ctx) { return modbus_write_bit(ctx, 172, 1); }, {"5", "172", "0xFF00"}},
      {"WriteSingleRegister", [](modbus_t* ctx) { return modbus_write_register(ctx, 1, 3); }, {"6", "1", "3"}},
      {"WriteMultipleCoils",
       [](modbus_t* ctx) {
         const std::array<std::uint8_t, 10> bits{1, 0, 1, 1, 0, 0, 1, 1, 1, 0};
         return modbus_write_bits(ctx, 19, 10, bits.data());
       },
       {"15", "19", "1", "0", "1", "1", "0", "0", "1", "1", "1", "0"}},
      {"WriteMultipleRegisters",
       [](modbus_t* ctx) {
         const std::array<std::uint16_t, 2> words{10, 258};
         return modbus_write_registers(ctx, 1, 2, words.data());
       },
       {"16", "1", "10", "258"}},
      {"ReportServerId",
       [](modbus_t* ctx) {
         std::array<std::uint8_t, 64> id{};
         return modbus_report_slave_id(ctx, 64, id.data());
       },
       {"17"}},
      {"MaskWriteRegister",
       [](modbus_t* ctx) { return modbus_mask_write_register(ctx, 4, 0xF2, 0x25); },
       {"22", "4", "0xF2", "0x25"}},
      // libmodbus takes the write first; the frame carries the read first.
      {"ReadWriteRegisters",
       [](modbus_t* ctx) {
         const std::array<std::uint16_t, 3> written{255, 255, 255};
         std::array<std::uint16_t, 8> read{};
         return modbus_write_and_read_registers(ctx, 14, 3, written.data(), 3, 6, read.data());
       },
       {"23", "3", "6", "14", "255", "255", "255"}},
      // The functions libmodbus has no call for: the request written by hand
      // from the protocol's layout, sent raw (libmodbus adds the slave's
      // framing), then the confirmation that never comes awaited.
      {"ReadExceptionStatus", [](modbus_t* ctx) { return sendRaw(ctx, {0x07}); }, {"7"}},
      {"DiagnosticsReturnQueryData",
       [](modbus_t* ctx) {
         return sendRaw(ctx, {0x08, 0x00, 0x00, 0xA5, 0x37});
       },
       {"8", "0", "0xA537"}},
      {"DiagnosticsBusMessageCount",
       [](modbus_t* ctx) {
         return sendRaw(ctx, {0x08, 0x00, 0x0B, 0x00, 0x00});
       },
       {"8", "11", "0"}},
      {"GetCommEventCounter", [](modbus_t* ctx) { return sendRaw(ctx, {0x0B}); }, {"11"}},
      {"GetCommEventLog", [](modbus_t* ctx) { return sendRaw(ctx, {0x0C}); }, {"12"}},
      {"ReadFileRecord",
       [](modbus_t* ctx) {
         return sendRaw(
             ctx, {0x14, 0x0E, 0x06, 0x00, 0x04, 0x00, 0x01, 0x00, 0x02, 0x06, 0x00, 0x03, 0x00, 0x09, 0x00, 0x02});
       },
       {"20", "4", "1", "2", "3", "9", "2"}},
      {"WriteFileRecord",
       [](modbus_t* ctx) {
         return sendRaw(ctx,
                        {0x15, 0x0D, 0x06, 0x00, 0x04, 0x00, 0x07, 0x00, 0x03, 0x06, 0xAF, 0x04, 0xBE, 0x10, 0x0D});
       },
       {"21", "4", "7", "0x06AF", "0x04BE", "0x100D"}},
      {"ReadFifoQueue",
       [](modbus_t* ctx) {
         return sendRaw(ctx, {0x18, 0x04, 0xDE});
       },
       {"24", "1246"}},
      {"ReadDeviceIdentification",
       [](modbus_t* ctx) {
         return sendRaw(ctx, {0x2B, 0x0E, 0x01, 0x00});
       },
       {"43", "14", "1", "0"}},
  };
  return cases;
}

// crc16calc's frame of the operands in the framing.
Bytes ourFrame(const RequestCase& c, modbus::Framing framing, std::uint16_t transaction) {
  std::vector<std::string> operands{std::to_string(kSlave)};
  operands.insert(operands.end(), c.operands.begin(), c.operands.end());
  const cli::BuiltRequest built = cli::buildRequest(operands, {});
  EXPECT_EQ(built.fault, "");
  return modbus::encodeFrame(modbus::frameBytes(built.frame), framing, transaction);
}

// What arrives on `fd` until `size` bytes have, or nothing more comes for
// a second (a frame shorter than ours).
Bytes readUpTo(int fd, std::size_t size) {
  Bytes bytes;
  while (bytes.size() < size) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, 1000) <= 0) break;
    std::array<std::uint8_t, 512> piece{};
    const ssize_t n = read(fd, piece.data(), piece.size());
    if (n <= 0) break;
    bytes.insert(bytes.end(), piece.begin(), piece.begin() + n);
  }
  return bytes;
}

// libmodbus waits for the reply that never comes only this long.
void shortTimeout(modbus_t* ctx) { modbus_set_response_timeout(ctx, 0, 1000); }

class LibmodbusRequests : public testing::TestWithParam<RequestCase> {};

TEST_P(LibmodbusRequests, AreTheBytesOfCrc16calcInRtu) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const std::string name = ttyname(slave);
  modbus_t* ctx = modbus_new_rtu(name.c_str(), 19200, 'E', 8, 1);
  ASSERT_NE(ctx, nullptr);
  modbus_set_slave(ctx, kSlave);
  ASSERT_EQ(modbus_connect(ctx), 0) << modbus_strerror(errno);
  shortTimeout(ctx);
  EXPECT_EQ(GetParam().send(ctx), -1);  // no slave answers
  const Bytes expected = ourFrame(GetParam(), modbus::Framing::Rtu, 0);
  EXPECT_EQ(readUpTo(master, expected.size()), expected);
  modbus_close(ctx);
  modbus_free(ctx);
  close(slave);
  close(master);
}

TEST_P(LibmodbusRequests, AreTheBytesOfCrc16calcInTcp) {
  const testsupport::LoopbackListener listener;
  ASSERT_TRUE(listener.listening());
  modbus_t* ctx = modbus_new_tcp("127.0.0.1", listener.port());
  ASSERT_NE(ctx, nullptr);
  modbus_set_slave(ctx, kSlave);
  ASSERT_EQ(modbus_connect(ctx), 0) << modbus_strerror(errno);
  const int connection = accept(listener.fd(), nullptr, nullptr);
  ASSERT_GE(connection, 0);
  shortTimeout(ctx);
  EXPECT_EQ(GetParam().send(ctx), -1);  // no server answers
  const Bytes sent = readUpTo(connection, ourFrame(GetParam(), modbus::Framing::Tcp, 0).size());
  ASSERT_GE(sent.size(), 2U);
  // The transaction identifier is libmodbus' own count: taken as it is.
  const auto transaction = static_cast<std::uint16_t>(sent[0] << 8U | sent[1]);
  EXPECT_EQ(sent, ourFrame(GetParam(), modbus::Framing::Tcp, transaction));
  modbus_close(ctx);
  modbus_free(ctx);
  close(connection);
}

INSTANTIATE_TEST_SUITE_P(Functions, LibmodbusRequests, testing::ValuesIn(requestCases()),
                         [](const testing::TestParamInfo<RequestCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace

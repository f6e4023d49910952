// Where a frame ends, told from its first bytes: frames written by hand from
// the protocol's layouts, every prefix of each.
#include "modbus/functions.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace modbus {
namespace {

using Status = FrameLength::Status;

struct LengthCase {
  const char* name;
  Framing framing;
  std::vector<std::uint8_t> frame;  // a whole frame, its check included (any bytes: only lengths count)
  bool request;                     // the frame has this length read as a request
  bool reply;                       // and read as a reply
};

std::vector<std::uint8_t> text(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

class Lengths : public testing::TestWithParam<LengthCase> {};

// The readings that fit are Complete at the frame's size, the others not;
// in those that fit, a prefix either knows that size already or asks for
// more, never past the end.
TEST_P(Lengths, WholeFrameCompleteAndEveryPrefixAsksForMore) {
  const LengthCase& c = GetParam();
  const std::span<const std::uint8_t> frame(c.frame);
  const FrameLength whole{Status::Complete, frame.size()};
  const FrameLengths lengths = frameLengths(frame, c.framing);
  EXPECT_EQ(lengths.request == whole, c.request);
  EXPECT_EQ(lengths.reply == whole, c.reply);
  for (std::size_t size = 0; size < frame.size(); ++size) {
    const FrameLengths part = frameLengths(frame.first(size), c.framing);
    for (const auto& [length, fits] : {std::pair{part.request, c.request}, std::pair{part.reply, c.reply}}) {
      if (!fits) continue;
      // Known early once a count or a header has arrived, never wrong.
      if (length.status == Status::Complete) {
        EXPECT_EQ(length.bytes, frame.size()) << "prefix of " << size;
        continue;
      }
      ASSERT_EQ(length.status, Status::NeedMore) << "prefix of " << size;
      EXPECT_GT(length.bytes, size);
      EXPECT_LE(length.bytes, frame.size());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, Lengths,
    testing::Values(
        LengthCase{"ReadWordsRequest", Framing::Rtu, {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A, 0xC5, 0xCD}, true, false},
        LengthCase{"ReadWordsReply", Framing::Rtu, {0x01, 0x03, 0x04, 0x00, 0x0A, 0x01, 0x02, 0xAA, 0xBB}, false, true},
        // Three bytes of coils: as long as a request, both complete.
        LengthCase{"ReadCoilsBoth", Framing::Rtu, {0x01, 0x01, 0x03, 0x00, 0x01, 0x02, 0xAA, 0xBB}, true, true},
        LengthCase{"WriteRegisterEcho", Framing::Rtu, {0x11, 0x06, 0x00, 0x01, 0x00, 0x03, 0x9A, 0x9B}, true, true},
        LengthCase{"WriteWordsRequest",
                   Framing::Rtu,
                   {0x11, 0x10, 0x00, 0x01, 0x00, 0x02, 0x04, 0x00, 0x0A, 0x01, 0x02, 0xC6, 0xF0},
                   true,
                   false},
        LengthCase{"ExceptionStatusRequest", Framing::Rtu, {0x11, 0x07, 0x4C, 0x22}, true, false},
        LengthCase{"ExceptionStatusReply", Framing::Rtu, {0x11, 0x07, 0x6D, 0x63, 0x7F}, false, true},
        LengthCase{"DiagnosticRestart", Framing::Rtu, {0x01, 0x08, 0x00, 0x01, 0xFF, 0x00, 0xAA, 0xBB}, true, true},
        LengthCase{"EventCounterReply", Framing::Rtu, {0x01, 0x0B, 0xFF, 0xFF, 0x01, 0x08, 0xAA, 0xBB}, false, true},
        LengthCase{"EventLogReply",
                   Framing::Rtu,
                   {0x01, 0x0C, 0x08, 0x00, 0x00, 0x01, 0x08, 0x01, 0x21, 0x20, 0x00, 0xAA, 0xBB},
                   false,
                   true},
        LengthCase{"ReportServerIdReply", Framing::Rtu, {0x01, 0x11, 0x02, 0x42, 0xFF, 0xAA, 0xBB}, false, true},
        LengthCase{"FileReadRequest",
                   Framing::Rtu,
                   {0x01, 0x14, 0x07, 0x06, 0x00, 0x04, 0x00, 0x01, 0x00, 0x02, 0xAA, 0xBB},
                   true,
                   true},
        LengthCase{"MaskWrite", Framing::Rtu, {0x01, 0x16, 0x00, 0x04, 0x00, 0xF2, 0x00, 0x25, 0xAA, 0xBB}, true, true},
        LengthCase{"ReadWriteRequest",
                   Framing::Rtu,
                   {0x01, 0x17, 0x00, 0x03, 0x00, 0x06, 0x00, 0x0E, 0x00, 0x01, 0x02, 0x00, 0xFF, 0xAA, 0xBB},
                   true,
                   false},
        LengthCase{"FifoReply",
                   Framing::Rtu,
                   {0x01, 0x18, 0x00, 0x06, 0x00, 0x02, 0x01, 0xB8, 0x12, 0x84, 0xAA, 0xBB},
                   false,
                   true},
        LengthCase{"DeviceIdRequest", Framing::Rtu, {0x01, 0x2B, 0x0E, 0x01, 0x00, 0xAA, 0xBB}, true, false},
        LengthCase{
            "DeviceIdReply",
            Framing::Rtu,
            {0x01, 0x2B, 0x0E, 0x01, 0x01, 0x00, 0x00, 0x02, 0x00, 0x03, 'A', 'B', 'C', 0x01, 0x01, '7', 0xAA, 0xBB},
            false,
            true},
        LengthCase{"Exception", Framing::Rtu, {0x0A, 0x81, 0x02, 0xB0, 0x53}, false, true},
        LengthCase{"Tcp",
                   Framing::Tcp,
                   {0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x01, 0x03, 0x00, 0x00, 0x00, 0x0A},
                   true,
                   true},
        LengthCase{"Ascii", Framing::Ascii, text(":01030000000AF2\r\n"), true, true}),
    [](const testing::TestParamInfo<LengthCase>& param) { return param.param.name; });

struct OtherCase {
  const char* name;
  Framing framing;
  std::vector<std::uint8_t> prefix;
  FrameLengths lengths;
};

class Others : public testing::TestWithParam<OtherCase> {};

TEST_P(Others, AreToldAsTheyAre) {
  const OtherCase& c = GetParam();
  EXPECT_EQ(frameLengths(c.prefix, c.framing), c.lengths);
}

constexpr FrameLength kNotAFrame{Status::NotAFrame, 0};

INSTANTIATE_TEST_SUITE_P(
    Cases, Others,
    testing::Values(
        // 8's return query data echoes any number of bytes: only silence ends it.
        OtherCase{
            "QueryData", Framing::Rtu, {0x01, 0x08, 0x00, 0x00, 0xA5, 0x37}, {{Status::Open, 6}, {Status::Open, 6}}},
        OtherCase{"UnknownFunction", Framing::Rtu, {0x01, 0x41, 0x00}, {kNotAFrame, kNotAFrame}},
        OtherCase{"OtherMeiType", Framing::Rtu, {0x01, 0x2B, 0x0D, 0x00}, {kNotAFrame, kNotAFrame}},
        OtherCase{"TcpProtocolNotZero", Framing::Tcp, {0x00, 0x01, 0x00, 0x01}, {kNotAFrame, kNotAFrame}},
        OtherCase{
            "TcpLengthTooShort", Framing::Tcp, {0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x01}, {kNotAFrame, kNotAFrame}},
        OtherCase{"TcpLengthTooLong", Framing::Tcp, {0x00, 0x01, 0x00, 0x00, 0x00, 0xFF}, {kNotAFrame, kNotAFrame}},
        OtherCase{"AsciiWithoutColon", Framing::Ascii, text("0103"), {kNotAFrame, kNotAFrame}},
        OtherCase{"AsciiNotHex", Framing::Ascii, text(":01G3"), {kNotAFrame, kNotAFrame}},
        OtherCase{"AsciiOddDigits", Framing::Ascii, text(":01030\r\n"), {kNotAFrame, kNotAFrame}},
        OtherCase{"AsciiCrWithoutLf", Framing::Ascii, text(":010300FC\r:"), {kNotAFrame, kNotAFrame}}),
    [](const testing::TestParamInfo<OtherCase>& param) { return param.param.name; });

// Every code of the table is found, and only those.
TEST(FunctionTable, FindsEachCodeItHoldsAndNoOther) {
  std::vector<int> codes;
  for (int code = 0; code < 256; ++code) {
    const FunctionLayout* layout = findFunction(static_cast<std::uint8_t>(code));
    if (layout != nullptr) {
      EXPECT_EQ(layout->code, code);
      codes.push_back(code);
    }
  }
  EXPECT_EQ(codes, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 15, 16, 17, 20, 21, 22, 23, 24, 43}));
}

}  // namespace
}  // namespace modbus

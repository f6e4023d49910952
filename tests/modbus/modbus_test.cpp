// Frames of every public function read back against the byte layouts of
// the protocol's requests, replies and exceptions, written out by hand.
#include "modbus/modbus.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace modbus {
namespace {

using Kind = Frame::Kind;

struct ReadingCase {
  const char* name;
  std::vector<std::uint8_t> body;  // slave and PDU, no framing
  std::vector<Kind> kinds;         // the readings, in order
  // The first reading's fields (byte counts left out) and data.
  std::vector<std::uint16_t> fields;
  std::vector<std::uint8_t> data;
};

// Names the case where gtest prints it.
void PrintTo(const ReadingCase& c, std::ostream* os) { *os << c.name; }

// The layout's fields as the bytes hold them, read straight from the
// bytes: the oracle of fieldsAsSent().
std::vector<std::uint16_t> fieldsInBytes(const std::vector<std::uint8_t>& bytes, const PduLayout& layout) {
  std::vector<std::uint16_t> values;
  std::size_t at = 2;
  for (const Field& field : layout.fieldList()) {
    const bool one = field.kind == FieldKind::Byte || field.kind == FieldKind::ByteCount;
    values.push_back(static_cast<std::uint16_t>(one ? bytes.at(at) : bytes.at(at) << 8U | bytes.at(at + 1)));
    at += one ? 1 : 2;
  }
  values.resize(kMaxLayoutFields);
  return values;
}

class Readings : public testing::TestWithParam<ReadingCase> {};

TEST_P(Readings, FitTheLayoutsAndRebuildTheSameBytes) {
  const ReadingCase& c = GetParam();
  const std::vector<Frame> readings = readFrame(c.body);
  std::vector<Kind> kinds;
  for (const Frame& reading : readings) {
    kinds.push_back(reading.kind);
    EXPECT_EQ(frameBytes(reading), c.body);
    if (const PduLayout* layout = layoutOf(reading)) {
      const std::array<std::uint16_t, kMaxLayoutFields> sent = fieldsAsSent(reading);
      EXPECT_EQ(std::vector<std::uint16_t>(sent.begin(), sent.end()), fieldsInBytes(c.body, *layout));
    }
  }
  ASSERT_EQ(kinds, c.kinds);
  if (readings.empty()) return;
  EXPECT_EQ(readings.front().fields, c.fields);
  EXPECT_EQ(readings.front().data, c.data);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, Readings,
    testing::Values(
        ReadingCase{"ReadWordsRequest", {0x11, 0x03, 0x00, 0x6B, 0x00, 0x03}, {Kind::Request}, {0x6B, 3}, {}},
        ReadingCase{"ReadWordsReply",
                    {0x11, 0x03, 0x06, 0x02, 0x2B, 0x00, 0x00, 0x00, 0x64},
                    {Kind::Reply},
                    {},
                    {0x02, 0x2B, 0x00, 0x00, 0x00, 0x64}},
        // Three bytes of coils make as many bytes as a request.
        ReadingCase{
            "ReadCoilsBoth", {0x01, 0x01, 0x03, 0x00, 0x01, 0x02}, {Kind::Request, Kind::Reply}, {0x0300, 0x0102}, {}},
        ReadingCase{
            "WriteCoilEcho", {0x11, 0x05, 0x00, 0xAC, 0xFF, 0x00}, {Kind::Request, Kind::Reply}, {0xAC, 0xFF00}, {}},
        ReadingCase{"WriteCoilsRequest",
                    {0x11, 0x0F, 0x00, 0x13, 0x00, 0x0A, 0x02, 0xCD, 0x01},
                    {Kind::Request},
                    {0x13, 10},
                    {0xCD, 0x01}},
        ReadingCase{"WriteRegistersReply", {0x11, 0x10, 0x00, 0x01, 0x00, 0x02}, {Kind::Reply}, {1, 2}, {}},
        ReadingCase{"ExceptionStatusRequest", {0x11, 0x07}, {Kind::Request}, {}, {}},
        ReadingCase{"ExceptionStatusReply", {0x11, 0x07, 0x6D}, {Kind::Reply}, {0x6D}, {}},
        ReadingCase{
            "DiagnosticEcho", {0x01, 0x08, 0x00, 0x01, 0xFF, 0x00}, {Kind::Request, Kind::Reply}, {1}, {0xFF, 0x00}},
        // Return query data echoes any number of bytes.
        ReadingCase{"DiagnosticQueryData",
                    {0x01, 0x08, 0x00, 0x00, 0xA5, 0x37, 0x42},
                    {Kind::Request, Kind::Reply},
                    {0},
                    {0xA5, 0x37, 0x42}},
        ReadingCase{"EventCounterReply", {0x11, 0x0B, 0xFF, 0xFF, 0x01, 0x08}, {Kind::Reply}, {0xFFFF, 0x108}, {}},
        ReadingCase{"EventLogReply",
                    {0x11, 0x0C, 0x08, 0x00, 0x00, 0x01, 0x08, 0x01, 0x21, 0x20, 0x00},
                    {Kind::Reply},
                    {0, 0x108, 0x121},
                    {0x20, 0x00}},
        ReadingCase{"ReportServerIdReply", {0x11, 0x11, 0x02, 0x42, 0xFF}, {Kind::Reply}, {}, {0x42, 0xFF}},
        ReadingCase{
            "FileReadRequest",
            {0x01, 0x14, 0x0E, 0x06, 0x00, 0x04, 0x00, 0x01, 0x00, 0x02, 0x06, 0x00, 0x03, 0x00, 0x09, 0x00, 0x02},
            // Its bytes also make two sub-replies of 6 bytes.
            {Kind::Request, Kind::Reply},
            {},
            {0x06, 0x00, 0x04, 0x00, 0x01, 0x00, 0x02, 0x06, 0x00, 0x03, 0x00, 0x09, 0x00, 0x02}},
        ReadingCase{"FileReadReply",
                    {0x01, 0x14, 0x0C, 0x05, 0x06, 0x0D, 0xFE, 0x00, 0x20, 0x05, 0x06, 0x33, 0xCD, 0x00, 0x40},
                    {Kind::Reply},
                    {},
                    {0x05, 0x06, 0x0D, 0xFE, 0x00, 0x20, 0x05, 0x06, 0x33, 0xCD, 0x00, 0x40}},
        ReadingCase{"FileWriteEcho",
                    {0x01, 0x15, 0x0D, 0x06, 0x00, 0x04, 0x00, 0x07, 0x00, 0x03, 0x06, 0xAF, 0x04, 0xBE, 0x10, 0x0D},
                    {Kind::Request, Kind::Reply},
                    {},
                    {0x06, 0x00, 0x04, 0x00, 0x07, 0x00, 0x03, 0x06, 0xAF, 0x04, 0xBE, 0x10, 0x0D}},
        ReadingCase{"MaskWrite",
                    {0x01, 0x16, 0x00, 0x04, 0x00, 0xF2, 0x00, 0x25},
                    {Kind::Request, Kind::Reply},
                    {4, 0xF2, 0x25},
                    {}},
        ReadingCase{
            "ReadWriteRequest",
            {0x01, 0x17, 0x00, 0x03, 0x00, 0x06, 0x00, 0x0E, 0x00, 0x03, 0x06, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF},
            {Kind::Request},
            {3, 6, 14, 3},
            {0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF}},
        ReadingCase{"FifoReply",
                    {0x01, 0x18, 0x00, 0x06, 0x00, 0x02, 0x01, 0xB8, 0x12, 0x84},
                    {Kind::Reply},
                    {2},
                    {0x01, 0xB8, 0x12, 0x84}},
        ReadingCase{"DeviceIdRequest", {0x01, 0x2B, 0x0E, 0x01, 0x00}, {Kind::Request}, {14, 1, 0}, {}},
        ReadingCase{"DeviceIdReply",
                    {0x01, 0x2B, 0x0E, 0x01, 0x01, 0x00, 0x00, 0x02, 0x00, 0x02, 'A', 'B', 0x01, 0x01, '7'},
                    {Kind::Reply},
                    {14, 1, 1, 0, 0, 2},
                    {0x00, 0x02, 'A', 'B', 0x01, 0x01, '7'}},
        ReadingCase{"Exception", {0x0A, 0x81, 0x02}, {Kind::Exception}, {}, {}},
        // No reading: an unknown function, a wrong length, an odd word
        // count, sub-requests or objects that do not fill the data.
        ReadingCase{"UnknownFunction", {0x01, 0x41, 0x00}, {}, {}, {}},
        ReadingCase{"WrongLength", {0x01, 0x03, 0x00, 0x00, 0x00}, {}, {}, {}},
        ReadingCase{"OddWordBytes", {0x01, 0x03, 0x01, 0x2A}, {}, {}, {}},
        ReadingCase{"ExceptionTooLong", {0x01, 0x83, 0x02, 0x00}, {}, {}, {}},
        ReadingCase{"FileRequestCut", {0x01, 0x14, 0x06, 0x06, 0x00, 0x04, 0x00, 0x01, 0x00}, {}, {}, {}},
        ReadingCase{"ObjectPastTheEnd", {0x01, 0x2B, 0x0E, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x05, 'A'}, {}, {}, {}},
        ReadingCase{"OtherMeiType", {0x01, 0x2B, 0x0D, 0x01, 0x00}, {}, {}, {}},
        // One object more than announced: the count ends the frame before it.
        ReadingCase{
            "ObjectNotAnnounced", {0x01, 0x2B, 0x0E, 0x01, 0x01, 0x00, 0x00, 0x00, 0x01, 0x01, 'A'}, {}, {}, {}}),
    [](const testing::TestParamInfo<ReadingCase>& param) { return std::string(param.param.name); });

struct RemarkCase {
  const char* name;
  std::vector<std::uint8_t> body;
  std::vector<Remark> remarks;  // of the first reading
};

class Remarks : public testing::TestWithParam<RemarkCase> {};

TEST_P(Remarks, NameWhatTheReadingBreaks) {
  const std::vector<Frame> readings = readFrame(GetParam().body);
  ASSERT_FALSE(readings.empty());
  EXPECT_EQ(protocolRemarks(readings.front()), GetParam().remarks);
}

using Code = Remark::Code;

INSTANTIATE_TEST_SUITE_P(
    Cases, Remarks,
    testing::Values(
        RemarkCase{"WithinTheLimits", {0x01, 0x03, 0x00, 0x00, 0x00, 0x7D}, {}},
        RemarkCase{
            "TooManyWords", {0x01, 0x03, 0x00, 0x00, 0x00, 0x7E}, {{Code::OutOfRange, FieldId::Quantity, 126, 1, 125}}},
        RemarkCase{
            "PastTheLastAddress", {0x01, 0x03, 0xFF, 0xFF, 0x00, 0x02}, {{Code::PastLastAddress, FieldId::Address, 2}}},
        RemarkCase{"CoilValue", {0x01, 0x05, 0x00, 0x01, 0x12, 0x34}, {{Code::CoilValue, FieldId::Value, 0x1234}}},
        RemarkCase{"CountAndBytesDisagree",
                   {0x01, 0x10, 0x00, 0x00, 0x00, 0x02, 0x02, 0x00, 0x01},
                   {{Code::CountDisagrees, FieldId::Quantity, 2, 0, 4}}},
        RemarkCase{"ReadWriteTooMany",
                   {0x01, 0x17, 0x00, 0x00, 0x00, 0x7E, 0x00, 0x00, 0x00, 0x01, 0x02, 0x00, 0x01},
                   {{Code::OutOfRange, FieldId::ReadQuantity, 126, 1, 125}}},
        RemarkCase{
            "FifoTooLong",
            {0x01, 0x18, 0x00, 0x02, 0x00, 0x20},
            {{Code::OutOfRange, FieldId::FifoCount, 32, 0, 31}, {Code::CountDisagrees, FieldId::FifoCount, 0, 0, 64}}},
        RemarkCase{"BroadcastWrite", {0x00, 0x06, 0x00, 0x01, 0x00, 0x03}, {{Code::BroadcastNoReply}}},
        RemarkCase{"BroadcastRead", {0x00, 0x03, 0x00, 0x00, 0x00, 0x01}, {{Code::BroadcastRead}}},
        RemarkCase{"ReplyFromBroadcast", {0x00, 0x03, 0x02, 0x00, 0x01}, {{Code::ReplyFromBroadcast}}},
        RemarkCase{"ReservedSlave", {0xF8, 0x07}, {{Code::ReservedSlave, FieldId::None, 248}}},
        RemarkCase{"UnknownException", {0x01, 0x83, 0x07}, {{Code::UnknownException, FieldId::None, 7}}},
        RemarkCase{"UnknownSubFunction",
                   {0x01, 0x08, 0x00, 0x05, 0x00, 0x00},
                   {{Code::SubFunctionUnknown, FieldId::SubFunction, 5}}},
        RemarkCase{"FileReferenceType",
                   {0x01, 0x14, 0x07, 0x05, 0x00, 0x04, 0x27, 0x10, 0x00, 0x02},
                   {{Code::ReferenceType, FieldId::None, 5, 1}, {Code::RecordNumber, FieldId::None, 10000, 1}}}),
    [](const testing::TestParamInfo<RemarkCase>& param) { return std::string(param.param.name); });

// Each function of the table, its request and its reply built from fields
// and read back: the same reading among the readings.
TEST(RoundTrip, EveryFunctionsRequestAndReplyReadBackAsBuilt) {
  const std::vector<Frame> frames{
      makeFrame(Kind::Request, 1, 1, {0, 16}),
      makeFrame(Kind::Reply, 1, 2, {}, {0xAA, 0x01}),
      makeFrame(Kind::Reply, 1, 4, {}, {0x00, 0x01}),
      makeFrame(Kind::Request, 1, 6, {1, 2}),
      makeFrame(Kind::Request, 1, 7, {}),
      makeFrame(Kind::Reply, 1, 8, {2}, {0x00, 0x00}),
      makeFrame(Kind::Request, 1, 11, {}),
      makeFrame(Kind::Reply, 1, 12, {0, 1, 2}, {0x20}),
      makeFrame(Kind::Request, 1, 15, {0, 3}, {0x05}),
      makeFrame(Kind::Request, 1, 16, {0, 1}, {0x12, 0x34}),
      makeFrame(Kind::Reply, 1, 17, {}, {0x01, 0xFF}),
      makeFrame(Kind::Request, 1, 20, {}, {0x06, 0x00, 0x01, 0x00, 0x02, 0x00, 0x01}),
      makeFrame(Kind::Reply, 1, 21, {}, {0x06, 0x00, 0x01, 0x00, 0x02, 0x00, 0x01, 0x12, 0x34}),
      makeFrame(Kind::Request, 1, 22, {1, 2, 3}),
      makeFrame(Kind::Request, 1, 23, {1, 2, 3, 1}, {0x00, 0x07}),
      makeFrame(Kind::Reply, 1, 24, {1}, {0x00, 0x07}),
      makeFrame(Kind::Request, 1, 43, {14, 4, 1}),
      makeFrame(Kind::Reply, 1, 43, {14, 4, 0x81, 0, 0, 1}, {0x01, 0x02, 'P', '1'})};
  for (const Frame& frame : frames) {
    const std::vector<Frame> readings = readFrame(frameBytes(frame));
    EXPECT_NE(std::find(readings.begin(), readings.end(), frame), readings.end()) << "function " << int{frame.function};
    EXPECT_TRUE(protocolRemarks(frame).empty()) << "function " << int{frame.function};
  }
}

TEST(FieldValue, FindsAFieldByNameInItsLayout) {
  const Frame frame = makeFrame(Kind::Request, 1, 23, {10, 2, 20, 1}, {0, 1});
  EXPECT_EQ(fieldValue(frame, FieldId::ReadAddress), 10);
  EXPECT_EQ(fieldValue(frame, FieldId::WriteAddress), 20);
  EXPECT_EQ(fieldValue(frame, FieldId::WriteQuantity), 1);
  EXPECT_EQ(fieldValue(frame, FieldId::Address), std::nullopt);
}

TEST(FieldsAsSent, AreTheFieldsOfTheBytesOfABuiltFrame) {
  const std::vector<Frame> frames = {
      // A missing field is 0, a value past the layout's fields goes
      // before the data and counts in the byte count, a byte field keeps
      // its low byte, a count past 255 keeps its low byte.
      makeFrame(Kind::Request, 1, 16, {5}),
      makeFrame(Kind::Request, 1, 16, {1, 2, 99}, {0x00, 0x01, 0x00, 0x02}),
      makeFrame(Kind::Request, 1, 43, {0x10E, 0x104, 0x101}),
      makeFrame(Kind::Request, 1, 15, {0, 2400}, std::vector<std::uint8_t>(300, 0xAA)),
  };
  for (const Frame& frame : frames) {
    const std::array<std::uint16_t, kMaxLayoutFields> sent = fieldsAsSent(frame);
    EXPECT_EQ(std::vector<std::uint16_t>(sent.begin(), sent.end()), fieldsInBytes(frameBytes(frame), *layoutOf(frame)))
        << "function " << int{frame.function};
  }
  EXPECT_EQ(fieldsAsSent(readFrame(std::vector<std::uint8_t>{0x01, 0x83, 0x02}).at(0)),
            (std::array<std::uint16_t, kMaxLayoutFields>{}));
}

}  // namespace
}  // namespace modbus

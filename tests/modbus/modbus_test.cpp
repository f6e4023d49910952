// Frames read back against the byte layouts of the protocol's requests,
// replies and exceptions, written out by hand.
#include "modbus/modbus.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace modbus {
namespace {

using Kind = Frame::Kind;

struct ReadingCase {
  const char* name;
  std::vector<std::uint8_t> body;  // without the CRC
  std::vector<Kind> kinds;         // the readings, in order
  std::vector<std::string> lines;  // lines that the first reading's description holds
};

// Names the case where gtest prints it.
void PrintTo(const ReadingCase& c, std::ostream* os) { *os << c.name; }

class Readings : public testing::TestWithParam<ReadingCase> {};

TEST_P(Readings, FitTheLayoutsNameTheFieldsAndRebuildTheSameBytes) {
  const ReadingCase& c = GetParam();
  const std::vector<Frame> readings = readFrame(c.body);
  std::vector<Kind> kinds;
  for (const Frame& reading : readings) {
    kinds.push_back(reading.kind);
    EXPECT_EQ(frameBytes(reading), c.body);
  }
  EXPECT_EQ(kinds, c.kinds);
  if (readings.empty()) {
    EXPECT_FALSE(unreadableReason(c.body).empty());
    return;
  }
  const std::vector<std::string> described = describe(readings.front());
  for (const std::string& line : c.lines) {
    EXPECT_NE(std::find(described.begin(), described.end(), line), described.end()) << line;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, Readings,
    testing::Values(ReadingCase{"ReadWordsRequest",
                                {0x11, 0x03, 0x00, 0x6B, 0x00, 0x03},
                                {Kind::Request},
                                {"  esclave : 17", "  fonction : 3, lecture de mots", "  adresse : 107 (0x006B)",
                                 "  nombre de mots : 3"}},
                    ReadingCase{"ReadWordsReply",
                                {0x11, 0x03, 0x06, 0x02, 0x2B, 0x00, 0x00, 0x00, 0x64},
                                {Kind::Reply},
                                {"  nombre d'octets : 6", "  mot 1 : 555 (0x022B)", "  mot 2 : 0 (0x0000)",
                                 "  mot 3 : 100 (0x0064)"}},
                    ReadingCase{"ReadCoilsReply",
                                {0x11, 0x01, 0x05, 0xCD, 0x6B, 0xB2, 0x0E, 0x1B},
                                {Kind::Reply},
                                {"  octet 1 (CD), bits 1 \xc3\xa0 8 : 1 0 1 1 0 0 1 1"}},
                    // Three bytes of coils make eight bytes, as long as a request.
                    ReadingCase{"ReadCoilsBothReadings",
                                {0x01, 0x01, 0x03, 0x00, 0x01, 0x02},
                                {Kind::Request, Kind::Reply},
                                {"  adresse : 768 (0x0300)", "  nombre de bits : 258"}},
                    ReadingCase{"WriteCoilEcho",
                                {0x11, 0x05, 0x00, 0xAC, 0xFF, 0x00},
                                {Kind::Request, Kind::Reply},
                                {"  fonction : 5, \xc3\xa9"
                                 "criture d'un bit",
                                 "  valeur : 0xFF00 : 1, marche"}},
                    ReadingCase{"WriteRegisterEcho",
                                {0x11, 0x06, 0x00, 0x01, 0x00, 0x03},
                                {Kind::Request, Kind::Reply},
                                {"  adresse : 1 (0x0001)", "  valeur : 3 (0x0003)"}},
                    ReadingCase{"WriteCoilsRequest",
                                {0x11, 0x0F, 0x00, 0x13, 0x00, 0x0A, 0x02, 0xCD, 0x01},
                                {Kind::Request},
                                {"  nombre de bits : 10", "  nombre d'octets : 2",
                                 "  octet 2 (01), bits 9 \xc3\xa0 16 : 1 0 - - - - - -"}},
                    ReadingCase{"WriteCoilsReply",
                                {0x11, 0x0F, 0x00, 0x13, 0x00, 0x0A},
                                {Kind::Reply},
                                {"  nombre de bits \xc3\xa9"
                                 "crits : 10"}},
                    ReadingCase{"WriteRegistersRequest",
                                {0x11, 0x10, 0x00, 0x01, 0x00, 0x02, 0x04, 0x00, 0x0A, 0x01, 0x02},
                                {Kind::Request},
                                {"  mot 1 (adresse 1) : 10 (0x000A)", "  mot 2 (adresse 2) : 258 (0x0102)"}},
                    ReadingCase{"WriteRegistersReply",
                                {0x11, 0x10, 0x00, 0x01, 0x00, 0x02},
                                {Kind::Reply},
                                {"  nombre de mots \xc3\xa9"
                                 "crits : 2"}},
                    ReadingCase{"Exception",
                                {0x0A, 0x81, 0x02},
                                {Kind::Exception},
                                {"  fonction : 129 (81), exception de la fonction 1, lecture de bits de sortie",
                                 "  code d'exception : 2, adresse de donn\xc3\xa9"
                                 "es hors de l'esclave"}},
                    // The answer to a test frame of a function the protocol lacks.
                    ReadingCase{"ExceptionOfAnyFunction",
                                {0x01, 0x87, 0x01},
                                {Kind::Exception},
                                {"  fonction : 135 (87), exception de la fonction 7, fonction hors du protocole",
                                 "  code d'exception : 1, fonction non reconnue par l'esclave"}},
                    ReadingCase{"ProtocolRangeNoted",
                                {0x01, 0x03, 0x00, 0x00, 0x00, 0x7E},
                                {Kind::Request},
                                {"  attention : le nombre va de 1 \xc3\xa0 125 pour la fonction 3"}},
                    // No reading: an unknown function, a wrong length, an odd word count.
                    ReadingCase{"UnknownFunction", {0x01, 0x07, 0x00}, {}, {}},
                    ReadingCase{"WrongLength", {0x01, 0x03, 0x00, 0x00, 0x00}, {}, {}},
                    ReadingCase{"OddWordBytes", {0x01, 0x03, 0x01, 0x2A}, {}, {}},
                    ReadingCase{"ExceptionTooLong", {0x01, 0x83, 0x02, 0x00}, {}, {}}),
    [](const testing::TestParamInfo<ReadingCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace modbus

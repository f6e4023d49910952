// Readings in words: every field named and valued as a technician reads it,
// what a frame breaks, why bytes are no frame, and typed register values.
#include "cli/frame_words.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace cli {
namespace {

struct DescribeCase {
  const char* name;
  std::vector<std::uint8_t> body;  // slave and PDU
  std::vector<std::string> lines;  // lines that the first reading's description holds
};

class Describe : public testing::TestWithParam<DescribeCase> {};

TEST_P(Describe, NamesEachField) {
  const std::vector<modbus::Frame> readings = modbus::readFrame(GetParam().body);
  ASSERT_FALSE(readings.empty());
  const std::vector<std::string> described = describe(readings.front());
  for (const std::string& line : GetParam().lines) {
    EXPECT_NE(std::find(described.begin(), described.end(), line), described.end()) << line;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, Describe,
    testing::Values(
        DescribeCase{"ReadWordsRequest",
                     {0x11, 0x03, 0x00, 0x6B, 0x00, 0x03},
                     {"  esclave : 17", "  fonction : 3, lecture de mots",
                      "  adresse : 107 (0x006B), r\xc3\xa9"
                      "f\xc3\xa9rence 40108",
                      "  nombre de mots : 3"}},
        DescribeCase{"ReadWordsReply",
                     {0x11, 0x03, 0x06, 0x02, 0x2B, 0x00, 0x00, 0x00, 0x64},
                     {"  nombre d'octets : 6", "  mot 1 : 555 (0x022B)", "  mot 3 : 100 (0x0064)"}},
        DescribeCase{"ReadCoilsReply",
                     {0x11, 0x01, 0x05, 0xCD, 0x6B, 0xB2, 0x0E, 0x1B},
                     {"  octet 1 (CD), bits 1 \xc3\xa0 8 : 1 0 1 1 0 0 1 1"}},
        // Input registers and discrete inputs have their own tables.
        DescribeCase{"InputRegisterReference",
                     {0x01, 0x04, 0x00, 0x09, 0x00, 0x02},
                     {"  adresse : 9 (0x0009), r\xc3\xa9"
                      "f\xc3\xa9rence 30010"}},
        DescribeCase{"SixDigitReference",
                     {0x01, 0x02, 0x27, 0x0F, 0x00, 0x01},
                     {"  adresse : 9999 (0x270F), r\xc3\xa9"
                      "f\xc3\xa9rence 110000"}},
        DescribeCase{"WriteCoilsRequest",
                     {0x11, 0x0F, 0x00, 0x13, 0x00, 0x0A, 0x02, 0xCD, 0x01},
                     {"  nombre de bits : 10", "  octet 2 (01), bits 9 \xc3\xa0 16 : 1 0 - - - - - -"}},
        DescribeCase{"WriteRegistersRequest",
                     {0x11, 0x10, 0x00, 0x01, 0x00, 0x02, 0x04, 0x00, 0x0A, 0x01, 0x02},
                     {"  mot 1 (adresse 1) : 10 (0x000A)", "  mot 2 (adresse 2) : 258 (0x0102)"}},
        DescribeCase{"WriteRegistersReply",
                     {0x11, 0x10, 0x00, 0x01, 0x00, 0x02},
                     {"  nombre de mots \xc3\xa9"
                      "crits : 2"}},
        DescribeCase{"Diagnostic",
                     {0x01, 0x08, 0x00, 0x01, 0xFF, 0x00},
                     {"  fonction : 8, diagnostic", "  sous-fonction : 1, red\xc3\xa9marrage des communications",
                      "  donn\xc3\xa9"
                      "e : 0xFF00"}},
        DescribeCase{"EventCounter",
                     {0x11, 0x0B, 0xFF, 0xFF, 0x01, 0x08},
                     {"  \xc3\xa9tat : 0xFFFF, occup\xc3\xa9", "  compteur d'\xc3\xa9v\xc3\xa9nements : 264"}},
        DescribeCase{"ServerId",
                     {0x11, 0x11, 0x02, 0x42, 0xFF},
                     {"  identifiant de l'esclave : 42", "  indicateur de marche : FF, en marche"}},
        DescribeCase{"FileRead",
                     {0x01, 0x14, 0x07, 0x06, 0x00, 0x04, 0x00, 0x01, 0x00, 0x02},
                     {"  sous-requ\xc3\xaate 1 : type 6, fichier 4, enregistrement 1, 2 mots"}},
        DescribeCase{"FileReadReply",
                     {0x01, 0x14, 0x06, 0x05, 0x06, 0x0D, 0xFE, 0x00, 0x20},
                     {"  sous-r\xc3\xa9ponse 1 : type 6 : 0x0DFE 0x0020"}},
        DescribeCase{"MaskWrite",
                     {0x01, 0x16, 0x00, 0x04, 0x00, 0xF2, 0x00, 0x25},
                     {"  masque ET : 0x00F2", "  masque OU : 0x0025"}},
        DescribeCase{"ReadWrite",
                     {0x01, 0x17, 0x00, 0x03, 0x00, 0x06, 0x00, 0x0E, 0x00, 0x01, 0x02, 0x00, 0xFF},
                     {"  adresse de lecture : 3 (0x0003), r\xc3\xa9"
                      "f\xc3\xa9rence 40004",
                      "  nombre de mots \xc3\xa0 lire : 6", "  mot 1 (adresse 14) : 255 (0x00FF)"}},
        DescribeCase{"DeviceId",
                     {0x01, 0x2B, 0x0E, 0x01, 0x81, 0xFF, 0x06, 0x02, 0x00, 0x02, 'A', 0x01, 0x81, 0x01, 0x1B},
                     {"  niveau de conformit\xc3\xa9 : 81, de base, acc\xc3\xa8s en flux et par objet",
                      "  suite : FF, d'autres objets suivent", "  objet suivant : 6, UserApplicationName",
                      "  objet 0, VendorName : \xc2\xab A\\x01 \xc2\xbb",
                      "  objet 129, objet propre \xc3\xa0 l'\xc3\xa9quipement : \xc2\xab \\x1B \xc2\xbb"}},
        DescribeCase{"Exception",
                     {0x0A, 0x81, 0x02},
                     {"  fonction : 129 (81), exception de la fonction 1, lecture de bits de sortie",
                      "  code d'exception : 2, adresse de donn\xc3\xa9"
                      "es hors de l'esclave"}},
        DescribeCase{"ExceptionOfAnyFunction",
                     {0x01, 0xC1, 0x01},
                     {"  fonction : 193 (C1), exception de la fonction 65, fonction hors du protocole"}},
        // 24's byte count counts its FIFO count too: the remark says the
        // byte count shown and the one the FIFO count asks for.
        DescribeCase{
            "FifoCountAndByteCountDisagree",
            {0x01, 0x18, 0x00, 0x04, 0x00, 0x02, 0x00, 0x01},
            {"  nombre d'octets : 4", "  attention : le nombre d'octets devrait \xc3\xaatre 6 pour ce nombre (ici 4)"}},
        DescribeCase{"RangeNoted",
                     {0x01, 0x03, 0x00, 0x00, 0x00, 0x7E},
                     {"  attention : le nombre va de 1 \xc3\xa0 125 pour la fonction 3 (ici 126)"}},
        DescribeCase{"BroadcastRead",
                     {0x00, 0x04, 0x00, 0x00, 0x00, 0x01},
                     {"  esclave : 0 (diffusion \xc3\xa0 tous)",
                      "  attention : diffusion d'une fonction qui lit : aucun esclave ne r\xc3\xa9pond, la lecture est "
                      "perdue"}}),
    [](const testing::TestParamInfo<DescribeCase>& param) { return std::string(param.param.name); });

// A reply of 17 without data has no run indicator to name, and its data are
// no events (those are 12's).
TEST(Describe, ServerIdReplyWithoutDataNamesNoEvents) {
  const std::vector<modbus::Frame> readings = modbus::readFrame(std::vector<std::uint8_t>{0x11, 0x11, 0x00});
  ASSERT_EQ(readings.size(), 1U);
  const std::vector<std::string> described = describe(readings.front());
  EXPECT_NE(std::find(described.begin(), described.end(), "  identifiant de l'esclave : "), described.end());
  for (const std::string& line : described) {
    EXPECT_EQ(line.find("\xc3\xa9v\xc3\xa9nements"), std::string::npos) << line;
    EXPECT_EQ(line.find("indicateur de marche"), std::string::npos) << line;
  }
}

struct ReasonCase {
  const char* name;
  std::vector<std::uint8_t> body;
  std::string reason;  // with RTU's two CRC bytes
};

class Reasons : public testing::TestWithParam<ReasonCase> {};

TEST_P(Reasons, SayWhyBytesAreNoFrame) {
  ASSERT_TRUE(modbus::readFrame(GetParam().body).empty());
  EXPECT_EQ(unreadableReason(GetParam().body, 2), GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Reasons,
    testing::Values(
        ReasonCase{"UnknownFunction",
                   {0x01, 0x41, 0x00},
                   "fonction 65 (41) inconnue ici : seules 1 \xc3\xa0 8, 11, 12, 15 \xc3\xa0 17, 20 \xc3\xa0 24 et 43 "
                   "se lisent"},
        ReasonCase{"WrongLength",
                   {0x01, 0x03, 0x00, 0x00, 0x00},
                   "une requ\xc3\xaate de la fonction 3 a 8 octets, une r\xc3\xa9ponse 5 octets ; ici 7 octets"},
        ReasonCase{"OddWords",
                   {0x01, 0x03, 0x01, 0x2A},
                   "la r\xc3\xa9ponse de la fonction 3 a bien 6 octets, mais ses donn\xc3\xa9"
                   "es ne suivent pas sa "
                   "forme (mots entiers, sous-requ\xc3\xaates, objets)"},
        ReasonCase{
            "ExceptionLength", {0x01, 0x83, 0x02, 0x00}, "une r\xc3\xa9ponse d'exception a 5 octets, pas 6 octets"},
        // 43 without its MEI type: no layout to measure it by.
        ReasonCase{"DeviceIdCut", {0x01, 0x2B}, "trop courte : 4 octets"},
        ReasonCase{"OtherMeiType",
                   {0x01, 0x2B, 0x0D, 0x00, 0x00},
                   "fonction 43 de type MEI 13 : seul le type 14 (identification de l'\xc3\xa9quipement) se lit"}),
    [](const testing::TestParamInfo<ReasonCase>& param) { return std::string(param.param.name); });

std::uint16_t high(std::uint32_t bits) { return static_cast<std::uint16_t>(bits >> 16U); }
std::uint16_t low(std::uint32_t bits) { return static_cast<std::uint16_t>(bits & 0xFFFFU); }

std::uint32_t floatBits(float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

struct TypedCase {
  const char* name;
  std::vector<std::uint16_t> words;
  modbus::ValueFormat format;
  std::string text;
};

class Typed : public testing::TestWithParam<TypedCase> {};

TEST_P(Typed, ShowsTheWordsAsValues) { EXPECT_EQ(typedValues(GetParam().words, GetParam().format), GetParam().text); }

using modbus::ValueType;
using modbus::WordOrder;

INSTANTIATE_TEST_SUITE_P(
    Cases, Typed,
    testing::Values(
        // 12.5 is 0x41480000, -3.25 0xC0500000: the order moves words and bytes.
        TypedCase{"FloatsHighWordFirst",
                  {0x4148, 0x0000, 0xC050, 0x0000},
                  {ValueType::Float32, WordOrder::Abcd},
                  "12.5, -3.25"},
        TypedCase{"FloatsWordsSwapped", {0x0000, 0x4148}, {ValueType::Float32, WordOrder::Cdab}, "12.5"},
        TypedCase{"FloatsBytesSwapped", {0x4841, 0x0000}, {ValueType::Float32, WordOrder::Badc}, "12.5"},
        TypedCase{"FloatsBothSwapped", {0x0000, 0x4841}, {ValueType::Float32, WordOrder::Dcba}, "12.5"},
        // The shortest text that reads back the same float, not 0.100000001.
        TypedCase{"ShortestFloat", {high(floatBits(0.1F)), low(floatBits(0.1F))}, {ValueType::Float32}, "0.1"},
        TypedCase{"NaNAndInfinities",
                  {0x7FC0, 0x0000, 0x7F80, 0x0000, 0xFF80, 0x0000},
                  {ValueType::Float32},
                  "NaN, +infini, -infini"},
        TypedCase{"Double", {0x3FB9, 0x9999, 0x9999, 0x999A}, {ValueType::Float64}, "0.1"},
        TypedCase{"Int16", {0xFFFF, 0x0001}, {ValueType::Int16}, "-1, 1"},
        TypedCase{"Int32", {0xFFFF, 0xFFFE}, {ValueType::Int32}, "-2"},
        TypedCase{"Uint32WordsSwapped", {0x0001, 0x0000}, {ValueType::Uint32, WordOrder::Cdab}, "1"},
        TypedCase{"Int64", {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, {ValueType::Int64}, "-1"},
        TypedCase{"Uint64", {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, {ValueType::Uint64}, "18446744073709551615"},
        TypedCase{"Hex", {0x00AB}, {ValueType::Hex}, "0x00AB"},
        TypedCase{"Text",
                  {0x4142, 0x4344},
                  {ValueType::Text},
                  "\xc2\xab"
                  " ABCD \xc2\xbb"},
        TypedCase{"TextSwapped",
                  {0x4142, 0x4344},
                  {ValueType::Text, WordOrder::Badc},
                  "\xc2\xab"
                  " BADC \xc2\xbb"},
        TypedCase{"OneWordLeftOver", {0x4148, 0x0000, 0x0007}, {ValueType::Float32}, "12.5 ; mot 3 restant : 0x0007"},
        TypedCase{"WordsLeftOver",
                  {0x0001, 0x0002, 0x0003},
                  {ValueType::Uint64},
                  "mots 1 \xc3\xa0 3 restants : 0x0001 0x0002 0x0003"}),
    [](const testing::TestParamInfo<TypedCase>& param) { return std::string(param.param.name); });

// --as on a reply of 3 shows the words as the types after the words.
TEST(Describe, ShowsRegisterValuesInEachFormatAsked) {
  const std::vector<modbus::Frame> readings =
      modbus::readFrame(std::vector<std::uint8_t>{0x01, 0x03, 0x04, 0x00, 0x00, 0x41, 0x48});
  ASSERT_EQ(readings.size(), 1U);
  const std::vector<std::string> lines =
      describe(readings.front(), {{{ValueType::Float32, WordOrder::Cdab}, {ValueType::Uint32, WordOrder::Abcd}}});
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  float32:CDAB : 12.5"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  uint32:ABCD : 16712"), lines.end());
}

}  // namespace
}  // namespace cli

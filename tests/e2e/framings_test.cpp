// The command line in every framing and for every function: frames written
// by hand from the protocol's layouts, conversions between framings, round
// trips through --decode, register references, typed values and line
// timing, and the messages that name where input breaks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/case_name.hpp"
#include "e2e/plain_run.hpp"

namespace e2e {
namespace {

using e2e::PrintTo;  // names the cases where gtest prints them

constexpr char kHint[] = "Saisissez \xc2\xab crc16calc --help \xc2\xbb pour plus d'informations.";

struct OutputCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string out;  // all of standard output
  int status;
};

class FramedOutputs : public testing::TestWithParam<OutputCase> {};

TEST_P(FramedOutputs, AreTheBytesWrittenByHand) {
  const OutputCase& c = GetParam();
  const PlainRun run = runPlain({.arguments = c.arguments});
  EXPECT_EQ(run.out, c.out);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, ExitStatus::exited(c.status));
}

INSTANTIATE_TEST_SUITE_P(
    Framings, FramedOutputs,
    testing::Values(
        // LRC: 0x01 + 0x03 + 0x0A = 0x0E, its two's complement 0xF2.
        OutputCase{"FrameAscii", {"--frame", "--ascii", "1", "3", "0", "10"}, ":01030000000AF2\r\n", 0},
        OutputCase{"FrameAsciiRaw", {"--frame", "--ascii", "--raw", "1", "3", "0", "10"}, ":01030000000AF2\r\n", 0},
        OutputCase{"FrameTcp", {"--frame", "--tcp", "1", "3", "0", "10"}, "00 01 00 00 00 06 01 03 00 00 00 0A\n", 0},
        OutputCase{"FrameTcpTransaction",
                   {"--frame", "--tcp", "--transaction", "0xABCD", "17", "6", "1", "3"},
                   "AB CD 00 00 00 06 11 06 00 01 00 03\n",
                   0},
        OutputCase{"FrameRtuGiven", {"--frame", "--rtu", "1", "3", "0", "10"}, "01 03 00 00 00 0A C5 CD\n", 0},
        OutputCase{"CrcAscii", {"--crc", "--ascii", "11", "03", "00", "6B", "00", "03"}, ":1103006B00037E\r\n", 0},
        OutputCase{"CrcAsciiFromText", {"--crc", ":1103006B0003"}, ":1103006B00037E\r\n", 0},
        OutputCase{"CrcTcp", {"--crc", "--tcp", "--transaction", "2", "01", "07"}, "00 02 00 00 00 02 01 07\n", 0},
        OutputCase{"CheckAscii", {"--check", ":1103006B00037E"}, "LRC correct\n", 0},
        OutputCase{"CheckAsciiWithLineEnd", {"--check", ":1103006B00037E\r\n"}, "LRC correct\n", 0},
        OutputCase{
            "CheckAsciiWrong", {"--check", ":1103006B00037F"}, "LRC incorrect : attendu 7E, trouv\xc3\xa9 7F\n", 1},
        OutputCase{"CheckAsciiAsBytes", {"--check", "--ascii", "11 03 00 6B 00 03 7E"}, "LRC correct\n", 0},
        OutputCase{"CheckTcp",
                   {"--check", "--tcp", "00 05 00 00 00 06 01 03 00 00 00 0A"},
                   "En-t\xc3\xaate MBAP : transaction 5, protocole 0, longueur 6\n",
                   0},
        OutputCase{"ToTcp", {"--to", "tcp", "01 03 00 00 00 0A C5 CD"}, "00 01 00 00 00 06 01 03 00 00 00 0A\n", 0},
        OutputCase{"ToTcpTransaction",
                   {"--to=tcp", "--transaction=9", "01 03 00 00 00 0A C5 CD"},
                   "00 09 00 00 00 06 01 03 00 00 00 0A\n",
                   0},
        // A control sequence in a line is shown escaped, never sent to the terminal.
        OutputCase{
            "DecodeAsciiWithControls",
            {"--decode",
             ":01\x1b[2J\x9b"
             "03"},
            "Trame ASCII : :01\\x1B[2J\\x9B03\nPas une trame : caract\xc3\xa8re 4 \xc2\xab \\x1B \xc2\xbb : pas un "
            "chiffre hexad\xc3\xa9"
            "cimal\n",
            2},
        OutputCase{"ToRtuFromAscii", {"--to", "rtu", ":01030000000AF2"}, "01 03 00 00 00 0A C5 CD\n", 0},
        OutputCase{
            "ToAsciiFromTcp", {"--to", "ascii", "00 01 00 00 00 06 01 03 00 00 00 0A"}, ":01030000000AF2\r\n", 0},
        // The transaction of a TCP frame goes with it.
        OutputCase{"TcpToTcpKeepsTheTransaction",
                   {"--to", "tcp", "--tcp", "12 34 00 00 00 02 01 07"},
                   "12 34 00 00 00 02 01 07\n",
                   0},
        OutputCase{"ToRtuRaw",
                   {"--to", "rtu", "--raw", ":01030000000AF2"},
                   std::string("\x01\x03\x00\x00\x00\x0A\xC5\xCD", 8),
                   0}),
    CaseName{});

INSTANTIATE_TEST_SUITE_P(
    Functions, FramedOutputs,
    testing::Values(
        OutputCase{"ReferenceHolding", {"--frame", "--ref", "1", "3", "40001", "10"}, "01 03 00 00 00 0A C5 CD\n", 0},
        OutputCase{"ReferenceInput", {"--frame", "--ref", "1", "4", "30010", "2"}, "01 04 00 09 00 02 A1 C9\n", 0},
        OutputCase{"ReferenceSixDigits", {"--frame", "--ref", "1", "4", "365536", "1"}, "01 04 FF FF 00 01 31 EE\n", 0},
        OutputCase{"ReferenceCoil", {"--frame", "--ref", "1", "5", "00020", "0xFF00"}, "01 05 00 13 FF 00 7D FF\n", 0},
        OutputCase{"ReferenceMaskWrite",
                   {"--frame", "--ref", "1", "22", "40005", "0xF2", "0x25"},
                   "01 16 00 04 00 F2 00 25 67 EE\n",
                   0},
        // 12.5 is 0x41480000 and -3.25 0xC0500000, words swapped.
        OutputCase{"TypedFloats",
                   {"--frame", "--as", "float32:CDAB", "1", "16", "0", "12.5", "-3.25"},
                   "01 10 00 00 00 04 08 00 00 41 48 00 00 C0 50 09 59\n",
                   0},
        // A negative float by name is a value, as a negative number is, not an option.
        OutputCase{"TypedNegativeInfinity",
                   {"--frame", "--as", "float32", "1", "16", "0", "-inf", "-Infinity"},
                   "01 10 00 00 00 04 08 FF 80 00 00 FF 80 00 00 49 4A\n",
                   0},
        OutputCase{
            "TypedNegativeWord", {"--frame", "--as", "int16", "1", "6", "0", "-2"}, "01 06 00 00 FF FE 49 BA\n", 0},
        OutputCase{"TypedText",
                   {"--frame", "--as", "text", "1", "16", "0", "ABC"},
                   "01 10 00 00 00 02 04 41 42 43 00 76 B7\n",
                   0},
        OutputCase{"ExceptionStatus", {"--frame", "17", "7"}, "11 07 4C 22\n", 0},
        OutputCase{"Diagnostic", {"--frame", "1", "8", "0", "0xA537"}, "01 08 00 00 A5 37 DA 8D\n", 0},
        OutputCase{"EventCounter", {"--frame", "17", "11"}, "11 0B 4C 27\n", 0},
        OutputCase{"ServerId", {"--frame", "17", "17"}, "11 11 CD EC\n", 0},
        OutputCase{"FileRead",
                   {"--frame", "1", "20", "4", "1", "2", "3", "9", "2"},
                   "01 14 0E 06 00 04 00 01 00 02 06 00 03 00 09 00 02 F4 FD\n",
                   0},
        OutputCase{"FileWrite",
                   {"--frame", "1", "21", "4", "7", "0x06AF", "0x04BE", "0x100D"},
                   "01 15 0D 06 00 04 00 07 00 03 06 AF 04 BE 10 0D D6 0B\n",
                   0},
        OutputCase{"FileWriteTwo",
                   {"--frame", "1", "21", "4", "7", "1", "/", "5", "8", "2"},
                   "01 15 12 06 00 04 00 07 00 01 00 01 06 00 05 00 08 00 01 00 02 BF 9C\n",
                   0},
        OutputCase{"ReadWrite",
                   {"--frame", "1", "23", "3", "6", "14", "0xFF", "0xFF", "0xFF"},
                   "01 17 00 03 00 06 00 0E 00 03 06 00 FF 00 FF 00 FF 46 91\n",
                   0},
        OutputCase{"Fifo", {"--frame", "1", "24", "0x04DE"}, "01 18 04 DE 03 47\n", 0},
        OutputCase{"DeviceId", {"--frame", "1", "43", "14", "1", "0"}, "01 2B 0E 01 00 70 77\n", 0}),
    CaseName{});

struct MistakeCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string message;  // standard error's first line
  int status;
};

class FramedMistakes : public testing::TestWithParam<MistakeCase> {};

TEST_P(FramedMistakes, NameWhereTheInputBreaks) {
  const MistakeCase& c = GetParam();
  const PlainRun run = runPlain({.arguments = c.arguments});
  EXPECT_EQ(run.status, ExitStatus::exited(c.status)) << run.err;
  EXPECT_EQ(run.out, "");
  const std::vector<std::string> lines = run.errLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), c.message);
  // The hint follows mistakes, never a wrong check.
  EXPECT_EQ(lines.size() == 2 && lines.back() == kHint, c.status == 2) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FramedMistakes,
    testing::Values(
        MistakeCase{"AsciiNotHex",
                    {"--check", ":01G30000000AF2"},
                    "crc16calc: --check : caract\xc3\xa8re 4 \xc2\xab G \xc2\xbb : pas un chiffre hexad\xc3\xa9"
                    "cimal",
                    2},
        MistakeCase{"AsciiOddDigits",
                    {"--check", ":01030000000AF"},
                    "crc16calc: --check : nombre impair de chiffres hexad\xc3\xa9"
                    "cimaux : le caract\xc3\xa8re 14 reste seul",
                    2},
        MistakeCase{"AsciiTooShort",
                    {"--check", ":01F"},
                    "crc16calc: --check : nombre impair de chiffres hexad\xc3\xa9"
                    "cimaux : le caract\xc3\xa8re 4 reste seul",
                    2},
        MistakeCase{"TcpProtocol",
                    {"--check", "--tcp", "00 01 00 01 00 06 01 03 00 00 00 0A"},
                    "crc16calc: --check : octets 3 et 4 : identifiant de protocole 1, celui de MODBUS est 0",
                    2},
        MistakeCase{"TcpLength",
                    {"--to", "rtu", "--tcp", "00 01 00 00 00 07 01 03 00 00 00 0A"},
                    "crc16calc: --to : octets 5 et 6 : longueur MBAP 7, mais 6 octets la suivent",
                    2},
        // 255 bytes after the length: one beyond the longest TCP frame.
        MistakeCase{"TcpTooLong",
                    {"--check", "--tcp", "00 01 00 00 00 FF 01 03 " + std::string(506, '0')},
                    "crc16calc: --check : octets 5 et 6 : longueur MBAP 255 au-del\xc3\xa0 de la limite de 254 (une "
                    "trame TCP compte 260 octets au plus)",
                    2},
        MistakeCase{"TcpTooShort",
                    {"--check", "--tcp", "00 01 00 00 00 01 01"},
                    "crc16calc: --check : trame de 7 octets ; il en faut au moins 8, l'en-t\xc3\xaate MBAP et le code "
                    "de fonction",
                    2},
        MistakeCase{"ToWrongCrc",
                    {"--to", "tcp", "01 03 00 00 00 0A C5 CE"},
                    "crc16calc: --to : CRC incorrect : attendu C5 CD, trouv\xc3\xa9 C5 CE : trame non convertie",
                    1},
        MistakeCase{"ToWrongLrc",
                    {"--to", "rtu", ":01030000000AF3"},
                    "crc16calc: --to : LRC incorrect : attendu F2, trouv\xc3\xa9 F3 : trame non convertie",
                    1},
        MistakeCase{"ToWhat", {"--to", "udp", "01"}, "crc16calc: --to \xc2\xab udp \xc2\xbb : rtu, ascii ou tcp", 2},
        MistakeCase{"TransactionTooLarge",
                    {"--frame", "--tcp", "--transaction", "65536", "1", "7"},
                    "crc16calc: --transaction \xc2\xab 65536 \xc2\xbb : un nombre de 0 \xc3\xa0 65535",
                    2},
        MistakeCase{"TwoFramings",
                    {"--frame", "--tcp", "--ascii", "1", "7"},
                    "crc16calc: --rtu, --ascii et --tcp ne vont pas ensemble : un seul tramage \xc3\xa0 la fois",
                    2},
        MistakeCase{"ReferenceOfAnotherTable",
                    {"--frame", "--ref", "1", "3", "30001", "2"},
                    "crc16calc: --frame --ref, ADRESSE \xc2\xab 30001 \xc2\xbb est un mot d'entr\xc3\xa9"
                    "e (3x), que lit la fonction 4 ; la fonction 3 vise un mot de sortie (4x)",
                    2},
        MistakeCase{"ReferenceOfCoils",
                    {"--frame", "--ref", "1", "16", "00001", "5"},
                    "crc16calc: --frame --ref, ADRESSE \xc2\xab 00001 \xc2\xbb est un bit de sortie (0x), que lit la "
                    "fonction 1 ; la fonction 16 vise un mot de sortie (4x)",
                    2},
        MistakeCase{"NotAReference",
                    {"--frame", "--ref", "1", "3", "50001", "2"},
                    "crc16calc: --frame --ref, ADRESSE \xc2\xab 50001 \xc2\xbb n'est pas une r\xc3\xa9"
                    "f\xc3\xa9rence (5 chiffres, 00001 \xc3\xa0 49999, ou 6 chiffres, 000001 \xc3\xa0 465536)",
                    2},
        MistakeCase{"WideTypeForOneWord",
                    {"--frame", "--as", "float32", "1", "6", "0", "1.5"},
                    "crc16calc: --frame --as float32:ABCD : la fonction 6 \xc3\xa9"
                    "crit un seul mot ; un type de 32 bits n'y tient pas",
                    2},
        MistakeCase{"NotOfTheType",
                    {"--frame", "--as", "int16", "1", "16", "0", "40000"},
                    "crc16calc: --frame, VALEUR 1 \xc2\xab 40000 \xc2\xbb n'est pas une valeur int16",
                    2},
        MistakeCase{"UnknownType",
                    {"--decode", "--as", "float16", "01"},
                    "crc16calc: --as \xc2\xab float16 \xc2\xbb : int16, uint16, hex, int32, uint32, float32, int64, "
                    "uint64, float64 ou text, suivi pour 32 et 64 bits de :ABCD, :CDAB, :BADC ou :DCBA, pour text de "
                    ":AB ou :BA",
                    2},
        MistakeCase{"FileReadIncomplete",
                    {"--frame", "1", "20", "4", "1"},
                    "crc16calc: --frame, fonction 20 : chaque sous-requ\xc3\xaate attend FICHIER ENREGISTREMENT "
                    "LONGUEUR (sous-requ\xc3\xaate 1)",
                    2},
        MistakeCase{"NothingMoreFor7",
                    {"--frame", "1", "7", "0"},
                    "crc16calc: --frame, fonction 7 : attend ESCLAVE 7 (3 donn\xc3\xa9s)",
                    2}),
    CaseName{});

// What --decode reads: the framing named on the first line, the check,
// then the fields; where two framings fit, both readings.
struct DecodeCase {
  const char* name;
  std::vector<std::string> arguments;
  int status;
  std::vector<std::string> lines;  // lines that standard output holds, in this order
};

class FramedDecode : public testing::TestWithParam<DecodeCase> {};

TEST_P(FramedDecode, NamesTheFramingAndTheFields) {
  const DecodeCase& c = GetParam();
  const PlainRun run = runPlain({.arguments = c.arguments});
  EXPECT_EQ(run.status, ExitStatus::exited(c.status)) << run.out << run.err;
  const std::vector<std::string> lines = run.outLines();
  auto at = lines.begin();
  for (const std::string& line : c.lines) {
    at = std::find(at, lines.end(), line);
    ASSERT_NE(at, lines.end()) << line << "\n" << run.out;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Readings, FramedDecode,
    testing::Values(
        DecodeCase{"Ascii",
                   {"--decode", ":01030000000AF2"},
                   0,
                   {"Trame ASCII : :01030000000AF2", "LRC correct", "Requ\xc3\xaate :", "  nombre de mots : 10"}},
        DecodeCase{
            "AsciiWrongLrc", {"--decode", ":01030000000AF3"}, 1, {"LRC incorrect : attendu F2, trouv\xc3\xa9 F3"}},
        DecodeCase{"Tcp",
                   {"--decode", "00 01 00 00 00 06 01 03 00 00 00 0A"},
                   0,
                   {"Trame TCP : 00 01 00 00 00 06 01 03 00 00 00 0A",
                    "En-t\xc3\xaate MBAP : transaction 1, protocole 0, longueur 6", "Requ\xc3\xaate :"}},
        // A right CRC and a right MBAP header: both readings.
        DecodeCase{"RtuAndTcp",
                   {"--decode", "00 01 00 00 00 06 01 03 00 00 04 6B"},
                   0,
                   {"Trame RTU ou TCP : 00 01 00 00 00 06 01 03 00 00 04 6B", "En RTU :", "CRC correct", "En TCP :",
                    "En-t\xc3\xaate MBAP : transaction 1, protocole 0, longueur 6", "  nombre de mots : 1131"}},
        DecodeCase{"TcpProtocolNotZero",
                   {"--decode", "--tcp", "00 01 00 01 00 06 01 03 00 00 00 0A"},
                   2,
                   {"Pas une trame : octets 3 et 4 : identifiant de protocole 1, celui de MODBUS est 0"}},
        DecodeCase{"DeviceIdentification",
                   {"--decode", "--tcp",
                    "00 01 00 00 00 17 01 2B 0E 01 01 00 00 03 00 03 41 42 43 01 02 50 31 02 04 56 31 2E 30"},
                   0,
                   {"R\xc3\xa9ponse :", "  niveau de conformit\xc3\xa9 : 01, de base, acc\xc3\xa8s en flux seulement",
                    "  nombre d'objets : 3", "  objet 0, VendorName : \xc2\xab ABC \xc2\xbb",
                    "  objet 1, ProductCode : \xc2\xab P1 \xc2\xbb",
                    "  objet 2, MajorMinorRevision : \xc2\xab V1.0 \xc2\xbb"}},
        DecodeCase{"BroadcastWrite",
                   {"--decode", "00 06 00 01 00 03 99 DA"},
                   0,
                   {"  esclave : 0 (diffusion \xc3\xa0 tous)",
                    "  attention : diffusion \xc3\xa0 tous les esclaves : aucune r\xc3\xa9ponse ne suit"}},
        DecodeCase{"TypedValues",
                   {"--decode", "--as", "float32:CDAB", "--as", "uint16", "01 03 04 00 00 41 48 CA 55"},
                   0,
                   {"  float32:CDAB : 12.5", "  uint16 : 0, 16712"}},
        DecodeCase{"TypedRequest",
                   {"--decode", "--as", "int16", "01 06 00 00 FF FE 49 BA"},
                   0,
                   {"Lue comme requ\xc3\xaate :", "  valeur : 65534 (0xFFFE)", "  int16 : -2"}}),
    CaseName{});

// Each frame built in RTU, converted to ASCII, to TCP and back to RTU,
// is the same bytes; --decode reads the same fields in each framing.
TEST(Framings, RoundTripsKeepTheBytesAndTheFields) {
  const std::vector<std::vector<std::string>> requests{{"1", "1", "19", "37"},
                                                       {"1", "2", "196", "22"},
                                                       {"1", "3", "107", "3"},
                                                       {"1", "4", "8", "1"},
                                                       {"1", "5", "172", "0xFF00"},
                                                       {"1", "6", "1", "3"},
                                                       {"1", "7"},
                                                       {"1", "8", "0", "0xA537"},
                                                       {"1", "11"},
                                                       {"1", "12"},
                                                       {"1", "15", "19", "1", "0", "1", "1"},
                                                       {"1", "16", "1", "10", "258"},
                                                       {"1", "17"},
                                                       {"1", "20", "4", "1", "2"},
                                                       {"1", "21", "4", "7", "0x06AF"},
                                                       {"1", "22", "4", "0xF2", "0x25"},
                                                       {"1", "23", "3", "6", "14", "255"},
                                                       {"1", "24", "1246"},
                                                       {"1", "43", "14", "1", "0"}};
  for (const std::vector<std::string>& request : requests) {
    std::vector<std::string> frame{"--frame"};
    frame.insert(frame.end(), request.begin(), request.end());
    const PlainRun rtu = runPlain({.arguments = frame});
    ASSERT_EQ(rtu.status, ExitStatus::exited(0)) << rtu.err;
    const PlainRun ascii = runPlain({.arguments = {"--to", "ascii"}, .input = rtu.out});
    const PlainRun tcp = runPlain({.arguments = {"--to", "tcp"}, .input = ascii.out});
    const PlainRun back = runPlain({.arguments = {"--to", "rtu"}, .input = tcp.out});
    EXPECT_EQ(back.out, rtu.out) << request[1];
    // The readings after the first two lines (the frame and its check).
    std::vector<std::vector<std::string>> fields;
    for (const std::string& framed : {rtu.out, ascii.out, tcp.out}) {
      const PlainRun read = runPlain({.arguments = {"--decode"}, .input = framed});
      EXPECT_EQ(read.status, ExitStatus::exited(0)) << read.out;
      std::vector<std::string> lines = read.outLines();
      lines.erase(lines.begin(), lines.begin() + std::min<std::ptrdiff_t>(2, std::ssize(lines)));
      fields.push_back(lines);
    }
    EXPECT_FALSE(fields[0].empty());
    EXPECT_EQ(fields[1], fields[0]) << request[1];
    EXPECT_EQ(fields[2], fields[0]) << request[1];
  }
}

struct TimingCase {
  const char* name;
  std::vector<std::string> arguments;
  std::vector<std::string> lines;
};

class LineTiming : public testing::TestWithParam<TimingCase> {};

TEST_P(LineTiming, GivesTheLinesTimes) {
  const PlainRun run = runPlain({.arguments = GetParam().arguments});
  EXPECT_EQ(run.status, ExitStatus::exited(0)) << run.err;
  const std::vector<std::string> lines = run.outLines();
  for (const std::string& line : GetParam().lines) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\n" << run.out;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LineTiming,
    testing::Values(
        // 11 bits at 19200 baud: 572.9 µs; t1.5 859.4 µs, t3.5 2005.2 µs.
        TimingCase{"Defaults",
                   {"--timing"},
                   {"Bits par caract\xc3\xa8re : 11", "Temps d'un caract\xc3\xa8re : 572.9 \xc2\xb5s",
                    "t1,5 (silence entre caract\xc3\xa8res) : 859.4 \xc2\xb5s",
                    "t3,5 (silence entre trames) : 2005.2 \xc2\xb5s"}},
        TimingCase{"FixedAbove19200",
                   {"--timing", "--baud", "38400"},
                   {"t1,5 (silence entre caract\xc3\xa8res) : 750.0 \xc2\xb5s (fixe au-del\xc3\xa0 de 19200 bauds)",
                    "t3,5 (silence entre trames) : 1750.0 \xc2\xb5s (fixe au-del\xc3\xa0 de 19200 bauds)"}},
        TimingCase{"NoParityTwoStops",
                   {"--timing", "--parity", "none"},
                   {"Ligne : 19200 bauds, sans parit\xc3\xa9, 2 bits d'arr\xc3\xaat, 8 bits de donn\xc3\xa9"
                    "es",
                    "Bits par caract\xc3\xa8re : 11"}},
        TimingCase{
            "NoParityOneStop", {"--timing", "--parity", "none", "--stop", "1"}, {"Bits par caract\xc3\xa8re : 10"}},
        // 8 bytes of 11 bits at 9600 baud: 9166.7 µs.
        TimingCase{"FrameOnTheLine",
                   {"--timing", "--baud", "9600", "01 03 00 00 00 0A C5 CD"},
                   {"Trame de 8 octets : 9166.7 \xc2\xb5s sur la ligne"}},
        // ASCII: 7 data bits, 10 a character; 17 characters.
        TimingCase{
            "Ascii",
            {"--timing", "--ascii", "--parity", "odd", ":01030000000AF2\r\n"},
            {"Bits par caract\xc3\xa8re : 10", "Trame de 17 caract\xc3\xa8res : 8854.2 \xc2\xb5s sur la ligne"}}),
    CaseName{});

}  // namespace
}  // namespace e2e

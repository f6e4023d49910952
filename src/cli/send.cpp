#include "cli/send.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>

#include "cli/frame_text.hpp"
#include "cli/answers.hpp"
#include "cli/decode_text.hpp"
#include "streams/stream_io.hpp"
#include "line/line.hpp"
#include "modbus/framing.hpp"
#include "modbus/receiver.hpp"

namespace cli {

namespace {

using modbus::Framing;

// What one exchange came to, worst last: the order of the exit statuses.
enum class Outcome { Correct, Broadcast, Wrong, NoAnswer, Exception };

int statusOf(Outcome outcome) {
  switch (outcome) {
    case Outcome::Correct:
    case Outcome::Broadcast:
      return kStatusOk;
    case Outcome::Wrong:
      return kStatusCheckFailed;
    case Outcome::NoAnswer:
      return kStatusNoAnswer;
    case Outcome::Exception:
      return kStatusException;
  }
  return kStatusOk;
}

std::string quoted(std::string_view text) { return "\xc2\xab " + safeForMessage(text) + " \xc2\xbb"; }

// A line that cannot be opened or used, in words.
std::string faultText(const line::Error& error) {
  switch (error.fault) {
    case line::Fault::NotFound:
      return "introuvable";
    case line::Fault::PermissionDenied:
      return "acc\xc3\xa8s refus\xc3\xa9 (les ports s\xc3\xa9rie s'ouvrent souvent pour le groupe dialout)";
    case line::Fault::Busy:
      return "d\xc3\xa9j\xc3\xa0 pris par un autre programme";
    case line::Fault::NotASerialLine:
      return "n'est pas une ligne s\xc3\xa9rie";
    case line::Fault::OwnTerminal:
      return "est le terminal de l'outil, pas une ligne vers des esclaves";
    case line::Fault::BadSettings:
      return "le port refuse ces r\xc3\xa9glages (vitesse, parit\xc3\xa9 ou bits de stop)";
    case line::Fault::Refused:
      return "connexion refus\xc3\xa9"
             "e : aucun serveur n'\xc3\xa9"
             "coute sur ce port";
    case line::Fault::TimedOut:
      return "pas de connexion dans le d\xc3\xa9lai";
    case line::Fault::Closed:
      return "la ligne a disparu (p\xc3\xa9riph\xc3\xa9rique retir\xc3\xa9 ou connexion ferm\xc3\xa9"
             "e par l'autre c\xc3\xb4t\xc3\xa9)";
    case line::Fault::Reset:
      return "connexion coup\xc3\xa9"
             "e par l'autre c\xc3\xb4t\xc3\xa9";
    case line::Fault::Interrupted:
      return "interrompu";
    case line::Fault::Failed:
    case line::Fault::None:
      break;
  }
  return line::systemMessage(error.systemError);
}

// A one-line reading of an answer for the poll: the values of a reply of
// 1 to 4, the exception, or the PDU's bytes.
std::string shortReading(std::span<const std::uint8_t> body) {
  if (body.size() < 2) return bytesText(body);
  const std::uint8_t function = body[1];
  if ((function & modbus::kExceptionBit) != 0 && body.size() >= 3) {
    return "exception " + std::to_string(body[2]);
  }
  const std::span<const std::uint8_t> pdu = body.subspan(1);
  if ((function == 3 || function == 4) && pdu.size() >= 2 && pdu[1] + 2U == pdu.size()) {
    std::string words;
    for (std::size_t i = 2; i + 1 < pdu.size(); i += 2) {
      if (!words.empty()) words += ' ';
      words += std::to_string(pdu[i] << 8U | pdu[i + 1]);
    }
    return words;
  }
  if ((function == 1 || function == 2) && pdu.size() >= 2 && pdu[1] + 2U == pdu.size()) {
    std::string bits;
    for (std::size_t i = 2; i < pdu.size(); ++i) {
      for (unsigned bit = 0; bit < 8; ++bit) bits += ((pdu[i] >> bit) & 1U) != 0 ? '1' : '0';
      if (i + 1 < pdu.size()) bits += ' ';
    }
    return bits;
  }
  return bytesText(pdu);
}

// What makes an answer another request's, in words; empty when it is the
// request's own.
std::string mismatchText(const modbus::AnswerMismatch& mismatch, std::uint8_t function) {
  using Kind = modbus::AnswerMismatch::Kind;
  const std::string expected = std::to_string(mismatch.expected);
  const std::string found = std::to_string(mismatch.found);
  switch (mismatch.kind) {
    case Kind::None:
      break;
    case Kind::Slave:
      return "esclave " + found + " au lieu de " + expected;
    case Kind::Function:
      return "fonction " + found + " au lieu de " + expected;
    case Kind::ByteCount:
      return "nombre d'octets " + found + " au lieu de " + expected;
    case Kind::Echo:
      return function <= 6 ? "l'adresse ou la valeur diff\xc3\xa8re de la requ\xc3\xaate"
                           : "l'adresse ou la quantit\xc3\xa9 diff\xc3\xa8re de la requ\xc3\xaate";
  }
  return {};
}

class Exchanger {
public:
  // `body` is the request's slave and PDU, what its answer must match.
  Exchanger(const Streams& io, const SendOptions& options, std::span<const std::uint8_t> body,
            const AnswerReading& reading, bool serial, Framing framing)
      : options_(options),
        body_(body),
        reading_(reading),
        serial_(serial),
        framing_(framing),
        timing_(modbus::lineTiming(options.serial)),
        out_(io.out) {
    if (!serial_) timing_ = {};
  }

  line::Error open() {
    if (serial_) {
      line::SerialSettings settings;
      settings.baud = options_.serial.baud;
      settings.parity = options_.serial.parity == modbus::Parity::Even  ? line::Parity::Even
                        : options_.serial.parity == modbus::Parity::Odd ? line::Parity::Odd
                                                                        : line::Parity::None;
      settings.stopBits = static_cast<int>(timing_.stopBits);
      line::Opened opened = line::openSerial(options_.port, settings);
      line_ = std::move(opened.line);
      return opened.error;
    }
    const std::optional<line::TcpAddress> address = line::tcpAddress(options_.port);
    line::Opened opened = line::openTcp(*address, line::nowMicros() + std::uint64_t{options_.timeoutMs} * 1000U);
    line_ = std::move(opened.line);
    return opened.error;
  }

  // One exchange, shown whole (`poll` false) or as one line of the poll.
  Outcome exchange(std::span<const std::uint8_t> request, bool poll);

  OutputBuffer& out() { return out_; }
  line::Error lastError() const { return error_; }
  // The bytes read before the line failed in the middle of an answer (or
  // of the echo).
  std::span<const std::uint8_t> cutShort() const { return cutShort_; }
  std::uint64_t lastRoundTrip() const { return roundTrip_; }

private:
  std::uint64_t t35() const { return static_cast<std::uint64_t>(std::ceil(timing_.t35Micros)); }
  std::uint64_t timeout() const { return std::uint64_t{options_.timeoutMs} * 1000U; }

  // Reads into `reader` until it is complete, the first byte has not come
  // by `firstDeadline`, or the answer has ended in silence. False when the
  // line failed (error_ says how).
  bool readAnswer(modbus::AnswerReader& reader, std::uint64_t firstDeadline);
  // Waits until the line has been silent for t3.5; false when it never is
  // within the timeout, or the line failed.
  bool waitForSilence();
  void say(std::string_view text) { out_.appendText(text); }

  const SendOptions& options_;
  std::span<const std::uint8_t> body_;
  const AnswerReading& reading_;
  bool serial_;
  Framing framing_;
  modbus::LineTiming timing_;
  OutputBuffer out_;
  std::unique_ptr<line::Line> line_;
  line::Error error_;
  std::uint64_t roundTrip_ = 0;
  std::array<std::uint8_t, 1024> chunk_{};
  std::vector<std::uint8_t> echoRest_;
  std::uint64_t echoRestAt_ = 0;
  std::vector<std::uint8_t> cutShort_;
};

bool Exchanger::readAnswer(modbus::AnswerReader& reader, std::uint64_t firstDeadline) {
  std::uint64_t deadline = firstDeadline;
  // A header that announces more than any frame ends the reading too.
  while (!reader.complete() && reader.mbapLengthOverLimit() == 0) {
    const line::Line::Received received = line_->receive(chunk_, deadline);
    if (received.error.failed()) {
      error_ = received.error;
      cutShort_.assign(reader.answer().begin(), reader.answer().end());
      return false;
    }
    if (received.count == 0) break;
    const std::uint64_t now = line::nowMicros();
    reader.feed(std::span(chunk_).first(received.count), now);
    // Longer than any frame: a peer that floods the line gets no more
    // reading than that.
    if (reader.dropped() > 0) break;
    // An answer whose length is known waits for its end up to the timeout
    // (a USB adapter may hold bytes back longer than t3.5); one whose
    // length only silence tells ends at t3.5; TCP has no silence rule.
    const bool bySilence = serial_ && reader.endsOnSilence();
    deadline = now + (bySilence ? t35() : timeout());
  }
  return true;
}

bool Exchanger::waitForSilence() {
  const std::uint64_t giveUp = line::nowMicros() + timeout();
  for (;;) {
    const std::uint64_t now = line::nowMicros();
    const line::Line::Received received = line_->receive(chunk_, now + t35());
    if (received.error.failed()) {
      error_ = received.error;
      return false;
    }
    if (received.count == 0) return true;
    if (line::nowMicros() >= giveUp) return false;
  }
}

Outcome Exchanger::exchange(std::span<const std::uint8_t> request, bool poll) {
  error_ = {};
  cutShort_.clear();
  roundTrip_ = 0;
  if (!poll) say("Requ\xc3\xaate : " + bytesText(request) + "\n");
  line_->discardInput();
  if (serial_ && !waitForSilence()) {
    if (!error_.failed()) {
      say("La ligne n'a pas \xc3\xa9t\xc3\xa9 silencieuse pendant t3,5 avant l'envoi, dans le d\xc3\xa9lai de " +
          std::to_string(options_.timeoutMs) + " ms : rien n'est envoy\xc3\xa9.\n");
    }
    return Outcome::NoAnswer;
  }
  const std::uint64_t start = line::nowMicros();
  if (error_ = line_->send(request); error_.failed()) return Outcome::NoAnswer;
  const std::uint64_t sent = line::nowMicros();

  if (options_.echo) {
    modbus::AnswerReader echo(request.size(), timing_.characterMicros, timing_.t15Micros);
    if (!readAnswer(echo, sent + timeout())) return Outcome::NoAnswer;
    const std::span<const std::uint8_t> seen = echo.answer();
    if (!std::equal(seen.begin(), seen.end(), request.begin(), request.end())) {
      say(seen.empty() ? std::string("Aucun \xc3\xa9"
                                     "cho de la requ\xc3\xaate : l'adaptateur n'en renvoie pas ? (sans --echo)\n")
                       : "L'\xc3\xa9"
                         "cho diff\xc3\xa8re de la requ\xc3\xaate : " +
                             bytesText(seen) + "\n");
      return seen.empty() ? Outcome::NoAnswer : Outcome::Wrong;
    }
    echoRest_.assign(echo.rest().begin(), echo.rest().end());
    echoRestAt_ = echo.lastArrival();
  }

  const std::span<const std::uint8_t> body =
      framing_ == Framing::Tcp ? request.subspan(std::min(request.size(), modbus::kMbapSize - 1)) : request;
  const bool unitZero = framing_ == Framing::Ascii ? request.size() >= 3 && request[1] == '0' && request[2] == '0'
                                                   : !body.empty() && body[0] == 0;
  // Over TCP unit 0 addresses the server itself, which answers; only a
  // gateway takes it for a broadcast on its serial line, and answers nothing.
  const bool broadcast = unitZero && framing_ != Framing::Tcp;
  if (broadcast) {
    // Nothing comes back from a broadcast: the turnaround delay lets the
    // slaves act on it before the next request.
    modbus::AnswerReader stray(framing_, timing_.characterMicros, timing_.t15Micros);
    if (!readAnswer(stray, sent + std::uint64_t{options_.turnaroundMs} * 1000U)) return Outcome::NoAnswer;
    if (!stray.empty()) {
      say("R\xc3\xa9ponse inattendue \xc3\xa0 une diffusion : " + bytesText(stray.answer()) + "\n");
      return Outcome::Wrong;
    }
    if (!poll) {
      say("Diffusion (esclave 0) : aucune r\xc3\xa9ponse n'est attendue ; attente de " +
          std::to_string(options_.turnaroundMs) + " ms.\n");
    }
    return Outcome::Broadcast;
  }

  modbus::AnswerReader reader(framing_, timing_.characterMicros, timing_.t15Micros);
  // What came with the end of the echo is the answer's start.
  if (!echoRest_.empty()) reader.feed(echoRest_, echoRestAt_);
  echoRest_.clear();
  if (!readAnswer(reader, sent + timeout())) return Outcome::NoAnswer;
  if (reader.empty() && unitZero) {
    if (!poll) {
      say("Diffusion (esclave 0) : aucune r\xc3\xa9ponse en " + std::to_string(options_.timeoutMs) +
          " ms, comme d'une passerelle.\n");
    }
    return Outcome::Broadcast;
  }
  if (reader.empty()) {
    if (!poll) say("Aucune r\xc3\xa9ponse en " + std::to_string(options_.timeoutMs) + " ms.\n");
    return Outcome::NoAnswer;
  }
  roundTrip_ = reader.lastArrival() - start;
  const std::span<const std::uint8_t> answer = reader.answer();

  // The check of the framing: CRC, LRC, or the MBAP header and its transaction.
  const modbus::FramedReading framed = modbus::readFramed(answer, framing_);
  std::string check;
  Outcome outcome = Outcome::Correct;
  if (reader.mbapLengthOverLimit() != 0) {
    check = mbapLengthOverLimit(static_cast<std::uint32_t>(reader.mbapLengthOverLimit())) +
            " : lecture arr\xc3\xaat\xc3\xa9"
            "e";
    outcome = Outcome::Wrong;
  } else if (reader.dropped() > 0 && !reader.complete()) {
    check = "r\xc3\xa9ponse plus longue que toute trame (plus de " + std::to_string(modbus::kMaxFrameBytes) +
            " octets) : lecture arr\xc3\xaat\xc3\xa9"
            "e";
    outcome = Outcome::Wrong;
  } else if (!framed.ok() || (!reader.complete() && !reader.endsOnSilence())) {
    if (reader.complete() || reader.endsOnSilence()) {
      // What --check would say of the frame: the field that breaks it.
      std::vector<std::uint8_t> frame(answer.begin(), answer.end());
      check = "r\xc3\xa9ponse illisible : " + cli::faultText(framed, framing_, {frame, framing_ == Framing::Ascii});
    } else {
      check = "r\xc3\xa9ponse incompl\xc3\xa8te (" + byteCount(answer.size()) + " re\xc3\xa7u" +
              (answer.size() > 1 ? "s)" : ")");
    }
    outcome = Outcome::Wrong;
  } else if (framing_ == Framing::Tcp) {
    const auto wanted = static_cast<std::uint16_t>(request[0] << 8U | request[1]);
    if (framed.transaction != wanted) {
      check = "transaction " + std::to_string(framed.transaction) + " au lieu de " + std::to_string(wanted);
      outcome = Outcome::Wrong;
    } else {
      check = "transaction " + std::to_string(wanted) + " correcte";
    }
  } else {
    const char* name = framing_ == Framing::Ascii ? "LRC" : "CRC";
    if (framed.checkCorrect()) {
      check = std::string(name) + " correct";
    } else {
      const auto size = static_cast<std::ptrdiff_t>(framed.checkSize);
      check = std::string(name) + " incorrect : attendu " +
              bytesText(std::span(framed.computedCheck.begin(), framed.computedCheck.begin() + size)) +
              ", trouv\xc3\xa9 " + bytesText(std::span(framed.foundCheck.begin(), framed.foundCheck.begin() + size));
      outcome = Outcome::Wrong;
    }
  }
  // A correct frame may still be another request's answer: a slave
  // answering for another, a reply left over from an earlier request.
  if (outcome == Outcome::Correct) {
    const std::string mismatch =
        mismatchText(modbus::matchAnswer(body_, framed.body), body_.size() >= 2 ? body_[1] : 0);
    if (!mismatch.empty()) {
      check += ", mais " + mismatch;
      outcome = Outcome::Wrong;
    }
  }
  if (outcome == Outcome::Correct && framed.body.size() >= 2 && (framed.body[1] & modbus::kExceptionBit) != 0) {
    outcome = Outcome::Exception;
  }

  if (poll) {
    say(millisecondsText(roundTrip_) + " ms  " + check + "  " +
        (framed.ok() ? shortReading(framed.body) : bytesText(answer)) + "\n");
    return outcome;
  }
  say("R\xc3\xa9ponse : " + bytesText(answer) + "\n");
  say(check + "\n");
  // After a header beyond the limit, nothing more is read as an answer.
  if (reader.extra() > 0 && reader.mbapLengthOverLimit() == 0) {
    say(byteCount(reader.extra()) + " apr\xc3\xa8s la fin de la r\xc3\xa9ponse, ignor\xc3\xa9" +
        (reader.extra() > 1 ? "s\n" : "\n"));
  }
  for (const modbus::AnswerReader::Gap& gap : reader.gaps()) {
    const bool overT35 = static_cast<double>(gap.micros) > timing_.t35Micros;
    say("Silence de " + millisecondsText(gap.micros) + " ms avant l'octet " + std::to_string(gap.offset + 1) +
        (overT35 ? ", plus long que t3,5 : sur la ligne, la trame aurait \xc3\xa9t\xc3\xa9 coup\xc3\xa9"
                   "e l\xc3\xa0\n"
                 : ", plus long que t1,5\n"));
  }
  if (framed.ok()) {
    for (const std::string& text : reading_(answer, framing_)) say(text + "\n");
  }
  say("Aller-retour : " + millisecondsText(roundTrip_) + " ms\n");
  return outcome;
}

std::string timeOfDay() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millisecond = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &seconds);
#else
  localtime_r(&seconds, &local);
#endif
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(millisecond));
  return text.data();
}

struct Tally {
  std::uint64_t sent = 0;
  std::uint64_t answered = 0;
  std::uint64_t none = 0;
  std::uint64_t wrong = 0;
  std::uint64_t exceptions = 0;
  std::vector<std::uint64_t> roundTrips;

  void count(Outcome outcome, std::uint64_t roundTrip) {
    ++sent;
    if (outcome == Outcome::NoAnswer) ++none;
    if (outcome == Outcome::Wrong) ++wrong;
    if (outcome == Outcome::Exception) ++exceptions;
    if (roundTrip > 0) {
      ++answered;
      roundTrips.push_back(roundTrip);
    }
  }

  std::string summary() {
    std::string text =
        "Envoy\xc3\xa9"
        "es : " +
        std::to_string(sent) + ", r\xc3\xa9ponses : " + std::to_string(answered) +
        ", sans r\xc3\xa9ponse : " + std::to_string(none) + ", incorrectes : " + std::to_string(wrong) +
        ", exceptions : " + std::to_string(exceptions) + "\n";
    if (!roundTrips.empty()) {
      std::sort(roundTrips.begin(), roundTrips.end());
      const std::size_t n = roundTrips.size();
      const std::uint64_t median = n % 2 == 1 ? roundTrips[n / 2] : (roundTrips[n / 2 - 1] + roundTrips[n / 2]) / 2;
      text +=
          "Aller-retour min / m\xc3\xa9"
          "diane / max : " +
          millisecondsText(roundTrips.front()) + " / " + millisecondsText(median) + " / " +
          millisecondsText(roundTrips.back()) + " ms\n";
    }
    return text;
  }
};

}  // namespace

int runSend(const Streams& io, const SendOptions& options, std::span<const std::uint8_t> body,
            const AnswerReading& reading) {
  const bool serial = !line::tcpAddress(options.port).has_value();
  const Framing framing = options.framing.value_or(serial ? Framing::Rtu : Framing::Tcp);
  std::vector<std::uint8_t> request = modbus::encodeFrame(body, framing, options.transaction);
  int status = kStatusOk;
  bool interrupted = false;
  {
    // The guard outlives the line: a Ctrl-C ends the wait, the line is
    // closed and its settings put back, then the program ends.
    const line::SignalGuard guard;
    Exchanger exchanger(io, options, body, reading, serial, framing);
    if (const line::Error error = exchanger.open(); error.failed()) {
      if (error.fault == line::Fault::Interrupted) {
        interrupted = true;
      } else {
        std::string text = "--send, " + quoted(options.port) + " : " + faultText(error);
        // A text of the form HOST:PORT that is no address (an IPv4 address
        // cut short, a port out of range) was looked for as a device.
        const std::string_view port = options.port;
        if (serial && error.fault == line::Fault::NotFound && port.find(':') != std::string_view::npos &&
            port.find_first_of("/\\") == std::string_view::npos) {
          text +=
              " (ni port s\xc3\xa9rie, ni adresse H\xc3\x94TE:PORT : une adresse IPv4 en entier, quatre nombres "
              "de 0 \xc3\xa0 255, une IPv6 entre crochets, un port de 1 \xc3\xa0 65535)";
        }
        message(io, text);
        // Nobody at the address is a slave that does not answer; a port
        // that cannot be used is a mistake in the arguments.
        const bool nobody = error.fault == line::Fault::Refused || error.fault == line::Fault::TimedOut;
        return nobody ? kStatusNoAnswer : kStatusBadInput;
      }
    }
    const bool poll = options.repeat != 1;
    Tally tally;
    std::uint64_t next = line::nowMicros();
    while (!interrupted && (options.repeat == 0 || tally.sent < options.repeat)) {
      if (poll) exchanger.out().appendText(timeOfDay() + "  ");
      // Over TCP each request of a poll takes the next transaction, so that
      // an answer that came after its timeout is not the next one's.
      if (framing == Framing::Tcp && tally.sent > 0) {
        request = modbus::encodeFrame(body, framing, static_cast<std::uint16_t>(options.transaction + tally.sent));
      }
      const Outcome outcome = exchanger.exchange(request, poll);
      const line::Error error = exchanger.lastError();
      if (error.fault == line::Fault::Interrupted) {
        interrupted = true;
        if (poll) exchanger.out().appendText("interrompu\n");
        break;
      }
      tally.count(outcome, exchanger.lastRoundTrip());
      if (error.failed()) {
        exchanger.out().flush();
        std::string text = "--send, " + quoted(options.port) + " : " + faultText(error);
        if (const std::span<const std::uint8_t> cut = exchanger.cutShort(); !cut.empty()) {
          text += ", apr\xc3\xa8s " + byteCount(cut.size()) + " re\xc3\xa7u" + (cut.size() > 1 ? "s : " : " : ") +
                  bytesText(cut);
        }
        message(io, text);
        status = std::max(status, statusOf(outcome));
        break;
      }
      if (poll && outcome == Outcome::NoAnswer) exchanger.out().appendText("aucune r\xc3\xa9ponse\n");
      if (poll && outcome == Outcome::Broadcast) exchanger.out().appendText("diffusion\n");
      status = std::max(status, statusOf(outcome));
      if (!exchanger.out().flush()) return writeFailure(io, exchanger.out().error());
      if (options.repeat != 0 && tally.sent >= options.repeat) break;
      // An exchange longer than the interval delays the next request; the
      // ones after it keep the interval from there, without a burst to
      // make up for the time lost.
      next = std::max(next + std::uint64_t{options.intervalMs} * 1000U, line::nowMicros());
      if (!line::sleepUntil(next)) interrupted = true;
    }
    if (poll && tally.sent > 0) exchanger.out().appendText(tally.summary());
    if (!exchanger.out().flush()) status = writeFailure(io, exchanger.out().error());
  }
  if (interrupted && line::caughtSignal() != 0) line::endAsSignal(line::caughtSignal());
  return status;
}

}  // namespace cli

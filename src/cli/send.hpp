// --send: a frame put on a serial line or a TCP connection, the answer
// read back, checked and shown, once or as a poll.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/command_line.hpp"
#include "streams/streams.hpp"
#include "modbus/functions.hpp"
#include "modbus/line_timing.hpp"

namespace cli {

// Exit statuses of --send beside those of every form.
inline constexpr int kStatusNoAnswer = 4;
inline constexpr int kStatusException = 5;

struct SendOptions {
  std::string port;
  modbus::LineSettings serial;
  // The framing chosen with --rtu, --ascii or --tcp; without it, RTU on a
  // serial line and TCP on HOST:PORT.
  std::optional<modbus::Framing> framing;
  std::uint16_t transaction = 1;
  unsigned timeoutMs = 1000;
  unsigned turnaroundMs = 100;
  bool echo = false;
  // Exchanges to make; 0 for as many as come until Ctrl-C.
  std::uint64_t repeat = 1;
  unsigned intervalMs = 1000;
};

// The reading of an answer (the whole frame as received, in its framing),
// one line of text each, as --decode shows it.
using AnswerReading = std::function<std::vector<std::string>(std::span<const std::uint8_t>, modbus::Framing)>;

// Sends `body` (slave and PDU) framed as the options say and shows the
// exchange; returns the exit status. After a Ctrl-C (or another signal
// that ends a process from outside) the line is given back first, then the
// program ends as the signal would end it.
int runSend(const Streams& io, const SendOptions& options, std::span<const std::uint8_t> body,
            const AnswerReading& reading);

}  // namespace cli

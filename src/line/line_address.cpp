// The form of a TCP address, the same on every system.
#include <algorithm>
#include <charconv>

#include "line/line.hpp"

namespace line {

namespace {

// A host whose every label starts with a digit is an IPv4 address: four
// decimal numbers of 0 to 255, without leading zeros. The system's resolver
// would take a shorter, octal or hexadecimal form for another address
// (192.168.1 for 192.168.0.1, 010 for 8, 0x7f.1 for 127.0.0.1), and send
// the request to a device nobody meant. A name has a label that starts
// with a letter (1e100.net); an IPv6 address has colons.
bool looksNumeric(std::string_view host) {
  if (host.find(':') != std::string_view::npos) return false;
  for (std::size_t start = 0; start <= host.size();) {
    const std::size_t dot = std::min(host.find('.', start), host.size());
    if (dot > start && (host[start] < '0' || host[start] > '9')) return false;
    start = dot + 1;
  }
  return true;
}

bool isDottedQuad(std::string_view host) {
  int parts = 0;
  for (std::size_t start = 0; start <= host.size(); ++parts) {
    const std::size_t dot = std::min(host.find('.', start), host.size());
    const std::string_view part = host.substr(start, dot - start);
    unsigned value = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0') || error != std::errc() ||
        end != part.data() + part.size() || value > 255)
      return false;
    start = dot + 1;
  }
  return parts == 4;
}

}  // namespace

std::optional<TcpAddress> tcpAddress(std::string_view text) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  std::string_view host = text.substr(0, colon);
  const std::string_view port = text.substr(colon + 1);
  if (host.front() == '[') {
    if (host.size() < 3 || host.back() != ']') return std::nullopt;
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string_view::npos) {
    // An IPv6 address without brackets: its port cannot be told apart.
    return std::nullopt;
  }
  // Windows device names (COM3) and paths (/dev/ttyUSB0) have no such form,
  // but a path may hold a colon: one with a slash is a path.
  if (host.find('/') != std::string_view::npos || host.find('\\') != std::string_view::npos) return std::nullopt;
  if (looksNumeric(host) && !isDottedQuad(host)) return std::nullopt;
  unsigned value = 0;
  const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
  if (port.empty() || error != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535)
    return std::nullopt;
  return TcpAddress{std::string(host), static_cast<std::uint16_t>(value)};
}

}  // namespace line

// The form of a TCP address, the same on every system.
#include <charconv>

#include "line/line.hpp"

namespace line {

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
  unsigned value = 0;
  const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
  if (port.empty() || error != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535)
    return std::nullopt;
  return TcpAddress{std::string(host), static_cast<std::uint16_t>(value)};
}

}  // namespace line

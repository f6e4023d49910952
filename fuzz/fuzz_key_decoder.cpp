// The terminal key decoder on arbitrary bytes, fed in arbitrary pieces, with
// a few key strings of a terminal description added first.
//
// Checked: every key is a character code 1..255 or code 0 with a scan code
// 1..255; the pieces the bytes come in change neither the keys nor what is
// left held; flush() leaves nothing held, and afterwards "a" decodes to
// exactly the key "a", whatever came before.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"
#include "fuzz_check.hpp"
#include "keys/key_decoder.hpp"

namespace {

using console::Key;

struct Decoded {
  std::vector<Key> beforeFlush;
  bool pendingBeforeFlush = false;
  std::vector<Key> afterFlush;
  friend bool operator==(const Decoded&, const Decoded&) = default;
};

void drainInto(keys::KeyDecoder& decoder, std::vector<Key>& keys) {
  while (const auto key = decoder.next()) {
    const bool character = key->code != 0 && key->scan == 0;
    const bool extended = key->code == 0 && key->scan != 0;
    FUZZ_REQUIRE(character || extended);
    keys.push_back(*key);
  }
}

// Feeds the bytes in pieces of the sizes given in turn (the last size
// repeating), taking the keys after every piece, then flushes.
Decoded decode(keys::KeyDecoder& decoder, std::string_view bytes, const std::vector<std::size_t>& sizes) {
  Decoded d;
  std::size_t next = 0;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t piece = std::min(sizes[std::min(next, sizes.size() - 1)], bytes.size() - i);
    ++next;
    decoder.feed(bytes.substr(i, piece));
    i += piece;
    drainInto(decoder, d.beforeFlush);
  }
  d.pendingBeforeFlush = decoder.pending();
  decoder.flush();
  FUZZ_REQUIRE(!decoder.pending());
  drainInto(decoder, d.afterFlush);
  FUZZ_REQUIRE(!decoder.pending());
  return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);

  // Key strings as a terminal description may list them. None begins with
  // "a", so that the final check still means plain "a".
  keys::KeyDecoder prototype;
  const int extras = input.ConsumeIntegralInRange(0, 3);
  for (int i = 0; i < extras; ++i) {
    std::string bytes = input.ConsumeRandomLengthString(8);
    const auto code = input.ConsumeIntegral<std::uint8_t>();
    const auto scan = static_cast<std::uint8_t>(std::max<int>(1, input.ConsumeIntegral<std::uint8_t>()));
    if (bytes.empty() || bytes.front() == 'a') continue;
    prototype.addSequence(std::move(bytes), code != 0 ? Key{code, 0} : Key{0, scan});
  }

  const std::string bytes = input.ConsumeRandomLengthString(4096);
  std::vector<std::size_t> sizes;
  while (input.remaining_bytes() > 0 && sizes.size() < 64) {
    sizes.push_back(input.ConsumeIntegralInRange<std::size_t>(1, 16));
  }
  if (sizes.empty()) sizes.push_back(1);

  keys::KeyDecoder whole = prototype;
  const Decoded atOnce = decode(whole, bytes, {bytes.size() + 1});
  keys::KeyDecoder single = prototype;
  FUZZ_REQUIRE(decode(single, bytes, {1}) == atOnce);
  keys::KeyDecoder pieces = prototype;
  FUZZ_REQUIRE(decode(pieces, bytes, sizes) == atOnce);

  // Nothing of the garbage leaks into what comes after the flush.
  whole.feed("a");
  std::vector<Key> keys;
  drainInto(whole, keys);
  FUZZ_REQUIRE(keys.size() == 1 && keys.front() == (Key{'a', 0}));
  FUZZ_REQUIRE(!whole.pending());
  return 0;
}

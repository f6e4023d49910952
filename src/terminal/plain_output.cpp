#include "terminal/plain_output.hpp"

#include "platform/glyph_text.hpp"

namespace terminal {

std::string screenAsText(const console::Screen& screen) { return console::screenAsText(screen, "\n"); }

}  // namespace terminal

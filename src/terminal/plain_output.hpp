// The mode without a terminal: nothing is drawn while the tool runs, and the
// last screen is written out as text when it ends.
#pragma once

#include <string>

#include "platform/platform.hpp"

namespace terminal {

class NoDisplay : public console::Display {
public:
  void present(const console::Screen&) override {}
};

// The screen as UTF-8 text: 25 lines, each without its trailing blanks.
std::string screenAsText(const console::Screen& screen);

}  // namespace terminal

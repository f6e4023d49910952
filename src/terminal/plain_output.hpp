// The mode without a terminal: nothing is drawn while the tool runs (the
// last screen is written out as text when it ends, app::endRun).
#pragma once

#include "platform/platform.hpp"

namespace terminal {

class NoDisplay : public console::Display {
public:
  void present(const console::Screen&) override {}
};

}  // namespace terminal

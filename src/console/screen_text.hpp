// The screen as text, for writing out the last screen when the tool ends
// without a display.
#pragma once

#include <string>
#include <string_view>

#include "console/screen.hpp"

namespace console {

// The 25 rows as UTF-8 lines, each without its trailing blanks and ended
// by lineEnd.
std::string screenAsText(const Screen& screen, std::string_view lineEnd);

}  // namespace console

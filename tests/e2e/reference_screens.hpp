// The reference screens kept in tests/e2e/screens/: for each scenario a
// file of checkpoints, each the whole screen as a terminal showed it (the
// cursor and the buffer, every row's glyphs, every row's renditions).
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "e2e/pty_session.hpp"

namespace e2e {

// The file of a scenario's checkpoints, `<name>.txt`.
std::filesystem::path referenceFile(const std::string& name);

// Every checkpoint of a file, by name, as its lines were recorded; empty
// when the file cannot be read.
std::map<std::string, std::string> readReferences(const std::filesystem::path& file);

// What a checkpoint says the terminal shows as text.
struct ReferenceScreen {
  std::vector<std::string> rows;  // each row's glyphs as UTF-8, trailing blanks removed
  Cursor cursor;                  // where it is shown; visible false when hidden
};

// The checkpoint `checkpoint` of scenario `name`; nullopt when there is none.
std::optional<ReferenceScreen> referenceScreen(const std::string& name, const std::string& checkpoint);

}  // namespace e2e

#include "e2e/reference_screens.hpp"

#include <fstream>
#include <sstream>

namespace e2e {

std::filesystem::path referenceFile(const std::string& name) {
  // The folder is named by the build: the compiler may shorten the paths it
  // writes for __FILE__.
  return std::filesystem::path(CRC16CALC_SCREENS_DIR) / (name + ".txt");
}

std::map<std::string, std::string> readReferences(const std::filesystem::path& file) {
  std::map<std::string, std::string> checkpoints;
  std::ifstream in(file);
  std::string line;
  std::string checkpoint;
  while (std::getline(in, line)) {
    if (line.starts_with("== ")) {
      checkpoint = line.substr(3);
      checkpoints[checkpoint];
    } else if (!checkpoint.empty()) {
      checkpoints[checkpoint] += line + "\n";
    }
  }
  return checkpoints;
}

std::optional<ReferenceScreen> referenceScreen(const std::string& name, const std::string& checkpoint) {
  const auto checkpoints = readReferences(referenceFile(name));
  const auto found = checkpoints.find(checkpoint);
  if (found == checkpoints.end()) return std::nullopt;
  ReferenceScreen screen;
  std::istringstream lines(found->second);
  std::string line;
  // "terminal 80x25, alternate screen, cursor shown at 12,20" or "..., cursor hidden"
  std::getline(lines, line);
  const std::size_t at = line.find("cursor shown at ");
  screen.cursor.visible = at != std::string::npos;
  if (screen.cursor.visible) {
    std::istringstream place(line.substr(at + 16));
    char comma = 0;
    place >> screen.cursor.row >> comma >> screen.cursor.col;
  }
  // Then "01|glyphs" for every row, before the renditions ("01: a80").
  while (std::getline(lines, line) && line.size() >= 3 && line[2] == '|') screen.rows.push_back(line.substr(3));
  return screen;
}

}  // namespace e2e

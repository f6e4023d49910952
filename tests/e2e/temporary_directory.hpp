// A folder made for one test and removed with everything in it.
#pragma once

#include <filesystem>
#include <string_view>

namespace e2e {

class TemporaryDirectory {
public:
  // A new folder in the system's temporary folder, private to its owner
  // (mode 0700, as mkdtemp makes it: screen wants its socket folder so).
  explicit TemporaryDirectory(std::string_view prefix = "crc16calc");
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }

private:
  std::filesystem::path path_;
};

}  // namespace e2e

// The two ways control leaves the tool's logic early: a run-time error that
// becomes the stop report, and the end of the tool itself. Neither derives
// from std::exception, so that a handler for standard exceptions (a failed
// allocation, a system error) can never swallow the end of the tool: only a
// handler that names them, or catch (...), sees them.
#pragma once

#include <string>
#include <utility>

namespace console {

// Error numbers raised by the console operations.
inline constexpr int kErrorOutOfRange = 5;     // an argument outside its range
inline constexpr int kErrorOverflow = 6;       // a value that does not fit
inline constexpr int kErrorBadIndex = 9;       // a table index outside the table
inline constexpr int kErrorTypeMismatch = 13;  // a format item of the wrong kind

// An operation failed with an error number. The location names the tool's
// step that failed; 0 while no caller has said which step it was.
class RuntimeError {
public:
  explicit RuntimeError(int error, int location = 0) noexcept : error_(error), location_(location) {}

  int error() const noexcept { return error_; }
  int location() const noexcept { return location_; }

private:
  int error_;
  int location_;
};

// Runs f; a RuntimeError that carries no location yet leaves with `location`.
template <class F>
decltype(auto) atLocation(int location, F&& f) {
  try {
    return f();
  } catch (const RuntimeError& e) {
    if (e.location() != 0) throw;
    throw RuntimeError(e.error(), location);
  }
}

// Thrown by the end of the tool once the console has played out its tones and
// put the cursor back. It unwinds the tool's logic to where the run was
// started (calculator::runTool), which hands it to main; main then restores
// whatever the realisation set up and exits with the status.
// When a run-time stop ended the tool, `report` holds the stop report line
// (without trailing blanks), so that it can be shown again once the screen
// is gone, and error() and location() say what stopped it and at which
// step; otherwise the report is empty and both are 0.
class ToolEnd {
public:
  explicit ToolEnd(int status) noexcept : status_(status) {}
  ToolEnd(int status, std::string report, const RuntimeError& cause) noexcept
      : status_(status), report_(std::move(report)), error_(cause.error()), location_(cause.location()) {}
  int status() const noexcept { return status_; }
  const std::string& report() const noexcept { return report_; }
  int error() const noexcept { return error_; }
  int location() const noexcept { return location_; }

private:
  int status_;
  std::string report_;
  int error_ = 0;
  int location_ = 0;
};

}  // namespace console

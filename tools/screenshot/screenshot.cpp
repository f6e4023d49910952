// Runs crc16calc in an 80 x 25 pseudo-terminal, types the example cycle
// (1, 3, 0, 10), and once the exit prompt waits writes the screen, as the
// terminal emulator holds it, to an SVG file: one text element per row, one
// tspan per run of cells of the same colours, in the console's palette.
//
// Usage: crc16calc_screenshot OUTPUT.svg

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "e2e/pty_session.hpp"
#include "e2e/tool_steps.hpp"

namespace {

// The sixteen console colours as a colour text screen shows them.
constexpr const char* kPalette[16] = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};

// Pixels of one cell, and the font size that fills it: common monospace
// fonts advance 0.6 em a glyph, and their box-drawing glyphs span about
// 1.15 em from top to bottom, so the frame's lines join from row to row.
constexpr int kCellWidth = 10;
constexpr int kCellHeight = 19;
constexpr std::string_view kFontSize = "16.6";
// From the top of a row to the baseline of its text.
constexpr int kBaseline = 15;

// How a cell is drawn: its console colours, reverse video applied, and its
// weight; a default colour reads as the terminal's, light grey on black.
struct Look {
  int fg;
  int bg;
  bool bold;
  bool operator==(const Look&) const = default;
};

Look lookOf(const e2e::Cell& cell) {
  int fg = cell.consoleForeground();
  int bg = cell.consoleBackground();
  if (fg < 0) fg = e2e::kLightGrey;
  if (bg < 0) bg = e2e::kBlack;
  if (cell.reverse) std::swap(fg, bg);
  return {fg, bg, cell.bold};
}

// A cell's glyph as SVG text: UTF-8, with &, < and > escaped.
std::string glyphOf(const e2e::PtySession& s, int row, int col) {
  std::string glyph = s.text(row, col, 1);
  if (glyph == "&") return "&amp;";
  if (glyph == "<") return "&lt;";
  if (glyph == ">") return "&gt;";
  // XML allows no control characters; the emulator never stores any, but a
  // blank keeps the columns should one appear.
  if (glyph.size() == 1 && (static_cast<unsigned char>(glyph[0]) < 0x20 || glyph[0] == 0x7F)) return " ";
  return glyph;
}

// Backgrounds other than black, as rectangles under the text.
void writeBackgrounds(std::ostream& svg, const e2e::PtySession& s, int row) {
  const int y = (row - 1) * kCellHeight;
  for (int col = 1; col <= s.cols();) {
    const int bg = lookOf(s.cell(row, col)).bg;
    int end = col + 1;
    while (end <= s.cols() && lookOf(s.cell(row, end)).bg == bg) ++end;
    if (bg != e2e::kBlack) {
      svg << "<rect x=\"" << (col - 1) * kCellWidth << "\" y=\"" << y << "\" width=\"" << (end - col) * kCellWidth
          << "\" height=\"" << kCellHeight << "\" fill=\"" << kPalette[bg] << "\"/>\n";
    }
    col = end;
  }
}

// The row's text: a run goes on through cells of its look and through blanks
// on its background (a blank shows no foreground), and stops before its
// trailing blanks; a run of blanks alone draws nothing. Each run is given
// its exact width, so that columns line up whatever the font's advance.
void writeText(std::ostream& svg, const e2e::PtySession& s, int row) {
  std::ostringstream spans;
  for (int col = 1; col <= s.cols();) {
    const e2e::Cell first = s.cell(row, col);
    if (first.ch == U' ') {
      ++col;
      continue;
    }
    const Look look = lookOf(first);
    int end = col;   // one past the last cell of the run that is not blank
    int next = col;  // the first cell not in the run
    std::string text;
    for (; next <= s.cols(); ++next) {
      const e2e::Cell cell = s.cell(row, next);
      const Look here = lookOf(cell);
      if (cell.ch == U' ' ? here.bg != look.bg : here != look) break;
      if (cell.ch != U' ') end = next + 1;
    }
    for (int c = col; c < end; ++c) text += glyphOf(s, row, c);
    spans << "<tspan x=\"" << (col - 1) * kCellWidth << "\" textLength=\"" << (end - col) * kCellWidth
          << "\" lengthAdjust=\"spacingAndGlyphs\" fill=\"" << kPalette[look.fg] << "\""
          << (look.bold ? " font-weight=\"bold\"" : "") << ">" << text << "</tspan>";
    col = next;
  }
  if (spans.tellp() > 0) {
    svg << "<text y=\"" << (row - 1) * kCellHeight + kBaseline << "\">" << spans.str() << "</text>\n";
  }
}

std::string svgOf(const e2e::PtySession& s) {
  const int width = s.cols() * kCellWidth;
  const int height = s.rows() * kCellHeight;
  std::ostringstream svg;
  svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
      << "\" viewBox=\"0 0 " << width << " " << height << "\">\n"
      << "<rect width=\"" << width << "\" height=\"" << height << "\" fill=\"" << kPalette[e2e::kBlack] << "\"/>\n";
  for (int row = 1; row <= s.rows(); ++row) writeBackgrounds(svg, s, row);
  svg << "<g font-family=\"'DejaVu Sans Mono', 'Liberation Mono', monospace\" font-size=\"" << kFontSize
      << "\" xml:space=\"preserve\">\n";
  for (int row = 1; row <= s.rows(); ++row) writeText(svg, s, row);
  svg << "</g>\n</svg>\n";
  return svg.str();
}

int fail(const std::string& why) {
  std::fprintf(stderr, "crc16calc_screenshot: %s\n", why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: crc16calc_screenshot OUTPUT.svg\n");
    return 2;
  }
  const std::string output = argv[1];

  e2e::PtySession session({.rows = 25, .cols = 80, .term = "xterm-256color"});
  if (auto typed = e2e::typeFields(session, {"1", "3", "0", "10"}); !typed) return fail(typed.message());
  if (auto shown = e2e::waitForExitPrompt(session); !shown) return fail(shown.message());
  const std::string svg = svgOf(session);

  // Leave the tool the way an operator does, and make sure it went well.
  session.send("S");
  if (const e2e::ExitStatus status = session.waitExit(); status != e2e::ExitStatus::exited(0)) {
    return fail("the tool " + status.describe() + " after S");
  }

  std::ofstream out(output, std::ios::binary);
  out << svg;
  out.close();
  if (!out) return fail("cannot write " + output);
  return 0;
}

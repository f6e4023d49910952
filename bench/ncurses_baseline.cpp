// crc16calc-baseline-screen: a plain curses program that draws what the tool
// shows first (the framed title, the references and the first field's prompt
// with the cursor after it) in the same colours, then echoes the keys typed
// the ordinary curses way (getch, addch, refresh), Backspace erasing the last
// one, until q. The benchmark times its start-up and its echo beside the
// tool's: it is the cost of drawing that screen and echoing a key the
// ordinary way, not a part of the tool.

#include <clocale>

#include <curses.h>

namespace {

// Terminal palette indexes of the console colours the screen uses.
constexpr short kGreen = 2;
constexpr short kLightGreen = 10;
constexpr short kLightRed = 9;

enum Pair : short { kTitlePair = 1, kTextPair = 2, kFieldPair = 3 };

void draw(int row, int column, Pair pair, const char* text) {
  attrset(COLOR_PAIR(pair));
  mvaddstr(row, column, text);
}

// Echoes keys on the field's row from where the cursor stands.
void echoKeys() {
  constexpr int kDel = 127;
  for (int key = getch(); key != ERR && key != 'q'; key = getch()) {
    int row = 0;
    int column = 0;
    getyx(stdscr, row, column);
    if (key == kDel || key == '\b') {
      mvaddch(row, column - 1, ' ');
      move(row, column - 1);
    } else {
      addch(static_cast<chtype>(key));
    }
    refresh();
  }
}

}  // namespace

int main() {
  std::setlocale(LC_ALL, "");
  initscr();
  cbreak();
  noecho();
  nonl();
  if (has_colors()) {
    start_color();
    init_pair(kTitlePair, kLightRed, COLOR_BLACK);
    init_pair(kTextPair, kGreen, COLOR_BLACK);
    init_pair(kFieldPair, kLightGreen, COLOR_BLACK);
  }
  // Rows and columns from 0: the title frame on rows 3 to 5 at column 3,
  // the references below it, the first field on row 12, the cursor after
  // its prompt.
  draw(2, 2, kTitlePair, "╔═══════════════════╗");
  draw(3, 2, kTitlePair, "║  CRC 16 calculs   ║");
  draw(4, 2, kTitlePair, "╚═══════════════════╝");
  draw(5, 0, kTextPair, "Références :");
  draw(6, 0, kTextPair, "- docu 5CLI2 logiciel JBUS APRIL  04/88");
  draw(7, 0, kTextPair, "- docu MERLIN GERIN ref EPS 6717964F  protocole JBUS");
  draw(8, 0, kTextPair, "- docu ENTRELEC sur ITB8ESA protocole MODBUS");
  // The field's row is blanked over 50 columns before its prompt.
  draw(11, 0, kFieldPair, "                                                  ");
  draw(11, 0, kFieldPair, " Numero automate ? ");
  refresh();
  echoKeys();
  endwin();
  return 0;
}

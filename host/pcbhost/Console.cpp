#include "host/pcbhost/Console.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>

#include "host/client/PlatformHooks.h"
#include "host/pcbhost/Terminal.h"
#include "platform/Platform.h"

namespace pcbhost {

namespace {

// Only ASCII A to Z are lowered; other bytes, UTF-8 sequences included, pass unchanged, so every
// comparison built on it ignores case for ASCII letters only.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Only blanks and tabs are stripped; a text made of nothing else gives "".
std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  const size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

// A positive whole number, the whole text.
bool Number(const std::string& text, size_t& value) {
  // Six digits at most keeps the value below 1,000,000, so the multiply cannot overflow. Leading
  // zeros are accepted ("007" gives 7) and zero is refused: "12" gives 1*10+2 = 12.
  if (text.empty() || text.size() > 6) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<size_t>(c - '0');
  }
  return value > 0;
}

// A UTF-8 text as it may go to the terminal: control characters (C0, DEL
// and C1, which could drive the terminal) become blanks; line breaks stay
// when `lines`.
std::string Printable(const std::string& utf8, bool lines = false) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c == '\n' && lines) {
      out += '\n';
    } else if (c < 0x20 || c == 0x7F) {
      out += ' ';
    } else if (c == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
      // U+0080 to U+009F are encoded as 0xC2 followed by 0x80 to 0x9F; both bytes become one
      // blank, and i skips the second.
      out += ' ';
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Why a file cannot be opened for reading, or "" when it can.
std::string ReadProblem(const std::string& path) {
  std::error_code ec;
  // The folder case is tested before fopen, because opening a folder for reading can succeed on
  // some systems. The error_code form keeps a filesystem failure from throwing.
  if (std::filesystem::is_directory(path, ec)) return "cannot open " + path + ": it is a folder";
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return "cannot open " + path + ": " + std::strerror(errno);
  std::fclose(f);
  return {};
}

// Why a file cannot be written, or "" when it can; nothing is created or
// changed to find out (an existing file is opened to append, and closed).
std::string WriteProblem(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::absolute(path, ec);
  if (ec) return "cannot write " + path;
  if (std::filesystem::is_directory(p, ec)) return "cannot write " + path + ": it is a folder";
  if (std::filesystem::exists(p, ec)) {
    // Append mode opens an existing file without emptying it, as "w" would.
    std::FILE* f = std::fopen(p.string().c_str(), "ab");
    if (!f) return "cannot write " + path + ": " + std::strerror(errno);
    std::fclose(f);
    return {};
  }
  // For a file that does not exist yet, only the existence of its folder is checked.
  const std::filesystem::path folder = p.parent_path();
  if (!std::filesystem::is_directory(folder, ec))
    return "cannot write " + path + ": the folder " + folder.string() + " does not exist";
  return {};
}

// "A, B, C", or "(none)".
std::string JoinedList(const std::vector<std::string>& items) {
  std::string text;
  // {"A","B"} gives "A, B"; an empty list, or one whose items are all empty, gives "(none)".
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text.empty() ? "(none)" : text;
}

// The steady clock keeps intervals unaffected by changes to the wall clock.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// ---- The form as text ------------------------------------------------------------------

struct Item {
  // Kind is the first tab field of the line that made the item ("button", "check", "list",
  // "label", "grid" and so on) and Name the second.
  std::string Kind, Name, Text;
  // Read from the comma-separated third field, such as "disabled" or "ticked".
  std::set<std::string> Flags;
  std::vector<std::string> Entries;            // list items, page tabs, text lines
  std::vector<std::vector<std::string>> Rows;  // grid rows
  bool Has(const char* flag) const { return Flags.count(flag) != 0; }
};

struct FormView {
  std::string Name, Caption;
  std::vector<Item> Items;
  // The first item whose name matches, ignoring ASCII case, or nullptr when there is none.
  const Item* Find(const std::string& name) const {
    for (const Item& i : Items)
      if (Lower(i.Name) == Lower(name)) return &i;
    return nullptr;
  }
};

// At least one field always comes back: "a\t\tb" gives "a", "" and "b", and a trailing tab gives
// an empty last field.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (true) {
    const size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

// The form as text, its texts in UTF-8 (texts that are not UTF-8 already,
// such as the file's layer names, are read in the code page).
FormView ParseView(const std::string& text, CodePage page) {
  // An empty line splits into one empty field and becomes an item of empty kind, which Render and
  // Workable pass over.
  FormView v;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f = SplitTabs(line);
    // Each field goes from the code page to UTF-8 and then through Printable, so a stray carriage
    // return at the end of a line turns into a blank.
    for (std::string& field : f) field = Printable(NameToUtf8(field, page));
    // f[0] always exists, because SplitTabs returns at least one field.
    const std::string& kind = f[0];
    // at(i) gives "" for a missing field, so a short line never reads out of range.
    auto at = [&](size_t i) { return i < f.size() ? f[i] : std::string(); };
    if (kind == "form") {
      v.Name = at(1);
      v.Caption = at(2);
    } else if (kind == "item" || kind == "tab") {
      // "item", "tab" and "line" lines add to the item declared last. Before any item is declared
      // they are dropped.
      if (!v.Items.empty()) v.Items.back().Entries.push_back(at(2));
    } else if (kind == "line") {
      if (!v.Items.empty()) v.Items.back().Entries.push_back(at(1));
    } else if (kind == "row") {
      // The cells of a grid row are its fields from the third on; min keeps a line with fewer than
      // two fields from starting past its end.
      if (!v.Items.empty()) v.Items.back().Rows.emplace_back(f.begin() + std::min<size_t>(2, f.size()), f.end());
    } else {
      Item item;
      item.Kind = kind;
      item.Name = at(1);
      if (kind == "label") {
        item.Text = at(2);
      } else {
        // A "-" in the flags field means no flags; the item's text then comes from the fourth
        // field, while a label's comes from the third.
        std::istringstream flags(at(2));
        for (std::string flag; std::getline(flags, flag, ',');)
          if (flag != "-") item.Flags.insert(flag);
        item.Text = at(3);
      }
      v.Items.push_back(std::move(item));
    }
  }
  return v;
}

// The layer drop-down over the options dialog's grid, which shows while a
// row is being mapped: worked through "map", never by number, so that the
// numbers of the other controls stay as they are.
bool IsLayerDropDown(const Item& i) { return Lower(i.Name) == Lower(kLayerList); }

// The controls a person works by number: buttons, check boxes and lists
// that show, in tab order. Disabled ones keep their numbers (so that the
// numbers do not move when a control is switched off) and are shown so.
std::vector<const Item*> Workable(const FormView& v) {
  // A control's number is its place in this vector plus one. Disabled controls are kept, so the
  // numbers match those Ask resolves.
  std::vector<const Item*> items;
  for (const Item& i : v.Items)
    if ((i.Kind == "button" || i.Kind == "check" || i.Kind == "list") && !IsLayerDropDown(i))
      items.push_back(&i);
  return items;
}

// Items are printed in their order under a caption line. A run of buttons is gathered into one
// line, which is written when any other item comes, and once more at the end.
std::string Render(const FormView& v) {
  const std::vector<const Item*> workable = Workable(v);
  // Numbered controls get "[k] "; for numbers below 10 that is four characters, matching the four
  // blanks given to all other items.
  auto numberOf = [&](const Item& i) {
    for (size_t k = 0; k < workable.size(); ++k)
      if (workable[k] == &i) return "[" + std::to_string(k + 1) + "] ";
    return std::string("    ");
  };
  // The form's name stands in for an empty caption.
  std::string out = "\n== " + (v.Caption.empty() ? v.Name : v.Caption) + " ==\n";
  std::string buttons;
  auto flushButtons = [&] {
    if (!buttons.empty()) out += "  " + buttons + "\n";
    buttons.clear();
  };
  for (size_t k = 0; k < v.Items.size(); ++k) {
    const Item& i = v.Items[k];
    if (i.Kind == "button") {
      buttons += (buttons.empty() ? "" : "  ") + numberOf(i) + i.Text + (i.Has("disabled") ? " (off)" : "");
      continue;
    }
    flushButtons();
    if (i.Kind == "label") {
      if (Trim(i.Text).empty()) continue;
      // "Status: " and the label after it make one line.
      const std::string t = Trim(i.Text);
      // t is not empty after the check above, so back() is in range. The following label is
      // printed here and skipped by ++k; "Status:" then "Idle" gives "  Status: Idle".
      if (t.back() == ':' && k + 1 < v.Items.size() && v.Items[k + 1].Kind == "label") {
        out += "  " + t + " " + Trim(v.Items[k + 1].Text) + "\n";
        ++k;
      } else {
        out += "  " + t + "\n";
      }
    } else if (i.Kind == "check") {
      out += "  " + numberOf(i) + (i.Has("ticked") ? "[x] " : "[ ] ") + i.Text +
             (i.Has("disabled") ? " (off)" : "") + "\n";
    } else if (i.Kind == "list") {
      // The layer drop-down is left out; it is worked only through "map".
      if (IsLayerDropDown(i)) continue;
      // A list shows its chosen text, or "(none)", and then either how many entries it has or
      // "(off)" when disabled.
      out += "  " + numberOf(i) + (i.Text.empty() ? "(none)" : i.Text) +
             (i.Has("disabled") ? " (off)" : "  (" + std::to_string(i.Entries.size()) + " to choose from)") + "\n";
    } else if (i.Kind == "grid") {
      // widths[c] is the byte length of the longest cell in column c over all rows, and rows may
      // differ in length.
      std::vector<size_t> widths;
      for (const auto& row : i.Rows)
        for (size_t c = 0; c < row.size(); ++c) {
          if (widths.size() <= c) widths.push_back(0);
          widths[c] = std::max(widths[c], row[c].size());
        }
      for (size_t r = 0; r < i.Rows.size(); ++r) {
        // Row numbers are right-aligned in four places: row 1 gives "   1", row 12 gives "  12".
        std::string line = "  " + std::string(r + 1 < 10 ? "   " : r + 1 < 100 ? "  " : " ") +
                           std::to_string(r + 1) + "  ";
        for (size_t c = 0; c < i.Rows[r].size(); ++c)
          line += i.Rows[r][c] + std::string(widths[c] - i.Rows[r][c].size() + 2, ' ');
        // The padding after the last cell is cut before the line break.
        out += Trim(line).empty() ? "" : line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
      }
    } else if (i.Kind == "text") {
      for (const std::string& l : i.Entries) out += "  " + l + "\n";
    } else if (i.Kind == "pages") {
      // The current page's name shows only when there is more than one page.
      if (i.Entries.size() > 1) out += "  Page: " + i.Text + "\n";
    } else if (i.Kind == "panel") {
      if (!Trim(i.Text).empty()) out += "  " + Trim(i.Text) + "\n";
    }
  }
  flushButtons();
  return out;
}

// Written for "?" or "help" at the dialog prompt.
constexpr char kHelp[] =
    "  N          press button N, tick or untick box N, or open list N to choose from it\n"
    "  N ITEM     choose ITEM (its text, or its number from the list) in list N\n"
    "  map ROW [LAYER]  map layer row ROW of the grid (asks for the layer when not given)\n"
    "  ok | cancel      end the dialog\n"
    "  Enter      show the dialog again;  Escape  the Escape key\n"
    "  anything else is played as a line of a dialog script (docs/dialog-scripts.md)\n";

// The item of a list a person means: its number (from 1) or its text,
// compared exactly first and then without regard to case.
std::optional<size_t> ItemOf(const std::vector<std::string>& items, const std::string& wanted) {
  // A number in range wins over text. A number past the end is matched as text instead: with
  // {"10","Top"}, "10" is beyond two entries and finds entry 0 by its text.
  size_t n = 0;
  if (Number(wanted, n) && n <= items.size()) return n - 1;
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i] == wanted) return i;
  for (size_t i = 0; i < items.size(); ++i)
    if (Lower(items[i]) == Lower(wanted)) return i;
  return std::nullopt;
}

// Entries are laid out down three columns and numbered from 1.
std::string ListItems(const std::vector<std::string>& items) {
  std::string out;
  const size_t columns = 3;
  // With 7 entries there are 3 rows: row 0 shows 1, 4 and 7, and row 2 shows 3 and 6, then stops
  // at index 8.
  const size_t rows = (items.size() + columns - 1) / columns;
  for (size_t r = 0; r < rows; ++r) {
    std::string line = " ";
    for (size_t c = 0; c < columns; ++c) {
      const size_t i = c * rows + r;
      if (i >= items.size()) break;
      std::string cell = (i + 1 < 10 ? "  " : i + 1 < 100 ? " " : "") + std::to_string(i + 1) + ". " + items[i];
      // Cells are padded to 26 characters so that the columns line up; trailing blanks are cut
      // from each line.
      if (cell.size() < 26) cell += std::string(26 - cell.size(), ' ');
      line += " " + cell;
    }
    out += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
  }
  return out;
}

}  // namespace

// ---- State ---------------------------------------------------------------------------------

// One step still to play: gives the action line for the form as it stands,
// or nothing (and the problem) when it cannot.
using Step = std::function<std::optional<std::string>(const FormView& view, std::string& problem)>;

// Shared by every hook registered in Start, which reach it through captured references or gActive.
struct Console::State {
  PersonOptions options;
  tarvex::ITarvexHost* host = nullptr;
  bool terminal = false;  // standard input and standard error are terminals
  std::unique_ptr<ProgressBar> bar;
  // Each call of DialogAction plays at most one step that gives an action; the form comes back
  // before the next step plays.
  std::deque<Step> steps;
  std::vector<std::string> mapProblems;
  bool optionsShown = false;  // the options dialog was shown
  // Holds raw form text, so Ask redraws only when the form has changed.
  std::string lastShown;  // the last form text shown to the person

  // Something is about to be written on the terminal: the bar makes room.
  void Interrupt() {
    if (bar) bar->Suspend();
  }
  void Resume() {
    if (bar) bar->Resume();
  }

  // In every caller an empty result ends the question as the end of input does.
  std::optional<std::string> AskLine(const std::string& prompt) {
    terminal::Write(prompt);
    return terminal::ReadLine();
  }

  // ---- Message boxes ----

  std::optional<int32_t> MessageBox(const std::string& text, const std::string& caption, uint32_t kind) {
    // The box is asked or printed below the bar; the next step draws it again.
    Interrupt();
    // With --answer nothing is asked: AnswerFor picks the button.
    if (options.AnswerYes) return AnswerFor(kind, *options.AnswerYes);
    // Without a terminal and without --answer, this hook gives no answer.
    if (!terminal) return std::nullopt;
    struct Choice {
      char Key;
      const char* Word;
      int32_t Answer;
    };
    std::vector<Choice> choices;
    // The low four bits of kind choose the buttons and the next four the icon; an unknown button
    // set is treated as OK alone.
    switch (kind & 0x0F) {
      case platform::mbOKCancel: choices = {{'o', "[o]k", platform::idOK}, {'c', "[c]ancel", platform::idCancel}}; break;
      case platform::mbYesNo: choices = {{'y', "[y]es", platform::idYes}, {'n', "[n]o", platform::idNo}}; break;
      case platform::mbYesNoCancel:
        choices = {{'y', "[y]es", platform::idYes}, {'n', "[n]o", platform::idNo}, {'c', "[c]ancel", platform::idCancel}};
        break;
      default: choices = {{'o', "[o]k", platform::idOK}}; break;
    }
    std::string buttons;
    for (const Choice& c : choices) buttons += (buttons.empty() ? "" : " / ") + std::string(c.Word);
    const char* icon = "";
    switch (kind & 0xF0) {
      case platform::mbIconError: icon = "Error: "; break;
      case platform::mbIconWarning: icon = "Warning: "; break;
      case platform::mbIconQuestion: icon = "Question: "; break;
      case platform::mbIconInformation: icon = "Note: "; break;
      default: break;
    }
    // Caption and text come from the code page as printable UTF-8; the text keeps its line breaks.
    terminal::Write("\n[" + Printable(NameToUtf8(caption, options.Page)) + "] " + icon +
                    Printable(NameToUtf8(text, options.Page), true) + "\n");
    // This answer stands when input ends or Escape is pressed.
    int32_t answer = platform::SafeAnswer(kind);
    while (true) {
      const std::optional<std::string> line = AskLine(buttons + " ? ");
      if (!line || *line == terminal::kEscapeLine) break;
      const std::string word = Lower(Trim(*line));
      // A bare Enter answers only a box with a single button.
      if (word.empty() && choices.size() == 1) {
        answer = choices[0].Answer;
        break;
      }
      // A choice matches its key letter or its word: "[y]es" with its first and third characters
      // erased gives "yes", so "y" and "Yes" both pick Yes. Anything else asks again.
      const Choice* chosen = nullptr;
      for (const Choice& c : choices)
        if (!word.empty() && (word == std::string(1, c.Key) ||
                              Lower(std::string(c.Word).erase(0, 1).erase(1, 1)) == word))
          chosen = &c;
      if (chosen) {
        answer = chosen->Answer;
        break;
      }
    }
    Resume();
    return answer;
  }

  // ---- The common file dialog ----

  std::optional<std::string> CommonDialog(const std::string& request) {
    // Asked only on a terminal and with --interactive or AskFiles; otherwise this hook gives no
    // answer.
    if (!terminal || !(options.Interactive || options.AskFiles)) return std::nullopt;
    Interrupt();
    std::string prompt = "File";
    std::string mode = "open";
    std::string proposed;
    std::istringstream in(request);
    // The request is "name=value" pairs split by "|": "Prompt=Save as|Mode=1|Path=a.pcb" gives
    // prompt "Save as", mode save and proposal "a.pcb". Names ignore case, and pairs without "="
    // are skipped.
    for (std::string pair; std::getline(in, pair, '|');) {
      const size_t eq = pair.find('=');
      if (eq == std::string::npos) continue;
      const std::string name = Lower(Trim(pair.substr(0, eq)));
      const std::string value = Trim(pair.substr(eq + 1));
      if (name == "prompt" && !value.empty()) prompt = value;
      // Any Mode value other than "1" means open.
      if (name == "mode") mode = value == "1" ? "save" : "open";
      if (name == "path") proposed = value;
    }
    // Enter takes the proposal in brackets; without one an empty answer
    // cancels, as Escape and the end of input always do.
    const std::string question =
        "\n" + Printable(NameToUtf8(prompt, options.Page)) + " (" + mode + ")" +
        (proposed.empty() ? ", empty to cancel: "
                          : " [" + Printable(NameToUtf8(proposed, options.Page)) + "], Escape to cancel: ");
    std::optional<std::string> path;
    while (true) {
      const std::optional<std::string> line = AskLine(question);
      if (!line || *line == terminal::kEscapeLine) break;
      // A blank answer takes the proposal; when there is none the answer stays empty and cancels.
      const std::string answer = Trim(*line).empty() ? proposed : Trim(*line);
      if (answer.empty()) break;
      // "|" separates the answer's parameters: no file name can hold it here.
      if (answer.find('|') != std::string::npos) {
        terminal::Write("  ! a file name cannot hold \"|\" here\n");
        continue;
      }
      // A save is checked for writability without creating anything, and an open for readability.
      // A problem is shown and the question asked again.
      const std::string problem = mode == "save" ? WriteProblem(answer) : ReadProblem(answer);
      if (!problem.empty()) {
        terminal::Write("  ! " + Printable(problem) + "\n");
        continue;
      }
      path = answer;
      break;
    }
    Resume();
    if (!path) return std::string("Result=False");
    return "Result=True|Path=" + *path;
  }

  // ---- Dialogs ----

  // The steps of --map on the options dialog: for each map, a click on the
  // row's layer cell, then the layer chosen in the drop-down that shows.
  void QueueMaps(const FormView& view) {
    // The grid may be missing; then every map becomes a problem.
    const Item* grid = view.Find(kLayerGrid);
    for (const LayerMap& m : options.Maps) {
      size_t row = 0;
      bool found = false;
      if (grid)
        for (size_t r = 0; r < grid->Rows.size() && !found; ++r)
          if (!grid->Rows[r].empty() && Lower(grid->Rows[r][0]) == Lower(m.Row)) row = r, found = true;
      // An unknown row is recorded with the grid's non-empty row names and queues nothing, while
      // the other maps are still queued.
      if (!found) {
        std::vector<std::string> rows;
        if (grid)
          for (const auto& r : grid->Rows)
            if (!r.empty() && !r[0].empty()) rows.push_back(r[0]);
        mapProblems.push_back("--map " + m.Row + "=" + m.Layer + ": the options dialog has no layer row " + m.Row +
                              "; its rows are: " + JoinedList(rows));
        continue;
      }
      QueueMapRow(row, m.Layer, "--map " + m.Row + "=" + m.Layer + ": ");
    }
  }

  void QueueMapRow(size_t row, const std::string& layer, const std::string& what) {
    // Only the row's index is captured; it is checked against the grid as it stands when the step
    // plays.
    steps.push_back([row](const FormView& v, std::string& problem) -> std::optional<std::string> {
      const Item* grid = v.Find(kLayerGrid);
      if (!grid || row >= grid->Rows.size() || grid->Rows[row].empty()) {
        problem = "the grid has no row " + std::to_string(row + 1);
        return std::nullopt;
      }
      // The click goes to the last cell of the row, by zero-based column and row: a row of 3 cells
      // at index 4 gives "click <grid> 2 4".
      return "click " + std::string(kLayerGrid) + " " + std::to_string(grid->Rows[row].size() - 1) + " " +
             std::to_string(row);
    });
    // The layer is empty only from the "map" command; ParseLayerMap refuses an empty one, so --map
    // never asks.
    steps.push_back([this, layer, what](const FormView& v, std::string& problem) -> std::optional<std::string> {
      const Item* list = v.Find(kLayerList);
      if (!list) {
        problem = what + "the layer drop-down does not show";
        return std::nullopt;
      }
      std::string wanted = layer;
      if (wanted.empty()) {
        // Asked on the terminal.
        terminal::Write("Layers:\n" + ListItems(list->Entries));
        const std::optional<std::string> line = AskLine("Layer (number or name, empty to leave it): ");
        if (!line || *line == terminal::kEscapeLine || Trim(*line).empty())
          return "focus " + std::string(kLayerGrid);
        wanted = Trim(*line);
      }
      const std::optional<size_t> item = ItemOf(list->Entries, wanted);
      if (!item) {
        problem = what + "the layer drop-down has no layer \"" + wanted + "\"";
        // Without a person the problem names every layer, since no one sees the list.
        if (!options.Interactive) problem += "; its layers are: " + JoinedList(list->Entries);
        return std::nullopt;
      }
      // The entry is given by its zero-based index after "#".
      return "choose " + std::string(kLayerList) + " #" + std::to_string(*item);
    });
  }

  std::optional<std::string> DialogAction(const std::string& form, const std::string& text,
                                          const std::string* lastError) {
    FormView view = ParseView(text, options.Page);
    // A null lastError means the form has just been shown; otherwise it holds the result of the
    // previous action, empty when that action worked.
    if (!lastError) {
      // A new showing.
      steps.clear();
      lastShown.clear();
      if (form == kOptionsForm) optionsShown = true;
      if (form == kOptionsForm && !options.Maps.empty()) {
        QueueMaps(view);
        // mapProblems is never cleared here, so a problem from this or any earlier showing cancels
        // the whole dialog.
        if (!mapProblems.empty()) {
          steps.clear();
          return std::string("cancel");
        }
      }
      if (!options.Interactive) {
        // Without steps and without a person, no action is given and the host's script plays.
        if (steps.empty()) return std::nullopt;  // the host's script plays
        // After the last queued map an "ok" ends the dialog.
        steps.push_back([](const FormView&, std::string&) { return std::optional<std::string>("ok"); });
      }
    }
    // A failed action is recorded and cancels the dialog when nobody is there; with a person the
    // queue is dropped, the error shown, and the person asked.
    if (lastError && !lastError->empty()) {
      if (!options.Interactive) {
        mapProblems.push_back(*lastError);
        steps.clear();
        return std::string("cancel");
      }
      steps.clear();
      terminal::Write("  ! " + *lastError + "\n");
    }
    while (!steps.empty()) {
      Step step = std::move(steps.front());
      steps.pop_front();
      std::string problem;
      // Steps play until one gives an action; a failing step drops the rest.
      if (std::optional<std::string> action = step(view, problem)) return action;
      steps.clear();
      if (!options.Interactive) {
        mapProblems.push_back(problem);
        return std::string("cancel");
      }
      terminal::Write("  ! " + problem + "\n");
    }
    // The end of the input closes the form as its close box does, also on
    // the first question of a showing (where nothing would hand the form to
    // its default ending).
    if (std::optional<std::string> action = Ask(view, text)) return action;
    return std::string("close");
  }

  // The person's next action on a form.
  std::optional<std::string> Ask(const FormView& view, const std::string& text) {
    Interrupt();
    if (text != lastShown) {
      terminal::Write(Render(view));
      lastShown = text;
    }
    while (true) {
      // The prompt is the form's name, such as "Options> ".
      const std::optional<std::string> read = AskLine(view.Name + "> ");
      if (!read) return std::nullopt;
      // Escape is passed on to the form as its key.
      if (*read == terminal::kEscapeLine) return std::string("key Escape");
      const std::string line = Trim(*read);
      if (line.empty()) {
        terminal::Write(Render(view));
        continue;
      }
      if (line == "?" || Lower(line) == "help") {
        terminal::Write(kHelp);
        continue;
      }
      // The first word is lowered and the rest trimmed: "3 Top" gives "3" and "Top".
      const size_t blank = line.find(' ');
      const std::string first = Lower(line.substr(0, blank));
      const std::string rest = blank == std::string::npos ? "" : Trim(line.substr(blank + 1));
      size_t n = 0;
      if (Number(first, n)) {
        const std::vector<const Item*> workable = Workable(view);
        // Number refuses 0, so after this check workable[n - 1] is in range.
        if (n > workable.size()) {
          terminal::Write("  ! there is no " + std::to_string(n) + "\n");
          continue;
        }
        const Item& item = *workable[n - 1];
        if (item.Has("disabled")) {
          terminal::Write("  ! " + std::to_string(n) + " is off\n");
          continue;
        }
        // Buttons and check boxes are clicked by name; text after their number is refused.
        if (item.Kind != "list") {
          if (!rest.empty()) {
            terminal::Write("  ! " + std::to_string(n) + " is no list\n");
            continue;
          }
          return "click " + item.Name;
        }
        std::string wanted = rest;
        // Without a choice the list is shown and asked for; empty, Escape or end of input goes
        // back to the prompt.
        if (wanted.empty()) {
          terminal::Write(ListItems(item.Entries));
          const std::optional<std::string> choice = AskLine("Choose (number or text, empty to leave it): ");
          if (!choice || *choice == terminal::kEscapeLine || Trim(*choice).empty()) continue;
          wanted = Trim(*choice);
        }
        const std::optional<size_t> index = ItemOf(item.Entries, wanted);
        if (!index) {
          terminal::Write("  ! list " + std::to_string(n) + " has no \"" + wanted + "\"\n");
          continue;
        }
        return "choose " + item.Name + " #" + std::to_string(*index);
      }
      if (first == "map") {
        const size_t blank2 = rest.find(' ');
        size_t row = 0;
        const std::string rowText = rest.substr(0, blank2);
        const Item* grid = view.Find(kLayerGrid);
        // ROW counts from 1, as the rows are printed: with 5 rows, "map 5 Top" queues row index 4
        // with "Top", and "map 6" is refused.
        if (!grid || !Number(rowText, row) || row > grid->Rows.size()) {
          terminal::Write(grid ? "  ! map ROW [LAYER]: ROW is a row number of the grid\n"
                               : "  ! this dialog has no layer grid\n");
          continue;
        }
        // Both steps are queued and the click plays now. The layer step stays queued and plays on
        // the next call, once the drop-down shows and lastError is empty.
        QueueMapRow(row - 1, blank2 == std::string::npos ? "" : Trim(rest.substr(blank2 + 1)), "");
        std::string problem;
        Step step = std::move(steps.front());
        steps.pop_front();
        if (std::optional<std::string> action = step(view, problem)) return action;
        steps.clear();
        terminal::Write("  ! " + problem + "\n");
        continue;
      }
      // Any other line goes out trimmed, as a dialog script line.
      return line;  // a line of a dialog script
    }
  }
};

// ---- Console ---------------------------------------------------------------------------------

namespace {

// Set by Start and cleared by Stop, so that TerminalEscape, a plain function, can reach the state.
Console::State* gActive = nullptr;

// Polled by the plug-in at every character it reads: the terminal is read
// at most every 20 ms.
bool TerminalEscape() {
  // Starting at -1000 makes the first call poll at once; calls within 20 ms of a poll return false
  // without reading.
  static int64_t last = -1000;
  const int64_t now = NowMs();
  if (now - last < 20) return false;
  last = now;
  terminal::PollInput();
  if (!terminal::TakeEscape()) return false;
  // The question the plug-in asks next goes below the bar.
  if (gActive) gActive->Interrupt();
  return true;
}

}  // namespace

bool ParseLayerMap(const std::string& text, LayerMap& map) {
  // The text is split at the first "=": "L1=Top" gives row "L1" and layer "Top". Both sides are
  // trimmed and must be non-empty.
  const size_t eq = text.find('=');
  if (eq == std::string::npos) return false;
  map.Row = Trim(text.substr(0, eq));
  map.Layer = Trim(text.substr(eq + 1));
  return !map.Row.empty() && !map.Layer.empty();
}

// Returns 1 when the option is taken, with i moved past any value, 0 when args[i] is not one of
// these options, and -1 with error set.
int TakePersonOption(const std::vector<std::string>& args, size_t& i, PersonOptions& o,
                     std::string& error) {
  const std::string& a = args[i];
  if (a == "--quiet") {
    o.Quiet = true;
    return 1;
  }
  if (a == "--interactive") {
    o.Interactive = true;
    return 1;
  }
  if (a != "--answer" && a != "--map" && a != "--codepage" && a != "--layers") return 0;
  if (i + 1 >= args.size()) {
    error = a + " needs a value";
    return -1;
  }
  // i is advanced here, so the caller's next look starts after the value.
  const std::string& value = args[++i];
  if (a == "--answer") {
    const std::string v = Lower(value);
    if (v != "yes" && v != "no") {
      error = "--answer takes yes or no, not \"" + value + "\"";
      return -1;
    }
    o.AnswerYes = v == "yes";
  } else if (a == "--map") {
    LayerMap map;
    if (!ParseLayerMap(value, map)) {
      error = "--map takes \"NAME=Host Layer\", not \"" + value + "\"";
      return -1;
    }
    // Each --map adds a map; repeating the option collects several.
    o.Maps.push_back(map);
  } else if (a == "--codepage") {
    if (!CodePageOfNumber(value, o.Page)) {
      error = "--codepage takes 1252, 1251 or 1250, not \"" + value + "\"";
      return -1;
    }
  } else {
    LayerSet layers;
    std::istringstream in(value);
    // Names are split at commas and trimmed, so "Top, Bottom" gives two layers; an empty value
    // gives none and is refused below.
    for (std::string name; std::getline(in, name, ',');) {
      int layer = 0;
      if (!LayerOfName(Trim(name), layer)) {
        error = "--layers: no layer \"" + Trim(name) + "\"";
        return -1;
      }
      layers.set(static_cast<size_t>(layer));
    }
    if (layers.none()) {
      error = "--layers needs at least one layer";
      return -1;
    }
    // A repeated --layers adds to the layers already chosen.
    o.Layers = o.Layers ? (*o.Layers | layers) : layers;
  }
  return 1;
}

int32_t AnswerFor(uint32_t kind, bool yes) {
  // Yes picks OK or Yes and no picks Cancel or No; a box with OK alone always gets OK.
  switch (kind & 0x0F) {
    case platform::mbOKCancel: return yes ? platform::idOK : platform::idCancel;
    case platform::mbYesNo:
    case platform::mbYesNoCancel: return yes ? platform::idYes : platform::idNo;
    default: return platform::idOK;
  }
}

Console::Console() : state_(std::make_unique<State>()) {}
// Stop returns at once when not started, so destroying a stopped Console does nothing more.
Console::~Console() { Stop(); }

const std::vector<std::string>& Console::MapProblems() const { return state_->mapProblems; }

bool Console::Start(const PersonOptions& options, tarvex::ITarvexHost& host, std::string& error) {
  State& s = *state_;
  s.options = options;
  s.host = &host;
  // Keys are read one by one, or not at all.
  s.terminal = terminal::InputIsTerminal() && terminal::ErrorIsTerminal() && terminal::StartRawInput();
  // This check comes before gActive or any hook is set, so a refused start leaves nothing
  // registered.
  if (options.Interactive && !s.terminal) {
    error = "--interactive needs a terminal on standard input and standard error";
    return false;
  }
  gActive = &s;
  // The bar needs only standard error to be a terminal, not raw input.
  if (!options.Quiet && terminal::ErrorIsTerminal()) {
    s.bar = std::make_unique<ProgressBar>([](std::string_view t) { terminal::Write(t); }, NowMs,
                                          terminal::Columns(), options.Page);
    host.SetProgressObserver(s.bar.get());
  }
  if (s.terminal) standin::SetEscapeSource(TerminalEscape);
  // Asked on the terminal, a message box is shown there; answered from the
  // options, it is printed.
  standin::SetMessageBoxEcho(!s.terminal || options.AnswerYes.has_value());
  // The lambdas hold a reference to the State owned by state_, which outlives them because Stop
  // removes them and runs at the latest in the destructor.
  standin::SetMessageBoxPrompt([&s](const std::string& text, const std::string& caption, uint32_t kind) {
    return s.MessageBox(text, caption, kind);
  });
  // Without --interactive and without maps, dialogs get no action from here.
  if (options.Interactive || !options.Maps.empty())
    standin::SetDialogActionSource(
        [&s](const std::string& form, const std::string& text, const std::string* lastError) {
          return s.DialogAction(form, text, lastError);
        });
  if (options.Interactive || options.AskFiles)
    host.SetCommonDialogPrompt([&s](const std::string& request) { return s.CommonDialog(request); });
  return true;
}

void Console::Stop() {
  State& s = *state_;
  if (!s.host) return;
  // Maps given while the options dialog never showed are recorded as a problem.
  if (!s.options.Maps.empty() && !s.optionsShown)
    s.mapProblems.push_back("--map: the import showed no options dialog, nothing was mapped");
  s.host->SetProgressObserver(nullptr);
  s.host->SetCommonDialogPrompt(nullptr);
  // The bar makes room before it goes, so later output starts on a clean line.
  if (s.bar) s.bar->Suspend();
  s.bar.reset();
  standin::SetEscapeSource(nullptr);
  standin::SetMessageBoxPrompt(nullptr);
  standin::SetDialogActionSource(nullptr);
  terminal::StopRawInput();
  gActive = nullptr;
  // A null host marks the console stopped, so a second Stop returns at once.
  s.host = nullptr;
}

}  // namespace pcbhost

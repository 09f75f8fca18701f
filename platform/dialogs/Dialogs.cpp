/*
 * Models modal dialogs without a window system. A Form owns its controls in the order they were
 * added, and that order is the order for tab focus, name lookup, default and cancel buttons, and
 * accelerators. Event handlers are kept by name in the form's map and run through the Fire methods
 * only when a handler of the right type is bound. PressKey sends a key first to the dialog keys
 * (Enter and Escape), then to the OnKeyDown and OnKeyPress handlers, then to the control's own
 * handling. ShowModal prepares the focus, runs the current modal driver until some ModalResult is
 * set, and reports the result to the host through platform::TellDialogClosed.
 */
#include "platform/dialogs/Dialogs.h"

#include <algorithm>

#include "platform/Platform.h"

namespace dialogs {

namespace {

// Only ASCII letters change case; every other byte, non-ASCII included, passes through unchanged.
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Lengths are compared first, then each byte upper-cased, so "okbtn" matches "OKBtn" but never
// "OKBtn2".
bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return true;
}

// The character a key gives to KeyPress handlers; 0 for none.
char CharOfKey(uint16_t key, TShiftState shift) {
  // Alt and Ctrl chords give no character, so they never reach a KeyPress handler.
  if (shift & (ssAlt | ssCtrl)) return 0;
  switch (key) {
    case vkReturn: return '\r';
    case vkEscape: return '\x1b';
    case vkTab: return '\t';
    case vkSpace: return ' ';
    case vkBack: return '\b';
    default: break;
  }
  // Digit and letter key codes are their upper-case ASCII characters; a letter is lowered unless
  // Shift is held, so key 'A' gives 'a' and Shift+'A' gives 'A'.
  if (key >= '0' && key <= '9') return static_cast<char>(key);
  if (key >= 'A' && key <= 'Z')
    return (shift & ssShift) ? static_cast<char>(key) : static_cast<char>(key - 'A' + 'a');
  return 0;
}

}  // namespace

// ---- Accelerators ------------------------------------------------------------

char AcceleratorOf(std::string_view caption) {
  // The loop stops one before the end because a trailing '&' has no letter: "Save && &Quit" gives
  // 'Q', while "abc&" gives 0.
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] == '&') {
      ++i;  // "&&" is a plain "&"
      continue;
    }
    // Upper-cased so that it compares with Alt+letter key codes, which are upper-case.
    return UpperAscii(caption[i + 1]);
  }
  return 0;
}

// Each single '&' is dropped and "&&" becomes "&": "Save && &Quit" gives "Save & Quit", and a lone
// trailing '&' vanishes.
std::string StripAccelerator(std::string_view caption) {
  std::string out;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&') {
      if (i + 1 < caption.size() && caption[i + 1] == '&') {
        out += '&';
        ++i;
      }
      continue;
    }
    out += caption[i];
  }
  return out;
}

// ---- Control -----------------------------------------------------------------

Control::Control(const ControlInit& init, ControlKind kind)
    : Kind_(kind), Name_(init.Name), Owner_(init.Owner), Parent_(init.Parent) {}

// Visible must hold up the whole parent chain, and a tab sheet counts only while it is its page
// control's active page; a Visible button on an inactive page is not showing.
bool Control::Showing() const {
  if (!Visible) return false;
  if (Kind_ == ControlKind::TabSheet) {
    const auto* page = static_cast<const TabSheet*>(this);
    if (!page->Pages || page->Pages->ActivePage() != page) return false;
  }
  return Parent_ ? Parent_->Showing() : true;
}

// At the top of the chain, a control with no parent also needs its owner form enabled, unless it
// is that form.
bool Control::EnabledInChain() const {
  if (!Enabled) return false;
  return Parent_ ? Parent_->EnabledInChain() : (this == Owner_ || Owner_->Enabled);
}

// SetFocus, FocusNext, ShowModal and ChoosePage all use this one test to decide whether the focus
// may land here.
bool Control::CanFocus() const { return Focusable() && Showing() && EnabledInChain(); }

// The focus is a single pointer on the owner form, so a form has at most one focused control.
bool Control::Focused() const { return Owner_->Active_ == this; }

// When the control cannot take the focus, it stays where it was and the call answers false.
bool Control::SetFocus() {
  if (!CanFocus()) return false;
  Owner_->Active_ = this;
  return true;
}

// ---- Button, CheckBox ----------------------------------------------------------

Button::Button(const ControlInit& init) : Control(init, ControlKind::Button) { TabStop = true; }

// The form's result is set before OnClick runs, so the handler sees that result and may overwrite
// it.
void Button::Click() {
  if (ModalResult != mrNone) OwnerForm().ModalResult = ModalResult;
  OwnerForm().Fire(OnClick, *this);
}

CheckBox::CheckBox(const ControlInit& init) : Control(init, ControlKind::CheckBox) { TabStop = true; }

// Setting the same state fires nothing; each real change fires OnClick, including a change made
// from code.
void CheckBox::SetChecked(bool checked) {
  if (checked == Checked_) return;
  Checked_ = checked;
  OwnerForm().Fire(OnClick, *this);
}

void CheckBox::Click() { SetChecked(!Checked_); }

// ---- ComboBox --------------------------------------------------------------------

ComboBox::ComboBox(const ControlInit& init) : Control(init, ControlKind::ComboBox) { TabStop = true; }

// An out-of-range index, -1 included, clears the selection; unlike Choose, no event fires.
void ComboBox::SetItemIndex(int index) {
  ItemIndex_ = (index >= 0 && static_cast<size_t>(index) < Items.size()) ? index : -1;
}

std::string ComboBox::Text() const {
  if (ItemIndex_ < 0 || static_cast<size_t>(ItemIndex_) >= Items.size()) return {};
  return Items[static_cast<size_t>(ItemIndex_)];
}

// Matches are exact and case-sensitive, and the first match wins; -1 when there is none.
int ComboBox::IndexOf(std::string_view text) const {
  for (size_t i = 0; i < Items.size(); ++i)
    if (Items[i] == text) return static_cast<int>(i);
  return -1;
}

void ComboBox::Clear() {
  Items.clear();
  ItemIndex_ = -1;
}

// An invalid index is ignored without events; a valid one closes the list and fires OnClick then
// OnChange, even when the item was already chosen.
void ComboBox::Choose(int index) {
  if (index < 0 || static_cast<size_t>(index) >= Items.size()) return;
  ItemIndex_ = index;
  DroppedDown = false;
  OwnerForm().Fire(OnClick, *this);
  OwnerForm().Fire(OnChange, *this);
}

// ---- StringGrid ---------------------------------------------------------------------

StringGrid::StringGrid(const ControlInit& init) : Control(init, ControlKind::StringGrid) {
  // Cells are kept row-major as Cells_[row][col], with one entry in ColWidths_ per column.
  TabStop = true;
  Cells_.assign(static_cast<size_t>(RowCount_), std::vector<std::string>(static_cast<size_t>(ColCount_)));
  ColWidths_.assign(static_cast<size_t>(ColCount_), DefaultColWidth);
}

void StringGrid::SetFixedCols(int count) {
  // At least one column stays unfixed: with 3 columns, SetFixedCols(5) gives 2, and the current
  // column moves out of the fixed area.
  FixedCols_ = std::clamp(count, 0, ColCount_ - 1);
  Col_ = std::max(Col_, FixedCols_);
}

void StringGrid::SetFixedRows(int count) {
  // The scroll position goes back to the first unfixed row.
  FixedRows_ = std::clamp(count, 0, RowCount_ - 1);
  Row_ = std::max(Row_, FixedRows_);
  TopRow_ = FixedRows_;
}

void StringGrid::SetColCount(int count) {
  // The count never drops below 1; new columns get empty cells and the default width, and
  // shrinking drops the cells beyond.
  ColCount_ = std::max(count, 1);
  for (auto& row : Cells_) row.resize(static_cast<size_t>(ColCount_));
  ColWidths_.resize(static_cast<size_t>(ColCount_), DefaultColWidth);
  FixedCols_ = std::min(FixedCols_, ColCount_ - 1);
  Col_ = std::clamp(Col_, FixedCols_, ColCount_ - 1);
}

void StringGrid::SetRowCount(int count) {
  RowCount_ = std::max(count, 1);
  // New rows get ColCount_ empty cells.
  Cells_.resize(static_cast<size_t>(RowCount_), std::vector<std::string>(static_cast<size_t>(ColCount_)));
  FixedRows_ = std::min(FixedRows_, RowCount_ - 1);
  Row_ = std::clamp(Row_, FixedRows_, RowCount_ - 1);
  // The top row is clamped so that the last rows still fill the view, which depends on Height
  // through VisibleRowCount.
  TopRow_ = std::clamp(TopRow_, FixedRows_, std::max(FixedRows_, RowCount_ - VisibleRowCount()));
}

const std::string& StringGrid::Cells(int col, int row) const {
  // An out-of-range read returns a reference to one shared empty string.
  static const std::string kEmpty;
  if (col < 0 || row < 0 || col >= ColCount_ || row >= RowCount_) return kEmpty;
  return Cells_[static_cast<size_t>(row)][static_cast<size_t>(col)];
}

// Out of range, the text is dropped and the call answers false.
bool StringGrid::SetCell(int col, int row, std::string text) {
  if (col < 0 || row < 0 || col >= ColCount_ || row >= RowCount_) return false;
  Cells_[static_cast<size_t>(row)][static_cast<size_t>(col)] = std::move(text);
  return true;
}

// Only the texts are cleared; the row and column counts stay.
void StringGrid::ClearCells() {
  for (auto& row : Cells_)
    for (auto& cell : row) cell.clear();
}

int StringGrid::ColWidth(int col) const {
  if (col < 0 || col >= ColCount_) return 0;
  return ColWidths_[static_cast<size_t>(col)];
}

void StringGrid::SetColWidth(int col, int width) {
  if (col < 0 || col >= ColCount_) return;
  // A negative width is stored as 0.
  ColWidths_[static_cast<size_t>(col)] = std::max(width, 0);
}

// Unlike MoveTo, this neither asks OnSelectCell nor scrolls.
bool StringGrid::SetCurrent(int col, int row) {
  if (col < FixedCols_ || row < FixedRows_ || col >= ColCount_ || row >= RowCount_) return false;
  Col_ = col;
  Row_ = row;
  return true;
}

int StringGrid::VisibleRowCount() const {
  // Every row takes its height and one grid line.
  const int rowHeight = std::max(DefaultRowHeight, 1) + 1;
  // With a row height of 24 each row takes 25; for Height 200 and one fixed row there are 175
  // left, which is 7 rows.
  const int room = Height - FixedRows_ * rowHeight;
  // At least one row, even for a zero or tiny Height.
  return std::max(room / rowHeight, 1);
}

void StringGrid::SetTopRow(int row) {
  // This is the last top row that still fills the view: with 20 rows and 7 visible, the top is at
  // most 13.
  const int last = std::max(FixedRows_, RowCount_ - VisibleRowCount());
  const int top = std::clamp(row, FixedRows_, last);
  // OnTopLeftChanged fires only when the top actually moves.
  if (top == TopRow_) return;
  TopRow_ = top;
  OwnerForm().Fire(OnTopLeftChanged, *this);
}

// Scrolls as little as needed: with top 1 and 7 visible rows, row 10 becomes the bottom line,
// giving top 4.
void StringGrid::ScrollIntoView(int row) {
  if (row < TopRow_) SetTopRow(row);
  else if (row >= TopRow_ + VisibleRowCount()) SetTopRow(row - VisibleRowCount() + 1);
}

// An OnSelectCell handler can clear canSelect to veto the move; then nothing changes.
bool StringGrid::MoveTo(int col, int row) {
  if (col < FixedCols_ || row < FixedRows_ || col >= ColCount_ || row >= RowCount_) return false;
  bool canSelect = true;
  OwnerForm().FireSelectCell(OnSelectCell, *this, col, row, canSelect);
  if (!canSelect) return false;
  Col_ = col;
  Row_ = row;
  ScrollIntoView(row);
  return true;
}

// The focus and scroll happen even when the handler vetoes the selection, and the click still
// answers true; OnClick fires only for an accepted selection.
bool StringGrid::ClickCell(int col, int row) {
  if (col < FixedCols_ || row < FixedRows_ || col >= ColCount_ || row >= RowCount_) return false;
  SetFocus();
  ScrollIntoView(row);
  bool canSelect = true;
  OwnerForm().FireSelectCell(OnSelectCell, *this, col, row, canSelect);
  if (!canSelect) return true;
  Col_ = col;
  Row_ = row;
  OwnerForm().Fire(OnClick, *this);
  return true;
}

// ---- PageControl ------------------------------------------------------------------

PageControl::PageControl(const ControlInit& init) : Control(init, ControlKind::PageControl) {
  TabStop = true;
}

// The page is a control owned by the form and parented by this page control; the first page added
// becomes the active one.
TabSheet& PageControl::AddPage(const std::string& name, const std::string& caption) {
  TabSheet& page = OwnerForm().Add<TabSheet>(name, this);
  page.Caption = caption;
  page.Pages = this;
  Pages_.push_back(&page);
  if (Active_ < 0) Active_ = 0;
  return page;
}

TabSheet* PageControl::ActivePage() const {
  if (Active_ < 0 || static_cast<size_t>(Active_) >= Pages_.size()) return nullptr;
  return Pages_[static_cast<size_t>(Active_)];
}

// Only the index changes: no OnChange and no focus check, unlike ChoosePage.
bool PageControl::SetActivePageIndex(int index) {
  if (index < 0 || static_cast<size_t>(index) >= Pages_.size()) return false;
  Active_ = index;
  return true;
}

bool PageControl::ChoosePage(int index) {
  if (index < 0 || static_cast<size_t>(index) >= Pages_.size()) return false;
  // Choosing the page already active counts as success and fires nothing.
  if (index == Active_) return true;
  Active_ = index;
  // The focus does not stay on a control that the old page took away.
  if (Control* active = OwnerForm().ActiveControl(); active && !active->CanFocus()) SetFocus();
  // OnChange runs after the focus fix, so its handler sees the new page and focus.
  OwnerForm().Fire(OnChange, *this);
  return true;
}

// A page matches by its caption without accelerator marks or by its name, ASCII case-insensitive;
// the first match wins.
int PageControl::FindPage(std::string_view text) const {
  for (size_t i = 0; i < Pages_.size(); ++i)
    if (SameTextIgnoringCase(StripAccelerator(Pages_[i]->Caption), text) ||
        SameTextIgnoringCase(Pages_[i]->Name(), text))
      return static_cast<int>(i);
  return -1;
}

// ---- RichEdit -------------------------------------------------------------------------

RichEdit::RichEdit(const ControlInit& init) : Control(init, ControlKind::RichEdit) { TabStop = true; }

// Lines are joined with CRLF and have no trailing break; no lines give "".
std::string RichEdit::Text() const {
  std::string text;
  for (size_t i = 0; i < Lines.size(); ++i) {
    if (i) text += "\r\n";
    text += Lines[i];
  }
  return text;
}

// ---- Form -------------------------------------------------------------------------------

Form::Form(std::string name, uintptr_t ownerWindow)
    : Control(ControlInit{this, std::move(name), nullptr}, ControlKind::Form),
      OwnerWindow_(ownerWindow) {}

Form::~Form() = default;

// The form takes ownership, and the order of adding fixes the tab order and every lookup order
// below.
void Form::Adopt(std::unique_ptr<Control> control) { Controls_.push_back(std::move(control)); }

// The first control whose name matches, ASCII case-insensitive.
Control* Form::Find(std::string_view name) const {
  for (const auto& c : Controls_)
    if (SameTextIgnoringCase(c->Name(), name)) return c.get();
  return nullptr;
}

// Hidden or disabled default buttons are skipped, so Enter goes to the first one that can act.
Button* Form::DefaultButton() const {
  for (const auto& c : Controls_)
    if (auto* b = dynamic_cast<Button*>(c.get()); b && b->Default && b->Showing() && b->EnabledInChain())
      return b;
  return nullptr;
}

Button* Form::CancelButton() const {
  for (const auto& c : Controls_)
    if (auto* b = dynamic_cast<Button*>(c.get()); b && b->Cancel && b->Showing() && b->EnabledInChain())
      return b;
  return nullptr;
}

// Binding a name again replaces its handler, whatever its type; the variant's index records which
// event type it takes.
void Form::Bind(const std::string& handler, TNotifyEvent fn) { Handlers_[handler] = std::move(fn); }
void Form::Bind(const std::string& handler, TKeyEvent fn) { Handlers_[handler] = std::move(fn); }
void Form::Bind(const std::string& handler, TKeyPressEvent fn) { Handlers_[handler] = std::move(fn); }
void Form::Bind(const std::string& handler, TSelectCellEvent fn) { Handlers_[handler] = std::move(fn); }

// Returns one "Name.Event -> handler" line for each handler name that is set but not bound, or
// bound with another type; the type numbers follow the variant's order: 0 notify, 1 key, 2 key
// press, 3 select cell.
std::vector<std::string> Form::UnboundHandlers() const {
  std::vector<std::string> missing;
  auto check = [&](const Control& c, const char* event, const std::string& handler, size_t type) {
    if (handler.empty()) return;
    const auto it = Handlers_.find(handler);
    if (it == Handlers_.end() || it->second.index() != type)
      missing.push_back(c.Name() + "." + event + " -> " + handler);
  };
  auto common = [&](const Control& c) {
    check(c, "OnClick", c.OnClick, 0);
    check(c, "OnKeyDown", c.OnKeyDown, 1);
    check(c, "OnKeyPress", c.OnKeyPress, 2);
  };
  common(*this);
  check(*this, "OnShow", OnShow, 0);
  check(*this, "OnActivate", OnActivate, 0);
  for (const auto& c : Controls_) {
    common(*c);
    if (const auto* combo = dynamic_cast<const ComboBox*>(c.get()))
      check(*c, "OnChange", combo->OnChange, 0);
    if (const auto* grid = dynamic_cast<const StringGrid*>(c.get())) {
      check(*c, "OnSelectCell", grid->OnSelectCell, 3);
      check(*c, "OnTopLeftChanged", grid->OnTopLeftChanged, 0);
    }
    if (const auto* pages = dynamic_cast<const PageControl*>(c.get()))
      check(*c, "OnChange", pages->OnChange, 0);
  }
  return missing;
}

namespace {
// A copy of the handler, so that a handler that rebinds names while it runs
// does not pull itself away.
template <class Fn>
Fn HandlerOf(const std::map<std::string, std::variant<TNotifyEvent, TKeyEvent, TKeyPressEvent,
                                                       TSelectCellEvent>>& handlers,
             const std::string& name) {
  // An empty, unknown or wrongly typed name gives an empty function, which the Fire methods skip.
  if (name.empty()) return {};
  const auto it = handlers.find(name);
  if (it == handlers.end()) return {};
  const Fn* fn = std::get_if<Fn>(&it->second);
  return fn ? *fn : Fn{};
}
}  // namespace

void Form::Fire(const std::string& handler, Control& sender) {
  if (auto fn = HandlerOf<TNotifyEvent>(Handlers_, handler)) fn(sender);
}

// The key is passed by reference: a handler that sets it to 0 swallows it, as PressKey checks.
void Form::FireKey(const std::string& handler, Control& sender, uint16_t& key, TShiftState shift) {
  if (auto fn = HandlerOf<TKeyEvent>(Handlers_, handler)) fn(sender, key, shift);
}

void Form::FireKeyPress(const std::string& handler, Control& sender, char& key) {
  if (auto fn = HandlerOf<TKeyPressEvent>(Handlers_, handler)) fn(sender, key);
}

void Form::FireSelectCell(const std::string& handler, Control& sender, int col, int row,
                          bool& canSelect) {
  if (auto fn = HandlerOf<TSelectCellEvent>(Handlers_, handler)) fn(sender, col, row, canSelect);
}

TModalResult Form::ShowModal() {
  // A form already showing modally answers mrCancel at once instead of nesting; ModalScope clears
  // the flag on every exit, exceptions included.
  if (Modal_) return mrCancel;
  struct ModalScope {
    bool& flag;
    explicit ModalScope(bool& f) : flag(f) { flag = true; }
    ~ModalScope() { flag = false; }
  } scope(Modal_);
  // The result is reset before OnShow, so OnShow or OnActivate may set one and keep the driver
  // from running.
  ModalResult = mrNone;
  Fire(OnShow, *this);
  // A focus still usable after OnShow stays; otherwise the first TabStop control that can take the
  // focus gets it, or none does.
  if (!Active_ || !Active_->CanFocus()) {
    Active_ = nullptr;
    for (const auto& c : Controls_)
      if (c->TabStop && c->CanFocus()) {
        Active_ = c.get();
        break;
      }
  }
  Fire(OnActivate, *this);
  if (ModalResult == mrNone) CurrentModalDriver().Run(*this);
  // A driver that returns without a result counts as Cancel.
  if (ModalResult == mrNone) ModalResult = mrCancel;
  // The host learns each closing with its final result.
  platform::TellDialogClosed(Name(), ModalResult);
  return ModalResult;
}

// Steps through Controls_ and wraps around: with 4 controls, the focus at index 1 and backwards
// set, it tries 3, 2, 1, 0. With nothing focused it tries 0 to n-1. Answers false and keeps the
// focus when no control can take it.
bool Form::FocusNext(bool backwards) {
  const size_t n = Controls_.size();
  if (n == 0) return false;
  size_t start = n;  // none focused: begin before the first (or after the last)
  for (size_t i = 0; i < n; ++i)
    if (Controls_[i].get() == Active_) start = i;
  for (size_t step = 1; step <= n; ++step) {
    size_t i;
    if (start == n) i = backwards ? n - step : step - 1;
    else i = backwards ? (start + n - step) % n : (start + step) % n;
    Control* c = Controls_[i].get();
    if (c->TabStop && c->CanFocus()) {
      Active_ = c;
      return true;
    }
  }
  return false;
}

// Enter clicks a focused button, else the default button; Escape clicks the cancel button. True
// stops PressKey before any KeyDown handler runs.
bool Form::DialogKey(Control* target, uint16_t key, TShiftState shift) {
  if (shift & (ssAlt | ssCtrl)) return false;
  auto* combo = dynamic_cast<ComboBox*>(target);
  if (combo && combo->DroppedDown) return false;  // an open list takes Enter and Escape
  if (key == vkReturn) {
    if (auto* focused = dynamic_cast<Button*>(target)) {
      focused->Click();
      return true;
    }
    if (Button* b = DefaultButton()) {
      b->Click();
      return true;
    }
    return false;
  }
  if (key == vkEscape) {
    if (Button* b = CancelButton()) {
      b->Click();
      return true;
    }
  }
  return false;
}

// Labels, buttons and check boxes are checked first, in Controls_ order, and only the first match
// acts: a label moves the focus to its FocusControl, while a button or check box takes the focus
// and is clicked. The letter must be upper-case, as AcceleratorOf answers.
bool Form::Accelerator(char letter) {
  for (const auto& owned : Controls_) {
    Control* c = owned.get();
    if (!c->Showing() || !c->EnabledInChain()) continue;
    switch (c->Kind()) {
      case ControlKind::Label:
      case ControlKind::Button:
      case ControlKind::CheckBox:
        break;
      default:
        continue;
    }
    if (AcceleratorOf(c->DisplayText()) != letter) continue;
    if (auto* label = dynamic_cast<Label*>(c)) {
      if (label->FocusControl) label->FocusControl->SetFocus();
    } else if (auto* button = dynamic_cast<Button*>(c)) {
      button->SetFocus();
      button->Click();
    } else if (auto* box = dynamic_cast<CheckBox*>(c)) {
      box->SetFocus();
      box->Click();
    }
    return true;
  }
  // Page tabs: the page shows.
  for (const auto& owned : Controls_)
    if (auto* page = dynamic_cast<TabSheet*>(owned.get());
        page && page->Pages && page->Pages->Showing() && page->Pages->EnabledInChain() &&
        page->Visible && AcceleratorOf(page->Caption) == letter) {
      // The page's index in its control's list goes to ChoosePage, so the focus fix and OnChange
      // follow.
      const auto& list = page->Pages->PageList();
      const auto at = std::find(list.begin(), list.end(), page);
      page->Pages->ChoosePage(static_cast<int>(at - list.begin()));
      return true;
    }
  return false;
}

void Form::OwnKeyHandling(Control* target, uint16_t key, TShiftState shift) {
  // Alt with a letter or digit goes only to the accelerators, even when none matches.
  if ((shift & ssAlt) && ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))) {
    Accelerator(static_cast<char>(key));
    return;
  }
  if (auto* combo = dynamic_cast<ComboBox*>(target)) {
    // F4, Alt+Down and Alt+Up open or close the list.
    if (key == vkF4 || (key == vkDown && (shift & ssAlt)) || (key == vkUp && (shift & ssAlt))) {
      combo->DroppedDown = !combo->DroppedDown;
      return;
    }
    if (combo->DroppedDown && (key == vkReturn || key == vkEscape)) {
      combo->DroppedDown = false;
      return;
    }
    // Up and Down step the choice by one, firing events through Choose, and keep the list open or
    // closed as before; at either end nothing happens.
    if (key == vkDown || key == vkUp) {
      const int next = combo->ItemIndex() + (key == vkDown ? 1 : -1);
      if (next >= 0 && static_cast<size_t>(next) < combo->Items.size()) {
        const bool open = combo->DroppedDown;
        combo->Choose(next);
        combo->DroppedDown = open;
      }
      return;
    }
  }
  if (auto* grid = dynamic_cast<StringGrid*>(target)) {
    switch (key) {
      // Arrow moves outside the unfixed area are refused by MoveTo.
      case vkUp: grid->MoveTo(grid->Col(), grid->Row() - 1); return;
      case vkDown: grid->MoveTo(grid->Col(), grid->Row() + 1); return;
      case vkLeft: grid->MoveTo(grid->Col() - 1, grid->Row()); return;
      case vkRight: grid->MoveTo(grid->Col() + 1, grid->Row()); return;
      case vkTab:
        if ((grid->Options & goTabs) && !(shift & (ssAlt | ssCtrl))) {
          // The next (previous) cell, row by row; past the last cell the focus
          // leaves the grid.
          int col = grid->Col() + ((shift & ssShift) ? -1 : 1);
          // Example with 4 columns, 1 fixed: Tab at column 3, row 2 goes to column 1, row 3.
          int row = grid->Row();
          if (col >= grid->ColCount()) {
            col = grid->FixedCols();
            ++row;
          } else if (col < grid->FixedCols()) {
            col = grid->ColCount() - 1;
            --row;
          }
          if (row >= grid->FixedRows() && row < grid->RowCount()) grid->MoveTo(col, row);
          else FocusNext((shift & ssShift) != 0);
          return;
        }
        // Without goTabs, Tab falls through to the form's focus move below.
        break;
      default: break;
    }
  }
  // Space clicks a focused button or toggles a check box, and is consumed either way.
  if (key == vkSpace && !(shift & (ssAlt | ssCtrl))) {
    if (auto* button = dynamic_cast<Button*>(target)) button->Click();
    else if (auto* box = dynamic_cast<CheckBox*>(target)) box->Click();
    return;
  }
  if (key == vkTab && !(shift & (ssAlt | ssCtrl))) FocusNext((shift & ssShift) != 0);
}

void Form::PressKey(uint16_t key, TShiftState shift) {
  // With no focused control, the form itself is the target.
  Control* target = Active_ ? Active_ : this;
  if (DialogKey(target, key, shift)) return;

  // A copy, so handlers can change or zero the key without touching the caller's value.
  uint16_t k = key;
  // The form's OnKeyDown runs first when KeyPreview is set or when it is the target itself.
  if (KeyPreview || target == this) FireKey(OnKeyDown, *this, k, shift);
  if (k == 0) return;
  if (target != this) FireKey(target->OnKeyDown, *target, k, shift);
  if (k == 0) return;

  // The character comes from the key as the KeyDown handlers left it; a KeyPress handler can stop
  // it by zeroing it, but the key's own handling below still uses k, not c.
  if (char c = CharOfKey(k, shift)) {
    if (KeyPreview || target == this) FireKeyPress(OnKeyPress, *this, c);
    if (c == 0) return;
    if (target != this) FireKeyPress(target->OnKeyPress, *target, c);
    if (c == 0) return;
  }
  // A handler may have moved the focus; the key's own handling happens where
  // it was pressed.
  OwnKeyHandling(target, k, shift);
}

// ---- The modal driver -------------------------------------------------------------------

ModalDriver& HostDriverInstance();  // DialogScript.cpp

namespace {
// One driver for the whole process, not per thread, with no locking.
ModalDriver* gDriver = nullptr;
}

// The previous driver is returned so the caller can put it back; nullptr brings back the host
// driver.
ModalDriver* SetModalDriver(ModalDriver* driver) {
  ModalDriver* previous = gDriver;
  gDriver = driver;
  return previous;
}

// Without a driver set, the host's driver runs the form.
ModalDriver& CurrentModalDriver() { return gDriver ? *gDriver : HostDriverInstance(); }

}  // namespace dialogs

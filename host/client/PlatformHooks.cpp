/*
 * Answers the platform layer's host hooks from one process-wide HookState. The exported
 * PlatformHost_Hooks hands out a table of functions, and each function reads that state or records
 * into it. The setters below configure it: the Escape key, the queued and standing message box
 * answers, the prompt, the dialog script and the action source. The getters expose the logs the
 * hooks fill. The message queue is filled both by QueueMessage and by the posting hook, and
 * HookPeekMessage drains it in order. Hooks that copy strings or grow the logs catch any exception
 * and answer the box's safe button, nullptr or nothing instead.
 */
#include "host/client/PlatformHooks.h"

#include <cstdio>
#include <deque>
#include <string>

#include "platform/Platform.h"

namespace standin {

namespace {

// Everything the hooks read and write; a default-constructed HookState is the behaviour that
// ResetHooks returns to.
struct HookState {
  bool escapeDown = false;
  bool (*escapeSource)() = nullptr;
  MessageBoxPrompt prompt;
  DialogActionSource actionSource;
  std::string action;  // the last action answered, kept for the caller
  // Taken one per message box from the front, ahead of standingAnswer.
  std::deque<int32_t> answers;
  // Unlike answers, it is not used up: every box gets it once the queue is empty, until it is set
  // back to nullopt.
  std::optional<int32_t> standingAnswer;
  bool echo = true;
  std::vector<MessageBoxRecord> boxes;
  std::vector<DialogClosing> closed;
  std::deque<PlatformMessage> queue;
  std::vector<PlatformMessage> delivered;
  // When a script is set, its c_str() is handed out by HookDialogScript, so that pointer lasts
  // until the script is replaced or the hooks are reset.
  std::optional<std::string> dialogScript;
  std::vector<std::string> dialogRequests;
};

// A function-local static is built on the first call, and there is one per process.
HookState& State() {
  static HookState state;
  return state;
}

// One line on standard error: carriage returns and line feeds of the text
// become blanks.
std::string OneLine(const char* text) {
  // A null text prints as an empty line.
  std::string line = text ? text : "";
  for (char& c : line)
    if (c == '\r' || c == '\n') c = ' ';
  return line;
}

// The Escape key is asked for at every character a reader takes: the state
// is taken once, when the program starts, not through State()'s guard.
const HookState& gEscapeState = State();

// Down when escapeDown is set, or else when the source answers true; the source is only asked
// while escapeDown is false. It reads through the reference taken at start, and ResetHooks assigns
// into that same object, so the reference stays valid.
int32_t PCBAPI_CALL HookEscapeKeyDown(void) {
  return gEscapeState.escapeDown || (gEscapeState.escapeSource && gEscapeState.escapeSource()) ? 1 : 0;
}

int32_t PCBAPI_CALL HookMessageBox(const char* text, const char* caption, uint32_t kind) {
  try {
    HookState& s = State();
    // Starts from the safe answer of the box's kind, which is kept when the prompt answers
    // nothing. For example, with 6 queued and a standing 7, the first box gets 6 and every later
    // box gets 7.
    int32_t answer = platform::SafeAnswer(kind);
    if (!s.answers.empty()) {
      answer = s.answers.front();
      s.answers.pop_front();
    } else if (s.standingAnswer) {
      answer = *s.standingAnswer;
    } else if (s.prompt) {
      if (const std::optional<int32_t> given = s.prompt(text ? text : "", caption ? caption : "", kind))
        answer = *given;
    }
    // Every box is logged with its answer, even when echo is off.
    s.boxes.push_back(MessageBoxRecord{text ? text : "", caption ? caption : "", kind, answer});
    if (s.echo)
      std::fprintf(stderr, "message box [%s]: %s -> %d\n", OneLine(caption).c_str(),
                   OneLine(text).c_str(), answer);
    return answer;
  } catch (...) {
    // A queued answer already taken stays taken, and the box may be missing from the log.
    return platform::SafeAnswer(kind);
  }
}

int32_t PCBAPI_CALL HookPeekMessage(PlatformMessage* message) {
  HookState& s = State();
  // Copies out and removes the front message; a null target or an empty queue answers 0 and leaves
  // the queue as it is.
  if (!message || s.queue.empty()) return 0;
  *message = s.queue.front();
  s.queue.pop_front();
  return 1;
}

void PCBAPI_CALL HookDispatchMessage(const PlatformMessage* message) {
  try {
    // Dispatch only logs the message for DeliveredMessages.
    if (message) State().delivered.push_back(*message);
  } catch (...) {
  }
}

const char* PCBAPI_CALL HookDialogScript(const char* formName) {
  try {
    HookState& s = State();
    // The request is logged even when no script is set.
    s.dialogRequests.push_back(formName ? formName : "");
    return s.dialogScript ? s.dialogScript->c_str() : nullptr;
  } catch (...) {
    return nullptr;
  }
}

int32_t PCBAPI_CALL HookQueueWaiting() { return State().queue.empty() ? 0 : 1; }

void PCBAPI_CALL HookPostQueueMessage(const PlatformMessage* message) {
  try {
    // Posts join the same queue that QueueMessage fills, so HookPeekMessage returns them later, in
    // order.
    if (message) State().queue.push_back(*message);
  } catch (...) {
  }
}

const char* PCBAPI_CALL HookDialogAction(const char* formName, const char* formText,
                                        const char* lastError) {
  try {
    HookState& s = State();
    // Without an action source the form is left to the script.
    if (!s.actionSource) return nullptr;
    const std::string error = lastError ? lastError : "";
    // A null lastError stays null for the source; otherwise it gets a pointer to a local copy.
    const std::optional<std::string> action =
        s.actionSource(formName ? formName : "", formText ? formText : "", lastError ? &error : nullptr);
    if (!action) return nullptr;
    // Kept in the state so that the returned c_str() outlives this call, until the next answered
    // action or a reset.
    s.action = *action;
    return s.action.c_str();
  } catch (...) {
    return nullptr;
  }
}

void PCBAPI_CALL HookDialogClosed(const char* formName, int32_t modalResult) {
  try {
    State().closed.push_back(DialogClosing{formName ? formName : "", modalResult});
  } catch (...) {
  }
}

// Positional aggregate: the function pointers follow the field order of PlatformHostHooks, after
// its size.
const PlatformHostHooks kHooks = {sizeof(PlatformHostHooks), HookEscapeKeyDown, HookMessageBox,
                                  HookPeekMessage, HookDispatchMessage, HookDialogScript,
                                  HookQueueWaiting, HookPostQueueMessage, HookDialogAction,
                                  HookDialogClosed};

}  // namespace

void SetEscapeDown(bool down) { State().escapeDown = down; }
void SetEscapeSource(bool (*source)()) { State().escapeSource = source; }
void SetMessageBoxPrompt(MessageBoxPrompt prompt) { State().prompt = std::move(prompt); }
void SetDialogActionSource(DialogActionSource source) { State().actionSource = std::move(source); }
void QueueMessageBoxAnswer(int32_t answer) { State().answers.push_back(answer); }
void SetStandingMessageBoxAnswer(std::optional<int32_t> answer) { State().standingAnswer = answer; }
void SetMessageBoxEcho(bool echo) { State().echo = echo; }
const std::vector<MessageBoxRecord>& MessageBoxes() { return State().boxes; }
void QueueMessage(const PlatformMessage& message) { State().queue.push_back(message); }
size_t QueuedMessages() { return State().queue.size(); }
const std::vector<PlatformMessage>& DeliveredMessages() { return State().delivered; }
void SetDialogScript(std::optional<std::string> script) { State().dialogScript = std::move(script); }
const std::vector<std::string>& DialogScriptRequests() { return State().dialogRequests; }
const std::vector<DialogClosing>& ClosedDialogs() { return State().closed; }
// Assigns a fresh state into the same static object, which also clears the escape source, the
// prompt and the action source, and turns echo back on.
void ResetHooks() { State() = HookState{}; }

}  // namespace standin

// The table is a namespace-scope constant, so the pointer stays valid for the life of the process.
PCB_EXPORT const PlatformHostHooks* PCBAPI_CALL PlatformHost_Hooks(void) {
  return &standin::kHooks;
}

// Compilation fails if this export's signature drifts from PlatformHost_Hooks_t.
static_assert(std::is_same_v<decltype(&PlatformHost_Hooks), PlatformHost_Hooks_t>);

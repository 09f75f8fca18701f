// The platform layer: what the plug-ins need of the operating system and the
// window system, behind one interface (PlatformPosix.cpp, PlatformWin32.cpp).
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "platform/PlatformHostAbi.h"

namespace platform {

// ---- Modules ---------------------------------------------------------------

using ModuleHandle = void*;

// The platform's file name of a module named in the editor's way, e.g.
// "Tarvex.dll" is "libTarvex.so" on POSIX and stays "Tarvex.dll" on Windows.
std::string PlatformModuleName(const std::string& windowsName);

// A module the process has already loaded, found by its (editor) name without
// loading it and without keeping a reference; nullptr when not loaded.
ModuleHandle FindLoadedModule(const std::string& windowsName);

// The module of the process's executable.
ModuleHandle ExecutableModule();

// The folder that holds the process's executable file ("." when unknown).
std::string ExecutableFolder();

// The address a module exports under exactly this name, or nullptr.
void* FindExport(ModuleHandle module, const char* name);

// The loaded module that holds this address (code or data), or nullptr.
ModuleHandle ModuleOfAddress(const void* address);

// Loads a module from a file (the host's way of loading a plug-in); nullptr
// and a message on failure.
ModuleHandle LoadModule(const std::string& path, std::string* error);
void UnloadModule(ModuleHandle module);

// ---- Keyboard and the message queue ----------------------------------------

bool EscapeKeyDown();

// The Escape key for a reader that polls it at every character: resolved
// once, then one direct call per poll (the host program's hook, or the
// system's keyboard state when the program gives no hooks).
struct EscapeKeyPoll {
  decltype(PlatformHostHooks::EscapeKeyDown) Hook = nullptr;
  bool (*Native)() = nullptr;
  bool Down() const { return Hook ? Hook() != 0 : (Native && Native()); }
};
EscapeKeyPoll EscapeKeyPoller();

// Takes every queued message off the thread's queue and delivers each to its
// window; answers how many were delivered.
int DeliverPendingMessages();

// Whether a message waits on the thread's queue; it is looked at, not taken.
bool MessageWaiting();
// Puts a message on the thread's queue for a window (0: for the thread).
void PostQueueMessage(uintptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// ---- Message boxes -------------------------------------------------------

// Button sets, icons and answers, with the values of the Windows API.
enum : uint32_t {
  mbOK = 0x00,
  mbOKCancel = 0x01,
  mbYesNoCancel = 0x03,
  mbYesNo = 0x04,
  mbIconError = 0x10,
  mbIconQuestion = 0x20,
  mbIconWarning = 0x30,
  mbIconInformation = 0x40,
};
enum : int32_t { idOK = 1, idCancel = 2, idYes = 6, idNo = 7 };

// The safe answer of a button set: Cancel, No, or OK for a lone OK button.
int32_t SafeAnswer(uint32_t kind);

int32_t ShowMessageBox(const std::string& text, const std::string& caption, uint32_t kind);

// ---- Modal dialogs -----------------------------------------------------------

// The host's script of user actions for the modal form of this name
// (docs/dialog-scripts.md), or nothing when the host gives none.
std::optional<std::string> HostDialogScript(const std::string& formName);

// Tells the host how a modal form closed (1 OK, 2 Cancel); nothing when the
// host does not ask.
void TellDialogClosed(const std::string& formName, int32_t modalResult);

// ---- Date and time ----------------------------------------------------------

// A date in the user's short date format and a time in the user's long time
// format: on Windows the formats of the user's default locale; on POSIX
// those of the process's time locale (LC_TIME), which a host program takes
// from the environment (setlocale(LC_TIME, "")).
std::string ShortDateText(const std::tm& t);
std::string LongTimeText(const std::tm& t);

// ---- Folders and files ------------------------------------------------------

// The user's application-data folder, without a trailing separator. The
// environment variable PCBIMPORT_APPDATA overrides it (tests use it so that
// they never touch the real home folder).
std::string AppDataFolder();

// Joins a folder and a name with the platform's separator.
std::string JoinPath(const std::string& folder, const std::string& name);

bool MakeFolder(const std::string& path);

// Makes a folder with every missing parent, as the platform makes the
// user's settings folders (POSIX: mode 0700, private to the user, as for
// the XDG folders). True when the folder is there afterwards; otherwise
// false with the reason in `error` ("cannot make folder PATH: REASON").
bool MakeFolders(const std::string& path, std::string* error = nullptr);

// The whole content of a file, read in one go. False when nothing can be
// read; `exists` then tells whether something stands at the path at all (a
// folder, a file that cannot be read).
bool ReadWholeFile(const std::string& path, std::string& content, bool* exists = nullptr);

// Replaces a file's content as one step: the content is written to a new
// file in the same folder, flushed to the disk and put in place of the file
// with the system's rename (POSIX rename, Windows MoveFileEx), so that a
// reader at any moment sees the whole old file or the whole new one, never
// a part. An existing file keeps its permissions. False with the reason
// ("cannot write PATH: REASON") when it cannot be done; the file then stays
// as it was.
bool ReplaceFileContent(const std::string& path, const std::string& content,
                        std::string* error = nullptr);

// ---- Ini files ---------------------------------------------------------------
//
// Private-profile ini files, read and written as the system's profile
// functions do where the importer looks: "[Section]" lines and "Key=Value"
// lines; section and key names compare without regard to case; blanks
// around names and values are not part of them, and a value in a pair of
// double or single quotes loses the quotes. A missing file or key reads as
// the default.

// An ini file read once: every question is answered from the same content,
// so a file replaced by another process meanwhile cannot give half of one
// version and half of the other.
class IniSnapshot {
 public:
  static IniSnapshot Read(const std::string& file);
  // Whether something stood at the path when it was read.
  bool Exists() const { return exists_; }
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& defaultValue) const;
  // The keys of a section in file order.
  std::vector<std::string> Keys(const std::string& section) const;
  std::vector<std::string> Sections() const;

 private:
  std::vector<std::string> lines_;
  bool exists_ = false;
};

std::string IniReadString(const std::string& file, const std::string& section,
                          const std::string& key, const std::string& defaultValue);
std::vector<std::string> IniReadKeys(const std::string& file, const std::string& section);
std::vector<std::string> IniReadSections(const std::string& file);

struct IniEntry {
  std::string Section, Key, Value;
};

// Writes the entries in order into the file as one replacement
// (ReplaceFileContent): an existing key gets the new value and keeps its
// spelling and line end, a new key goes to the end of its section, a new
// section to the end of the file; every other line stays byte for byte, and
// a new file gets CR LF line ends. False with the reason when the file
// cannot be written (it then stays as it was).
bool IniWriteStrings(const std::string& file, const std::vector<IniEntry>& entries,
                     std::string* error = nullptr);
bool IniWriteString(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& value);

}  // namespace platform

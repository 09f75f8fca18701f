// Win32 implementation of the platform layer. Modules are the process's
// loaded DLLs and its executable; texts and paths are 8-bit in the process's
// ANSI code page. A host program that exports `PlatformHost_Hooks` answers
// for the Escape key, message boxes and the message queue (HostHooks.cpp);
// without one (the editor itself) the functions below ask Windows.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstdlib>

#include "platform/Platform.h"
#include "platform/PlatformNative.h"

namespace platform {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Windows takes '/' in most places, but not everywhere (LoadLibrary's search
// rules, for one): paths handed to the system use '\'.
std::string WithBackslashes(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

std::string SystemErrorText(DWORD code) {
  char* text = nullptr;
  const DWORD n = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = (n && text) ? std::string(text, n) : std::string();
  if (text) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.'))
    message.pop_back();
  if (message.empty()) message = "system error";
  return message + " (" + std::to_string(code) + ")";
}

}  // namespace

// A name without an extension is a DLL's.
std::string PlatformModuleName(const std::string& windowsName) {
  const auto slash = windowsName.find_last_of("\\/");
  const auto dot = windowsName.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return windowsName;
  return windowsName + ".dll";
}

// GetModuleHandle neither loads the module nor counts a reference.
ModuleHandle FindLoadedModule(const std::string& windowsName) {
  return reinterpret_cast<ModuleHandle>(GetModuleHandleA(PlatformModuleName(windowsName).c_str()));
}

ModuleHandle ExecutableModule() { return reinterpret_cast<ModuleHandle>(GetModuleHandleA(nullptr)); }

std::string ExecutableFolder() {
  std::array<char, MAX_PATH * 4> buffer{};
  const DWORD n = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  if (n == 0 || n >= buffer.size()) return ".";
  const std::string path(buffer.data(), n);
  const auto slash = path.find_last_of("\\/");
  if (slash == std::string::npos) return ".";
  return path.substr(0, slash);
}

void* FindExport(ModuleHandle module, const char* name) {
  if (!module || !name) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

// Neither loads nor keeps a reference, as FindLoadedModule.
ModuleHandle ModuleOfAddress(const void* address) {
  if (!address) return nullptr;
  HMODULE module = nullptr;
  if (!GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<const char*>(address), &module))
    return nullptr;
  return reinterpret_cast<ModuleHandle>(module);
}

ModuleHandle LoadModule(const std::string& path, std::string* error) {
  // No "cannot find the DLL" box from the system: the caller reports it.
  const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module = LoadLibraryA(WithBackslashes(path).c_str());
  const DWORD code = module ? 0 : GetLastError();
  SetErrorMode(oldMode);
  if (!module && error) *error = path + ": " + SystemErrorText(code);
  return reinterpret_cast<ModuleHandle>(module);
}

void UnloadModule(ModuleHandle module) {
  if (module) FreeLibrary(static_cast<HMODULE>(module));
}

namespace native {

// The thread's keyboard state, as of the last message taken off its queue.
bool EscapeKeyDown() { return (GetKeyState(VK_ESCAPE) & 0x8000) != 0; }

// A quit message is not ours to take: it goes back on the queue for the
// host's own loop, and delivery stops there.
int DeliverPendingMessages() {
  int delivered = 0;
  MSG message{};
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    DispatchMessageA(&message);
    ++delivered;
  }
  return delivered;
}

bool MessageWaiting() {
  MSG message{};
  return PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE) != 0;
}

void PostQueueMessage(uintptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (window)
    PostMessageA(reinterpret_cast<HWND>(window), message, wParam, lParam);
  else
    PostThreadMessageA(GetCurrentThreadId(), message, wParam, lParam);
}

// A box that cannot be shown answers the safe button.
int32_t ShowMessageBox(const std::string& text, const std::string& caption, uint32_t kind) {
  const int answer = MessageBoxA(nullptr, text.c_str(), caption.c_str(), kind | MB_TASKMODAL);
  return answer == 0 ? SafeAnswer(kind) : answer;
}

}  // namespace native

namespace {

SYSTEMTIME SystemTimeOf(const std::tm& t) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(t.tm_year + 1900);
  st.wMonth = static_cast<WORD>(t.tm_mon + 1);
  st.wDayOfWeek = static_cast<WORD>(t.tm_wday);
  st.wDay = static_cast<WORD>(t.tm_mday);
  st.wHour = static_cast<WORD>(t.tm_hour);
  st.wMinute = static_cast<WORD>(t.tm_min);
  st.wSecond = static_cast<WORD>(std::min(t.tm_sec, 59));
  return st;
}

}  // namespace

// The user's default formats, as the system's own short date and long time.
std::string ShortDateText(const std::tm& t) {
  const SYSTEMTIME st = SystemTimeOf(t);
  std::array<char, 128> buffer{};
  const int n = GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, buffer.data(),
                               static_cast<int>(buffer.size()));
  return n > 0 ? std::string(buffer.data(), static_cast<size_t>(n - 1)) : std::string();
}

std::string LongTimeText(const std::tm& t) {
  const SYSTEMTIME st = SystemTimeOf(t);
  std::array<char, 128> buffer{};
  const int n = GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &st, nullptr, buffer.data(),
                               static_cast<int>(buffer.size()));
  return n > 0 ? std::string(buffer.data(), static_cast<size_t>(n - 1)) : std::string();
}

// The shell's application-data folder (special folder 26, CSIDL_APPDATA).
std::string AppDataFolder() {
  if (const char* over = std::getenv("PCBIMPORT_APPDATA"); over && *over) return over;
  std::array<char, MAX_PATH> buffer{};
  if (SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT,
                                 buffer.data())) &&
      buffer[0] != '\0')
    return buffer.data();
  return ".";
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (IsSeparator(folder.back())) return folder + name;
  return folder + "\\" + name;
}

bool MakeFolder(const std::string& path) {
  const std::string native = WithBackslashes(path);
  const DWORD attributes = GetFileAttributesA(native.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return CreateDirectoryA(native.c_str(), nullptr) != 0;
}

bool MakeFolders(const std::string& path, std::string* error) {
  const std::string native = WithBackslashes(path);
  auto fail = [&](const std::string& part, DWORD code) {
    if (error) *error = "cannot make folder " + part + ": " + SystemErrorText(code);
    return false;
  };
  if (native.empty()) return fail(path, ERROR_PATH_NOT_FOUND);
  // Each prefix ending before a '\' (and the whole path), from the top
  // down; a drive ("C:") and the server and share of a UNC path are never
  // made.
  size_t first = 0;
  if (native.size() >= 2 && native[1] == ':') {
    first = 2;
  } else if (native.rfind("\\\\", 0) == 0) {
    const size_t server = native.find('\\', 2);
    const size_t share = server == std::string::npos ? server : native.find('\\', server + 1);
    first = share == std::string::npos ? native.size() : share;
  }
  for (size_t end = first + 1; end <= native.size(); ++end) {
    if (end < native.size() && native[end] != '\\') continue;
    const std::string part = native.substr(0, end);
    if (part.back() == '\\') continue;
    const DWORD attributes = GetFileAttributesA(part.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return fail(part, ERROR_DIRECTORY);
      continue;
    }
    // Another process may make it at the same moment: that is as good.
    if (!CreateDirectoryA(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
      return fail(part, GetLastError());
  }
  const DWORD attributes = GetFileAttributesA(native.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    return fail(path, ERROR_DIRECTORY);
  return true;
}

// Opened with every sharing mode, deletion included, so that a reader never
// keeps a writer from putting a new file in place.
bool ReadWholeFile(const std::string& path, std::string& content, bool* exists) {
  content.clear();
  const std::string native = WithBackslashes(path);
  const DWORD attributes = GetFileAttributesA(native.c_str());
  if (exists) *exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  HANDLE file = CreateFileA(native.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::array<char, 16384> buffer{};
  bool ok = true;
  while (true) {
    DWORD n = 0;
    if (!ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr)) {
      ok = false;
      break;
    }
    if (n == 0) break;
    content.append(buffer.data(), n);
  }
  CloseHandle(file);
  if (!ok) content.clear();
  return ok;
}

bool ReplaceFileContent(const std::string& path, const std::string& content, std::string* error) {
  auto fail = [&](DWORD code) {
    if (error) *error = "cannot write " + path + ": " + SystemErrorText(code);
    return false;
  };
  const std::string native = WithBackslashes(path);
  const DWORD attributes = GetFileAttributesA(native.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return fail(ERROR_DIRECTORY);
    if (attributes & FILE_ATTRIBUTE_READONLY) return fail(ERROR_ACCESS_DENIED);
  }
  static std::atomic<unsigned> counter{0};
  const std::string temporary = native + "." + std::to_string(GetCurrentProcessId()) + "." +
                                std::to_string(counter.fetch_add(1)) + ".tmp";
  HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return fail(GetLastError());
  DWORD code = 0;
  size_t done = 0;
  while (code == 0 && done < content.size()) {
    DWORD n = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(content.size() - done, 1u << 20));
    if (!WriteFile(file, content.data() + done, chunk, &n, nullptr))
      code = GetLastError();
    else
      done += n;
  }
  if (code == 0 && !FlushFileBuffers(file)) code = GetLastError();
  CloseHandle(file);
  // The system's replace. Another program may hold the file open without
  // letting it be replaced for a moment: a bounded number of tries.
  for (int attempt = 0; code == 0; ++attempt) {
    if (MoveFileExA(temporary.c_str(), native.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      break;
    const DWORD last = GetLastError();
    if ((last != ERROR_ACCESS_DENIED && last != ERROR_SHARING_VIOLATION) || attempt >= 100) {
      code = last;
      break;
    }
    Sleep(10);
  }
  if (code != 0) {
    DeleteFileA(temporary.c_str());
    return fail(code);
  }
  return true;
}

}  // namespace platform

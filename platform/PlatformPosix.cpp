// POSIX implementation of the platform layer. What needs a person (the Escape
// key, message-box answers, queued messages) comes from the hooks that the
// executable exports as `PlatformHost_Hooks` (HostHooks.cpp).
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/Platform.h"
#include "platform/PlatformNative.h"

namespace platform {

namespace {

std::string BaseName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct ModuleSearch {
  std::string wanted;
  std::string found;
};

int VisitModule(dl_phdr_info* info, size_t, void* data) {
  auto* search = static_cast<ModuleSearch*>(data);
  if (info->dlpi_name && *info->dlpi_name && BaseName(info->dlpi_name) == search->wanted) {
    search->found = info->dlpi_name;
    return 1;
  }
  return 0;
}

}  // namespace

std::string PlatformModuleName(const std::string& windowsName) {
  std::string base = windowsName;
  if (base.size() > 4) {
    std::string ext = base.substr(base.size() - 4);
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".dll" || ext == ".exe") base.resize(base.size() - 4);
  }
  return "lib" + base + ".so";
}

ModuleHandle FindLoadedModule(const std::string& windowsName) {
  ModuleSearch search{PlatformModuleName(windowsName), {}};
  dl_iterate_phdr(VisitModule, &search);
  if (search.found.empty()) return nullptr;
  // RTLD_NOLOAD never loads; the reference it takes is given back at once,
  // so the module stays owned by whoever loaded it.
  void* handle = dlopen(search.found.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle;
}

ModuleHandle ExecutableModule() {
  void* handle = dlopen(nullptr, RTLD_LAZY);
  if (handle) dlclose(handle);  // the executable is never unloaded
  return handle;
}

void* FindExport(ModuleHandle module, const char* name) {
  if (!module || !name) return nullptr;
  return dlsym(module, name);
}

ModuleHandle ModuleOfAddress(const void* address) {
  Dl_info info{};
  if (!address || dladdr(address, &info) == 0 || !info.dli_fname) return nullptr;
  // As FindLoadedModule: never loads, keeps no reference.
  void* handle = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle;
}

ModuleHandle LoadModule(const std::string& path, std::string* error) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle && error) {
    const char* message = dlerror();
    *error = message ? message : "cannot load " + path;
  }
  return handle;
}

void UnloadModule(ModuleHandle module) {
  if (module) dlclose(module);
}

std::string ExecutableFolder() {
  std::array<char, 4096> buffer{};
  const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return ".";
  const std::string path(buffer.data(), static_cast<size_t>(n));
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

namespace native {

// Nobody is at a keyboard the process could read, and no window system
// queues messages for it: the key is never down, the queue is empty, and a
// message box answers its safe button.
bool EscapeKeyDown() { return false; }

int DeliverPendingMessages() { return 0; }

bool MessageWaiting() { return false; }

void PostQueueMessage(uintptr_t, uint32_t, uintptr_t, intptr_t) {}

int32_t ShowMessageBox(const std::string&, const std::string&, uint32_t kind) {
  return SafeAnswer(kind);
}

}  // namespace native

// The locale's short date may well show two digits of the year: that is the
// user's choice.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-y2k"
std::string ShortDateText(const std::tm& t) {
  std::array<char, 128> buffer{};
  return std::string(buffer.data(), std::strftime(buffer.data(), buffer.size(), "%x", &t));
}
#pragma GCC diagnostic pop

std::string LongTimeText(const std::tm& t) {
  std::array<char, 128> buffer{};
  return std::string(buffer.data(), std::strftime(buffer.data(), buffer.size(), "%X", &t));
}

std::string AppDataFolder() {
  if (const char* over = std::getenv("PCBIMPORT_APPDATA"); over && *over) return over;
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config) return config;
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.config";
  return ".";
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

bool MakeFolder(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  return mkdir(path.c_str(), 0755) == 0;
}

bool MakeFolders(const std::string& path, std::string* error) {
  auto fail = [&](const std::string& part, int code) {
    if (error) *error = "cannot make folder " + part + ": " + std::strerror(code);
    return false;
  };
  if (path.empty()) return fail(path, ENOENT);
  // Each prefix ending before a '/' (and the whole path), from the top down.
  for (size_t end = 1; end <= path.size(); ++end) {
    if (end < path.size() && path[end] != '/') continue;
    const std::string part = path.substr(0, end);
    if (part.empty() || part.back() == '/') continue;
    struct stat st {};
    if (stat(part.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return fail(part, ENOTDIR);
      continue;
    }
    // Another process may make it at the same moment: that is as good.
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return fail(part, errno);
  }
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return fail(path, ENOTDIR);
  return true;
}

bool ReadWholeFile(const std::string& path, std::string& content, bool* exists) {
  content.clear();
  struct stat st {};
  const bool there = stat(path.c_str(), &st) == 0;
  if (exists) *exists = there;
  if (!there || S_ISDIR(st.st_mode)) return false;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::array<char, 16384> buffer{};
  bool ok = true;
  while (true) {
    const ssize_t n = read(fd, buffer.data(), buffer.size());
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    content.append(buffer.data(), static_cast<size_t>(n));
  }
  close(fd);
  if (!ok) content.clear();
  return ok;
}

bool ReplaceFileContent(const std::string& path, const std::string& content, std::string* error) {
  auto fail = [&](int code) {
    if (error) *error = "cannot write " + path + ": " + std::strerror(code);
    return false;
  };
  // A name of its own in the file's folder, so that the rename stays on one
  // file system and two writers never share a temporary file.
  static std::atomic<unsigned> counter{0};
  const std::string temporary = path + "." + std::to_string(getpid()) + "." +
                                std::to_string(counter.fetch_add(1)) + ".tmp";
  struct stat old {};
  const bool replacing = stat(path.c_str(), &old) == 0;
  if (replacing && S_ISDIR(old.st_mode)) return fail(EISDIR);
  // A file the user may not write stays as it is, though its folder would
  // let a new file take its place.
  if (replacing && access(path.c_str(), W_OK) != 0) return fail(errno);
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return fail(errno);
  int code = 0;
  if (replacing && fchmod(fd, old.st_mode & 07777) != 0) code = errno;
  size_t done = 0;
  while (code == 0 && done < content.size()) {
    const ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno != EINTR) code = errno;
      continue;
    }
    done += static_cast<size_t>(n);
  }
  if (code == 0 && fsync(fd) != 0) code = errno;
  if (close(fd) != 0 && code == 0) code = errno;
  if (code == 0 && rename(temporary.c_str(), path.c_str()) != 0) code = errno;
  if (code != 0) {
    unlink(temporary.c_str());
    return fail(code);
  }
  return true;
}

}  // namespace platform

// Preference store implementation: JSON load with corrupt-file quarantine, atomic write-through saves.
#include "engine/prefs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>

#include "engine/float_text.h"
#include "engine/json_text.h"
#include "engine/log.h"

namespace bm {
namespace {

constexpr int kFormatVersion = 1;
// A store holds a few dozen keys; anything this large is not ours.
constexpr off_t kMaxFileBytes = 1 << 20;
constexpr int kMaxDepth = 8;
// Temporary files are "<file>.tmp-XXXXXX" beside the file.
constexpr const char* kTempInfix = ".tmp";
int failpoint = -1;

std::string ErrnoText(int err) { return std::error_code(err, std::generic_category()).message(); }

// Reads the whole file; nullopt with a reason when it cannot be read.
std::optional<std::string> ReadAll(const std::string& path, std::string& reason) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    reason = "cannot open: " + ErrnoText(errno);
    return std::nullopt;
  }
  std::string bytes;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      reason = "cannot read: " + ErrnoText(errno);
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    if (bytes.size() + static_cast<size_t>(n) > static_cast<size_t>(kMaxFileBytes)) {
      reason = "larger than " + std::to_string(kMaxFileBytes) + " bytes";
      ::close(fd);
      return std::nullopt;
    }
    bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return bytes;
}

// Parses the file content into `out`; false with a reason on anything but a well-formed store.
bool Parse(const std::string& bytes, std::map<std::string, Prefs::Value, std::less<>>& out, std::string& reason,
           std::vector<std::string>& warnings) {
  if (bytes.empty()) {
    reason = "empty file";
    return false;
  }
  nlohmann::json doc;
  std::vector<JsonTextError> duplicates;
  try {
    doc = ParseJsonText(bytes, kMaxDepth, &duplicates);
  } catch (const JsonTextError& e) {
    reason = (e.pointer.empty() ? "" : e.pointer + ": ") + e.reason;
    return false;
  }
  // A key twice keeps the larger value, so a later copy never lowers stored progress.
  for (const JsonTextError& d : duplicates) warnings.push_back(d.pointer + ": " + d.reason);
  if (!doc.is_object()) {
    reason = "top level is not an object";
    return false;
  }
  auto version = doc.find("version");
  if (version == doc.end() || !version->is_number_integer() || version->get<int64_t>() != kFormatVersion) {
    reason = "missing or unsupported \"version\"";
    return false;
  }
  auto entries = doc.find("values");
  if (entries == doc.end() || !entries->is_object()) {
    reason = "missing \"values\" object";
    return false;
  }
  for (auto it = entries->begin(); it != entries->end(); ++it) {
    const nlohmann::json& entry = it.value();
    const std::string where = "entry \"" + it.key() + "\"";
    if (!entry.is_object() || entry.size() != 1) {
      reason = where + " is not an object with one \"int\" or \"float\" member";
      return false;
    }
    if (auto i = entry.find("int"); i != entry.end()) {
      bool inRange = false;
      int64_t v = 0;
      if (i->is_number_unsigned()) {
        inRange = i->get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int>::max());
        v = inRange ? static_cast<int64_t>(i->get<uint64_t>()) : 0;
      } else if (i->is_number_integer()) {
        v = i->get<int64_t>();
        inRange = v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
      } else {
        reason = where + " \"int\" is not an integer";
        return false;
      }
      if (!inRange) {
        reason = where + " \"int\" is out of range";
        return false;
      }
      out[it.key()] = static_cast<int>(v);
    } else if (auto f = entry.find("float"); f != entry.end()) {
      if (!f->is_number()) {
        reason = where + " \"float\" is not a number";
        return false;
      }
      // The shortest text of FLT_MAX reads back a little above it, so round into range up to half an ulp.
      const double d = f->get<double>();
      const double floatMax = std::numeric_limits<float>::max();
      if (!std::isfinite(d) || std::fabs(d) >= floatMax + std::ldexp(1.0, 103)) {
        reason = where + " \"float\" is not a finite float";
        return false;
      }
      out[it.key()] = static_cast<float>(std::clamp(d, -floatMax, floatMax));
    } else {
      reason = where + " has neither \"int\" nor \"float\"";
      return false;
    }
  }
  return true;
}

// The double that prints as the float's shortest decimal form ("0.02", not "0.019999999552965164")
// and still converts back to exactly the same float.
double FloatForJson(float value) {
  double d = std::strtod(ShortFloatText(value).c_str(), nullptr);
  return static_cast<float>(d) == value && std::signbit(d) == std::signbit(value) ? d : static_cast<double>(value);
}

std::string Serialize(const std::map<std::string, Prefs::Value, std::less<>>& values) {
  nlohmann::ordered_json entries = nlohmann::ordered_json::object();
  for (const auto& [key, value] : values) {
    if (const int* i = std::get_if<int>(&value))
      entries[key] = {{"int", *i}};
    else
      entries[key] = {{"float", FloatForJson(std::get<float>(value))}};
  }
  nlohmann::ordered_json doc = nlohmann::ordered_json::object();
  doc["version"] = kFormatVersion;
  doc["values"] = std::move(entries);
  return doc.dump(2) + "\n";
}

bool WriteAllBytes(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

enum class WriteResult { Ok, Failed, Interrupted };

// Writes content to path via path.tmp + fsync + rename, so a reader sees the old file or the new one.
// On a real failure the temp file is removed; an armed failpoint returns at once like a killed process.
// Unforced, the two fsyncs are left out: still atomic for every reader, not proof against a power cut.
WriteResult WriteAtomically(const std::string& path, const std::string& content, std::string& error,
                            bool forcedToDisk = true, int mode = -1) {
  const int stopAt = failpoint;
  failpoint = -1;
  const std::filesystem::path target(path);
  const std::filesystem::path folder = target.parent_path();
  if (!folder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
      error = "cannot create folder " + folder.string() + ": " + ec.message();
      return WriteResult::Failed;
    }
  }
  // A fresh name made with O_EXCL: nothing planted at a guessable name (a link, a folder, another
  // run's file) is followed, truncated or allowed to block the save.
  std::string temp = path + kTempInfix + "-XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    error = "cannot create " + temp + ": " + ErrnoText(errno);
    return WriteResult::Failed;
  }
  auto fail = [&](const std::string& what) {
    error = what + " " + temp + ": " + ErrnoText(errno);
    ::close(fd);
    ::unlink(temp.c_str());
    return WriteResult::Failed;
  };
  auto stop = [&] {
    ::close(fd);
    return WriteResult::Interrupted;
  };
  if (mode >= 0 && ::fchmod(fd, static_cast<mode_t>(mode)) != 0) return fail("cannot set the mode of");
  if (stopAt == 0) return stop();
  const size_t half = content.size() / 2;
  if (!WriteAllBytes(fd, content.data(), half)) return fail("cannot write");
  if (stopAt == 1) return stop();
  if (!WriteAllBytes(fd, content.data() + half, content.size() - half)) return fail("cannot write");
  if (stopAt == 2) return stop();
  if (forcedToDisk && ::fsync(fd) != 0) return fail("cannot flush");
  if (stopAt == 3) return stop();
  if (::close(fd) != 0) {
    error = "cannot close " + temp + ": " + ErrnoText(errno);
    ::unlink(temp.c_str());
    return WriteResult::Failed;
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    error = "cannot replace " + path + ": " + ErrnoText(errno);
    ::unlink(temp.c_str());
    return WriteResult::Failed;
  }
  if (stopAt == 4) return WriteResult::Interrupted;
  if (!forcedToDisk) return WriteResult::Ok;
  // Makes the rename itself durable; best effort, the data is already in place.
  const std::string folderName = folder.empty() ? "." : folder.string();
  int dirFd = ::open(folderName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return WriteResult::Ok;
}

// Removes temporary files an interrupted save left beside the store: "<file>.tmp" and
// "<file>.tmp-XXXXXX". Only files and links are removed (a link itself, never what it names).
void RemoveStaleTemps(const std::string& path) {
  const std::filesystem::path target(path);
  const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
  const std::string prefix = target.filename().string() + kTempInfix;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name != prefix && name.rfind(prefix + "-", 0) != 0) continue;
    std::error_code typeError;
    const auto type = it->symlink_status(typeError).type();
    if (typeError) continue;
    if (type == std::filesystem::file_type::regular || type == std::filesystem::file_type::symlink)
      ::unlink(it->path().c_str());
  }
}

bool PathExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, const std::string& content, std::string& error) {
  return WriteAtomically(path, content, error) == WriteResult::Ok;
}

bool WriteFileAtomically(const std::string& path, const std::string& content, std::string& error, unsigned mode) {
  return WriteAtomically(path, content, error, true, static_cast<int>(mode & 07777)) == WriteResult::Ok;
}

void RemoveStaleTempFiles(const std::string& path) { RemoveStaleTemps(path); }

Prefs::Prefs() = default;

Prefs::Prefs(std::string filePath) : filePath(std::move(filePath)) { Load(); }

Prefs::~Prefs() {
  Flush();
}

std::string Prefs::DefaultPath() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome && dataHome[0] == '/') return (std::filesystem::path(dataHome) / "brakmoor" / "prefs.json").string();
  const char* home = std::getenv("HOME");
  if (home && home[0] != '\0')
    return (std::filesystem::path(home) / ".local" / "share" / "brakmoor" / "prefs.json").string();
  return "brakmoor-prefs.json";
}

void Prefs::Load() {
  if (filePath.empty()) return;
  // A temp file left by an interrupted write never holds the live data.
  RemoveStaleTemps(filePath);

  std::string reason;
  struct stat st;
  if (::stat(filePath.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return;  // no file yet: start empty
    Log::Warning("prefs: cannot read " + filePath + " (" + ErrnoText(errno) + "); started from defaults");
    return;
  }

  std::map<std::string, Value, std::less<>> loaded;
  if (!S_ISREG(st.st_mode)) {
    reason = "not a regular file";
  } else if (st.st_size > kMaxFileBytes) {
    reason = "larger than " + std::to_string(kMaxFileBytes) + " bytes";
  } else if (std::optional<std::string> bytes = ReadAll(filePath, reason)) {
    std::vector<std::string> warnings;
    if (Parse(*bytes, loaded, reason, warnings)) {
      values = std::move(loaded);
      for (const std::string& w : warnings) Log::Warning("prefs: " + filePath + ": " + w);
      return;
    }
  }

  // Keep the bad file for inspection under the first free backup name and start from defaults.
  std::string backup = filePath + ".corrupt";
  for (int n = 1; PathExists(backup); ++n) backup = filePath + ".corrupt-" + std::to_string(n);
  if (std::rename(filePath.c_str(), backup.c_str()) == 0) {
    Log::Warning("prefs: " + filePath + " is corrupt (" + reason + "); kept it as " + backup +
                 " and started from defaults");
  } else {
    Log::Warning("prefs: " + filePath + " is corrupt (" + reason + "); could not keep it as " + backup + " (" +
                 ErrnoText(errno) + ") and started from defaults");
  }
}

int Prefs::GetInt(std::string_view key, int defaultValue) const {
  auto it = values.find(key);
  if (it == values.end()) return defaultValue;
  const int* v = std::get_if<int>(&it->second);
  return v ? *v : defaultValue;
}

float Prefs::GetFloat(std::string_view key, float defaultValue) const {
  auto it = values.find(key);
  if (it == values.end()) return defaultValue;
  const float* v = std::get_if<float>(&it->second);
  return v ? *v : defaultValue;
}

bool Prefs::HasKey(std::string_view key) const { return values.find(key) != values.end(); }

void Prefs::SetInt(std::string_view key, int value) {
  values.insert_or_assign(std::string(key), Value(value));
  Changed();
}

void Prefs::SetFloat(std::string_view key, float value) {
  if (!std::isfinite(value)) {
    Log::Warning("prefs: refused non-finite float for key \"" + std::string(key) + "\"");
    return;
  }
  values.insert_or_assign(std::string(key), Value(value));
  Changed();
}

void Prefs::DeleteKey(std::string_view key) {
  auto it = values.find(key);
  if (it != values.end()) values.erase(it);
  Changed();
}

void Prefs::DeleteAll() {
  values.clear();
  Changed();
}

const std::string& Prefs::path() const { return filePath; }

std::vector<std::pair<std::string, Prefs::Value>> Prefs::All() const { return {values.begin(), values.end()}; }

bool Prefs::IsProgressKey(std::string_view key) {
  return key == "MapMax" || key == "Map" || key.rfind("NumberStar", 0) == 0 || key == "SoundNormal" || key == "SoundTrack";
}

size_t Prefs::MaxFileBytes() { return static_cast<size_t>(kMaxFileBytes); }

bool Prefs::Save() {
  if (filePath.empty()) return true;
  std::string text = Serialize(values);
  if (text.size() > static_cast<size_t>(kMaxFileBytes)) {
    // A file the next start would refuse loses everything: keep the game's own keys, drop the rest.
    size_t dropped = 0;
    for (auto it = values.begin(); it != values.end();) {
      if (IsProgressKey(it->first)) {
        ++it;
      } else {
        it = values.erase(it);
        ++dropped;
      }
    }
    const size_t before = text.size();
    text = Serialize(values);
    Log::Warning("prefs: " + filePath + " would be " + std::to_string(before) + " bytes, above the " +
                 std::to_string(kMaxFileBytes) + " it reads back; dropped " + std::to_string(dropped) +
                 " keys that are not progress or settings and kept the rest");
    if (text.size() > static_cast<size_t>(kMaxFileBytes)) {
      Log::Warning("prefs: could not save " + filePath + " (its progress keys alone are " + std::to_string(text.size()) +
                   " bytes); the file on disk is kept as it was");
      return false;
    }
  }
  std::string error;
  WriteResult result = WriteAtomically(filePath, text, error, forcedToDisk);
  if (result == WriteResult::Failed) Log::Warning("prefs: could not save " + filePath + " (" + error + ")");
  return result == WriteResult::Ok;
}

void Prefs::Changed() {
  if (held && !filePath.empty())
    pending = true;
  else
    Save();
}

void Prefs::HoldSaves(bool hold) {
  held = hold;
  if (!hold) Flush();
}

// A failed write is logged once and tried again with the next change, as without the hold.
bool Prefs::Flush() {
  if (!pending) return true;
  pending = false;
  return Save();
}

void Prefs::SetFailpointForTests(int step) { failpoint = step; }

}  // namespace bm

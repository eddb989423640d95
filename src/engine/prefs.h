// The player's preference store: int and float values under string keys, saved as JSON on every change.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace bm {

// Writes content to path the way the store saves itself (temp file, flush, rename), so a reader
// sees the old file or the new one; obeys the store's test failpoint. False with a reason on failure.
bool WriteFileAtomically(const std::string& path, const std::string& content, std::string& error);
// The same, the new file carrying the permission bits `mode` (a replaced file keeps its own) instead of 0600.
bool WriteFileAtomically(const std::string& path, const std::string& content, std::string& error, unsigned mode);

// Removes the temporary files that writes to path interrupted by a kill left beside it
// ("<path>.tmp" and "<path>.tmp-XXXXXX"); only files and links, never what a link names.
void RemoveStaleTempFiles(const std::string& path);

class Prefs {
 public:
  using Value = std::variant<int, float>;

  // In memory only: never reads or writes a file (tests, headless runs).
  Prefs();
  // Backed by filePath: loads it if it exists; a corrupt file is moved aside and the store starts empty.
  explicit Prefs(std::string filePath);
  // Writes changes still held by HoldSaves.
  ~Prefs();
  Prefs(const Prefs&) = delete;
  Prefs& operator=(const Prefs&) = delete;

  // $XDG_DATA_HOME/brakmoor/prefs.json, else $HOME/.local/share/brakmoor/prefs.json, else "brakmoor-prefs.json".
  static std::string DefaultPath();

  // Reads never fail: a missing key or a key holding the other type gives defaultValue.
  int GetInt(std::string_view key, int defaultValue = 0) const;
  float GetFloat(std::string_view key, float defaultValue = 0) const;
  bool HasKey(std::string_view key) const;

  // Every change is written to the file at once. A key holds one type; setting it replaces the old type.
  void SetInt(std::string_view key, int value);
  // Non-finite values are refused with a warning and leave the key as it was.
  void SetFloat(std::string_view key, float value);
  void DeleteKey(std::string_view key);
  void DeleteAll();

  // Empty for an in-memory store.
  const std::string& path() const;

  // Whether a save waits until the disk holds the file (on by default). A store of throwaway runs
  // (the simulator's) turns it off: its saves stay atomic, only a power cut could lose the last one.
  void SetForcedToDisk(bool forced) { forcedToDisk = forced; }

  // Every key with its value, sorted by key.
  std::vector<std::pair<std::string, Value>> All() const;

  // The keys a store too big for its own reader keeps when it must shrink: "Map", "MapMax", the
  // "NumberStar" keys and the two sound switches.
  static bool IsProgressKey(std::string_view key);
  // The largest file the store reads back; it never writes a bigger one.
  static size_t MaxFileBytes();

  // Writes the whole store atomically. True on success (always for an in-memory store); a failure
  // logs one warning and keeps the values in memory.
  bool Save();

  // While held, changes are kept in memory and written together by the next Flush(): a driver that
  // flushes after every frame turns a frame's many changes into one write, and a crash after the
  // frame loses nothing. Releasing the hold flushes.
  void HoldSaves(bool hold);
  // Writes the store if a held change waits; true when nothing waits or the write succeeded.
  bool Flush();

  // Makes the next file write stop at `step`, as if the game were killed there; -1 turns it off.
  // 0: temp file created, 1: half the bytes written, 2: all bytes written before fsync,
  // 3: after fsync before rename, 4: after rename before the folder fsync.
  static void SetFailpointForTests(int step);

 private:
  void Load();

  std::string filePath;
  std::map<std::string, Value, std::less<>> values;
  bool held = false;
  bool forcedToDisk = true;
  bool pending = false;  // a change held and not yet written
  void Changed();
};

}  // namespace bm

// The one kit every designer-data loader reads its file with: safe file reading, strict JSON,
// typed field readers with stated bounds, and refusals worded "<file>: <json pointer>: <reason>".
//
// A loader in four lines:
//
//   std::optional<MyData> ParseMine(const std::string& text, const std::string& file, std::string& error) {
//     return ReadDataText<MyData>(text, file, error, [](const Json& root) {
//       DataObject r(root, "");                            // refuses anything but an object
//       MyData d;
//       d.speed = r.Float("speed", kSpeedRange);           // required, bounded
//       d.count = r.Int("count", {1, 64}, d.count);        // optional with its default
//       r.RefuseUnknownFields();                           // misspelt keys are errors
//       return d;
//     });
//   }
//   std::optional<MyData> LoadMine(const std::string& path, std::string& error) {
//     std::optional<std::string> text = ReadDataFile(path, error);
//     return text ? ParseMine(*text, path, error) : std::nullopt;
//   }
//
// What is refused everywhere, before a loader sees the document: anything but a regular file,
// files above kMaxDataFileBytes, text that is not JSON (one value, then only white space: a NUL
// byte is no end of file), a key twice in one object, numbers too large for a double, nesting
// deeper than kMaxDataDepth. Inside a loader, DataFail(pointer, reason)
// refuses with a reason of its own; every reader below throws the same way.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/camera.h"
#include "engine/math.h"

namespace bm {

using Json = nlohmann::json;

inline constexpr std::size_t kMaxDataFileBytes = 4u << 20;  // the biggest shipped file is ~30 KB
inline constexpr int kMaxDataDepth = 32;                    // objects and arrays inside each other

// An inclusive range of allowed values; `aboveMin` makes the lower end exclusive (a value above 0).
struct FloatRange {
  double min;
  double max;
  bool aboveMin = false;
};
struct IntRange {
  long long min;
  long long max;
};

// The bound of each field family, stated once; a field names its family beside its declaration.
// They keep every product and cast on the values inside float and int.
inline constexpr IntRange kCountRange{0, 10000};              // enemies in an entry, shots, rays, rockets
inline constexpr IntRange kMoneyRange{0, 1000000};            // prices, rewards, starting money
inline constexpr IntRange kPlayerHealthRange{1, 1000000};     // the map's starting health
inline constexpr FloatRange kHealthRange{0, 1e8, true};       // an enemy's health
inline constexpr FloatRange kDamageRange{0, 1e8};             // damage per shot, tick or blast
inline constexpr FloatRange kSpeedRange{0, 100, true};        // world units (or road points) per second
inline constexpr FloatRange kTurnRange{0, 100000};            // turning speeds and rates
inline constexpr FloatRange kTimeRange{0, 600};               // seconds: waits, charges, durations
inline constexpr FloatRange kRadiusRange{0, 50, true};        // ranges and blast radii, world units
inline constexpr FloatRange kWorldRange{-1000, 1000};         // positions and offsets, world units
inline constexpr FloatRange kSizeRange{0, 1000, true};        // sizes and scales
inline constexpr FloatRange kFactorRange{0, 100, true};       // multipliers
inline constexpr IntRange kOrderRange{-100000, 100000};       // drawing orders

// A refusal found while reading: where (a JSON pointer, "" for the whole file) and why.
struct DataError {
  std::string pointer;
  std::string reason;
};

[[noreturn]] void DataFail(const std::string& pointer, std::string reason);

// "%g" text of a number, for messages.
std::string DataNum(double v);
// "number", "string", "object", ... for messages.
const char* DataTypeName(const Json& v);

// The whole file, when it is a regular file of at most kMaxDataFileBytes. Otherwise nothing, and
// error reads "<path>: (root): <reason>"; `missing` (when given) tells a file that does not exist.
// Never blocks on a FIFO or a device.
std::optional<std::string> ReadDataFile(const std::string& path, std::string& error, bool* missing = nullptr);

// Parses text with the refusals above; throws DataError. With `merged` given, a key twice in one
// object is not refused but merged so that no value goes down: two numbers keep the larger, two
// objects are merged key by key, anything else keeps the first; each such key is listed there
// (its pointer, and the reason "duplicate key ...; kept the larger value").
Json ParseDataJson(const std::string& text, std::vector<DataError>* merged = nullptr);

// Reads and validates a numeric or string value at `pointer`.
float ReadFloat(const Json& v, const std::string& pointer, FloatRange range);
int ReadInt(const Json& v, const std::string& pointer, IntRange range);
std::string ReadString(const Json& v, const std::string& pointer);
// An array of between minCount and maxCount numbers, each in range.
std::vector<float> ReadFloats(const Json& v, const std::string& pointer, std::size_t minCount, std::size_t maxCount,
                              FloatRange range);
Vec2 ReadVec2(const Json& v, const std::string& pointer, FloatRange range = kWorldRange);
// "#rrggbb".
Color ReadHexColor(const Json& v, const std::string& pointer);
const Json& ReadArray(const Json& v, const std::string& pointer);

// One JSON object being read: typed getters with bounds, and a final check that no field was left
// unread (usually a misspelt one). A getter with a fallback makes the field optional.
class DataObject {
 public:
  DataObject(const Json& j, std::string pointer);

  std::string Where() const { return pointer_.empty() ? "(root)" : pointer_; }
  std::string Child(const std::string& key) const { return pointer_ + "/" + key; }
  bool Has(const std::string& key) const { return j_.contains(key); }
  const Json& Get(const std::string& key);

  float Float(const std::string& key, FloatRange range);
  float Float(const std::string& key, FloatRange range, float fallback);
  int Int(const std::string& key, IntRange range);
  int Int(const std::string& key, IntRange range, int fallback);
  bool Bool(const std::string& key);
  bool Bool(const std::string& key, bool fallback);
  std::string String(const std::string& key);
  std::string String(const std::string& key, const std::string& fallback);
  const Json& Array(const std::string& key);
  // An array of at most maxCount entries.
  const Json& Array(const std::string& key, std::size_t maxCount);
  DataObject Object(const std::string& key);

  void RefuseUnknownFields() const;

 private:
  // The field's value, marked as read; nullptr when absent.
  const Json* Find(const std::string& key);

  const Json& j_;
  std::string pointer_;
  std::vector<const std::string*> seen_;  // the document's keys of the fields read
};

// "<file>: <pointer or (root)>: <reason>".
std::string DataErrorText(const std::string& file, const DataError& e);

// Parses text and hands the document to read(root) -> T; any refusal becomes error and nothing.
template <class T, class F>
std::optional<T> ReadDataText(const std::string& text, const std::string& file, std::string& error, F&& read) {
  error.clear();
  try {
    Json root = ParseDataJson(text);
    return std::optional<T>(read(root));
  } catch (const DataError& e) {
    error = DataErrorText(file, e);
  } catch (const std::exception& e) {
    error = file + ": (root): " + e.what();
  }
  return std::nullopt;
}

}  // namespace bm

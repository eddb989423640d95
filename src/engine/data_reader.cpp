// The data-reading kit: bounded file reading, strict JSON parsing and the typed field readers.
#include "engine/data_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "engine/json_text.h"

namespace bm {

// Parsing, the readers and DataObject all refuse by throwing from here, so a reader that returns
// has a value that passed its checks. ReadDataText catches the DataError and turns it into the
// caller's error text.
void DataFail(const std::string& pointer, std::string reason) { throw DataError{pointer, std::move(reason)}; }

// "%g" keeps six significant digits, so 1234567 prints as 1.23457e+06; the text is for messages
// and must not be read back as the value.
std::string DataNum(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

const char* DataTypeName(const Json& v) { return v.is_number() ? "number" : v.type_name(); }

// An empty pointer means the whole document and prints as "(root)", the same wording ReadDataFile
// builds by hand for its own refusals.
std::string DataErrorText(const std::string& file, const DataError& e) {
  return file + ": " + (e.pointer.empty() ? "(root)" : e.pointer) + ": " + e.reason;
}

// ---------------------------------------------------------------- files

std::optional<std::string> ReadDataFile(const std::string& path, std::string& error, bool* missing) {
  if (missing) *missing = false;
  // Sets error and yields the empty result in one step, so each failing return below carries a
  // reason.
  auto refuse = [&](const std::string& why) {
    error = path + ": (root): " + why;
    return std::nullopt;
  };
  // Non-blocking, so that opening a FIFO returns at once instead of waiting for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    // Saved at once, because later library calls may overwrite errno.
    const int err = errno;
    // ENOTDIR counts as missing too: a path such as "a.json/b" cannot exist when a.json is a plain
    // file.
    if (missing) *missing = err == ENOENT || err == ENOTDIR;
    if (err == ENOENT) return refuse("cannot open the file");
    return refuse("cannot open the file: " + std::error_code(err, std::generic_category()).message());
  }
  // Closes the descriptor on every return below, refusals included.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return refuse("cannot read the file");
  // Checked on the open descriptor rather than the path, so the file examined is the one that is
  // read. It also turns away the FIFO or directory that the open itself let through.
  if (!S_ISREG(st.st_mode)) return refuse("not a regular file");
  // The sign is tested first, since a negative size cast to unsigned would become a huge number.
  // Refusing here avoids reading megabytes only to drop them.
  if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > kMaxDataFileBytes)
    return refuse("larger than " + std::to_string(kMaxDataFileBytes) + " bytes");
  std::string text;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A signal interrupted the read before any data arrived; nothing is lost, so try again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return refuse("cannot read the file");
    if (n == 0) break;
    // The file may have grown since fstat.
    if (text.size() + static_cast<size_t>(n) > kMaxDataFileBytes)
      return refuse("larger than " + std::to_string(kMaxDataFileBytes) + " bytes");
    text.append(buffer, static_cast<size_t>(n));
  }
  return text;
}

// ---------------------------------------------------------------- parsing

Json ParseDataJson(const std::string& text, std::vector<DataError>* merged) {
  // Filled only when the caller asked for merging. The entries reach merged after the parse
  // succeeds, so a refused document leaves the caller's list as it was.
  std::vector<JsonTextError> duplicates;
  try {
    Json j = ParseJsonText(text, kMaxDataDepth, merged ? &duplicates : nullptr);
    if (merged)
      for (JsonTextError& d : duplicates) merged->push_back({std::move(d.pointer), std::move(d.reason)});
    return j;
  } catch (const JsonTextError& e) {
    // DataFail never returns, which is why this branch needs no return value.
    DataFail(e.pointer, e.reason);
  }
}

// ---------------------------------------------------------------- values

namespace {

// Words the bounds for a refusal: {0, 1e8, true} gives "above 0 and at most 1e+08", and without
// aboveMin it starts "at least 0".
std::string RangeText(FloatRange r) {
  return std::string(r.aboveMin ? "above " : "at least ") + DataNum(r.min) + " and at most " + DataNum(r.max);
}

}  // namespace

// The value as a float when it is a finite number within range; the readers' quick path, which
// builds no pointer text.
bool FloatFits(const Json& v, FloatRange range, float& out) {
  if (!v.is_number()) return false;
  const double d = v.get<double>();
  if (!std::isfinite(d) || d < range.min || d > range.max || (range.aboveMin && d <= range.min)) return false;
  // Written before the last check, so out may hold a rejected value when the result is false;
  // callers use it only on true or overwrite it.
  out = static_cast<float>(d);
  // A value above the lower end must stay above it as a float (1e-46 becomes 0).
  return !(range.aboveMin && static_cast<double>(out) <= range.min);
}

// The quick path for integers. Whole numbers written with a fraction pass, so 3.0 gives 3 while
// 3.5 is refused. Its tests must stay as strict as those in ReadInt, which runs only when this one
// says no.
bool IntFits(const Json& v, IntRange range, int& out) {
  if (!v.is_number()) return false;
  const double d = v.get<double>();
  if (!std::isfinite(d) || std::trunc(d) != d || d < static_cast<double>(range.min) || d > static_cast<double>(range.max))
    return false;
  out = static_cast<int>(d);
  return true;
}

// Repeats the tests of FloatFits one at a time, so that each failure gets its own reason. A bound
// changed in one must change in the other.
float ReadFloat(const Json& v, const std::string& pointer, FloatRange range) {
  if (!v.is_number()) DataFail(pointer, std::string("expected a number, got ") + DataTypeName(v));
  const double d = v.get<double>();
  if (!std::isfinite(d)) DataFail(pointer, "not a finite number");
  if (d < range.min || d > range.max || (range.aboveMin && d <= range.min))
    DataFail(pointer, "must be " + RangeText(range) + ", got " + DataNum(d));
  const float f = static_cast<float>(d);
  // With a lower end of 0, 1e-46 passes the double check but rounds to 0; the message then shows
  // both numbers, as the input alone looks valid.
  if (range.aboveMin && static_cast<double>(f) <= range.min)
    DataFail(pointer, "must be " + RangeText(range) + ", got " + DataNum(d) + ", which a float holds as " + DataNum(f));
  return f;
}

int ReadInt(const Json& v, const std::string& pointer, IntRange range) {
  if (!v.is_number()) DataFail(pointer, std::string("expected an integer, got ") + DataTypeName(v));
  const double d = v.get<double>();
  if (!std::isfinite(d) || std::trunc(d) != d) DataFail(pointer, "expected an integer, got " + DataNum(d));
  // Compared as doubles: every bound is far inside the range where doubles hold integers exactly.
  if (d < static_cast<double>(range.min) || d > static_cast<double>(range.max))
    DataFail(pointer, "must be between " + std::to_string(range.min) + " and " + std::to_string(range.max) + ", got " +
                          DataNum(d));
  // Safe from overflow only while the range itself lies inside int, since IntRange holds long long
  // bounds.
  return static_cast<int>(d);
}

std::string ReadString(const Json& v, const std::string& pointer) {
  if (!v.is_string()) DataFail(pointer, std::string("expected a string, got ") + DataTypeName(v));
  return v.get<std::string>();
}

const Json& ReadArray(const Json& v, const std::string& pointer) {
  if (!v.is_array()) DataFail(pointer, std::string("expected an array, got ") + DataTypeName(v));
  return v;
}

std::vector<float> ReadFloats(const Json& v, const std::string& pointer, size_t minCount, size_t maxCount,
                              FloatRange range) {
  ReadArray(v, pointer);
  if (v.size() < minCount || v.size() > maxCount) {
    // Equal limits read as "expected 3 numbers", different ones as "expected 2 to 4 numbers".
    std::string want = minCount == maxCount ? std::to_string(minCount)
                                            : std::to_string(minCount) + " to " + std::to_string(maxCount);
    DataFail(pointer, "expected " + want + " numbers, got " + std::to_string(v.size()));
  }
  std::vector<float> out(v.size());
  // The element's pointer, such as "/path/2", is built only once the quick check fails, sparing a
  // string for each good number.
  for (size_t i = 0; i < v.size(); ++i)
    if (!FloatFits(v[i], range, out[i])) out[i] = ReadFloat(v[i], pointer + "/" + std::to_string(i), range);
  return out;
}

Vec2 ReadVec2(const Json& v, const std::string& pointer, FloatRange range) {
  if (!v.is_array() || v.size() != 2) DataFail(pointer, "expected [x, y]");
  Vec2 p;
  if (!FloatFits(v[0], range, p.x)) p.x = ReadFloat(v[0], pointer + "/0", range);
  if (!FloatFits(v[1], range, p.y)) p.y = ReadFloat(v[1], pointer + "/1", range);
  return p;
}

Color ReadHexColor(const Json& v, const std::string& pointer) {
  const std::string s = ReadString(v, pointer);
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  // The length test comes first and stops the loop below when it fails, so s[i + 1] never passes
  // the end.
  bool ok = s.size() == 7 && s[0] == '#';
  int d[6] = {};
  for (size_t i = 0; ok && i < 6; ++i) ok = (d[i] = hex(s[i + 1])) >= 0;
  if (!ok) DataFail(pointer, "expected a colour \"#rrggbb\", got \"" + s + "\"");
  // Each pair of digits is one byte scaled to 0..1: "#ff8000" gives 255, 128 and 0, hence 1, about
  // 0.502 and 0, with alpha fixed at 1.
  return {(d[0] * 16 + d[1]) / 255.0f, (d[2] * 16 + d[3]) / 255.0f, (d[4] * 16 + d[5]) / 255.0f, 1};
}

// ---------------------------------------------------------------- objects

DataObject::DataObject(const Json& j, std::string pointer) : j_(j), pointer_(std::move(pointer)) {
  // Only a reference to the JSON is kept, so the document must outlive this object and stay
  // unchanged while it is read.
  if (!j_.is_object()) DataFail(Where(), std::string("expected an object, got ") + DataTypeName(j_));
}

const Json* DataObject::Find(const std::string& key) {
  auto it = j_.find(key);
  if (it == j_.end()) return nullptr;
  // The document's own key marks the field as read; a field read twice is kept once.
  const std::string* name = &it.key();
  // Compares key addresses, not text, which works because each key is stored once in the document.
  if (std::find(seen_.begin(), seen_.end(), name) == seen_.end()) seen_.push_back(name);
  return &*it;
}

const Json& DataObject::Get(const std::string& key) {
  const Json* v = Find(key);
  if (!v) DataFail(Child(key), "missing");
  return *v;
}

float DataObject::Float(const std::string& key, FloatRange range) {
  const Json& v = Get(key);
  float f;
  // Get has already marked the field as read, and the pointer text is built only for a refusal.
  return FloatFits(v, range, f) ? f : ReadFloat(v, Child(key), range);
}
float DataObject::Float(const std::string& key, FloatRange range, float fallback) {
  // The fallback covers an absent key only: a present field of the wrong type, null included, is
  // still refused. The fallback itself is not checked against the range.
  return Has(key) ? Float(key, range) : fallback;
}
int DataObject::Int(const std::string& key, IntRange range) {
  const Json& v = Get(key);
  int i;
  return IntFits(v, range, i) ? i : ReadInt(v, Child(key), range);
}
int DataObject::Int(const std::string& key, IntRange range, int fallback) {
  return Has(key) ? Int(key, range) : fallback;
}
bool DataObject::Bool(const std::string& key) {
  const Json& v = Get(key);
  if (!v.is_boolean()) DataFail(Child(key), std::string("expected a boolean, got ") + DataTypeName(v));
  return v.get<bool>();
}
bool DataObject::Bool(const std::string& key, bool fallback) { return Has(key) ? Bool(key) : fallback; }
std::string DataObject::String(const std::string& key) {
  const Json& v = Get(key);
  return v.is_string() ? v.get<std::string>() : ReadString(v, Child(key));
}
std::string DataObject::String(const std::string& key, const std::string& fallback) {
  return Has(key) ? String(key) : fallback;
}
const Json& DataObject::Array(const std::string& key) {
  const Json& v = Get(key);
  return v.is_array() ? v : ReadArray(v, Child(key));
}
const Json& DataObject::Array(const std::string& key, size_t maxCount) {
  const Json& v = Array(key);
  if (v.size() > maxCount)
    DataFail(Child(key), "has " + std::to_string(v.size()) + " entries, at most " + std::to_string(maxCount) + " allowed");
  return v;
}
// The child tracks its own read fields, so RefuseUnknownFields must be called on it as well; the
// parent's check sees just the key.
DataObject DataObject::Object(const std::string& key) { return DataObject(Get(key), Child(key)); }

void DataObject::RefuseUnknownFields() const {
  // seen_ holds only existing keys, each once, so equal counts prove that nothing was left unread.
  // With 5 fields and 4 read, the loop below names the first unread one.
  if (seen_.size() == j_.size()) return;  // every field was read
  for (auto it = j_.begin(); it != j_.end(); ++it)
    if (std::find(seen_.begin(), seen_.end(), &it.key()) == seen_.end()) DataFail(Child(it.key()), "unknown field");
}

}  // namespace bm

// The data-reading kit: bounded file reading, strict JSON parsing and the typed field readers.
#include "util/data_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace bm {

// Leaves by exception and never returns, and the readers below count on that: Get, for one,
// dereferences its iterator right after the failure check.
void DataFail(const std::string& pointer, std::string reason) { throw DataError{pointer, std::move(reason)}; }

// "%g" keeps six significant digits, so 1234567 reads as 1.23457e+06. That is enough for messages,
// the only use made of it here.
std::string DataNum(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

const char* DataTypeName(const Json& v) { return v.is_number() ? "number" : v.type_name(); }

// An empty pointer means the document itself, shown as "(root)", the same form ReadDataFile
// writes. A field error reads like "a.json: /size/0: missing".
std::string DataErrorText(const std::string& file, const DataError& e) {
  return file + ": " + (e.pointer.empty() ? "(root)" : e.pointer) + ": " + e.reason;
}

// ---------------------------------------------------------------- files

std::optional<std::string> ReadDataFile(const std::string& path, std::string& error, bool* missing) {
  // Cleared first, so only an open that fails with ENOENT or ENOTDIR reports the file as missing;
  // an unreadable or oversized file leaves it false.
  if (missing) *missing = false;
  auto refuse = [&](const std::string& why) {
    error = path + ": (root): " + why;
    return std::nullopt;
  };
  // Non-blocking, so that opening a FIFO returns at once instead of waiting for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    // Saved at once, because building the message strings below may change errno.
    const int err = errno;
    if (missing) *missing = err == ENOENT || err == ENOTDIR;
    if (err == ENOENT) return refuse("cannot open the file");
    return refuse("cannot open the file: " + std::error_code(err, std::generic_category()).message());
  }
  // Closes the descriptor on each of the returns below, including the refusals inside the read
  // loop.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return refuse("cannot read the file");
  // Opening a directory read-only succeeds, so directories, like FIFOs and devices, are turned
  // away here rather than by open.
  if (!S_ISREG(st.st_mode)) return refuse("not a regular file");
  if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > kMaxDataFileBytes)
    return refuse("larger than " + std::to_string(kMaxDataFileBytes) + " bytes");
  std::string text;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A signal interrupted the call before any data arrived, so the same read is simply tried
    // again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return refuse("cannot read the file");
    // End of file. An empty file therefore yields an empty string, not nullopt.
    if (n == 0) break;
    // The file may have grown since fstat.
    if (text.size() + static_cast<size_t>(n) > kMaxDataFileBytes)
      return refuse("larger than " + std::to_string(kMaxDataFileBytes) + " bytes");
    text.append(buffer, static_cast<size_t>(n));
  }
  return text;
}

// ---------------------------------------------------------------- parsing

namespace {

// Builds the document from the parser's events while knowing the JSON pointer of what it reads; it
// refuses a key seen twice in the same object and bounds the nesting. A duplicate is found in the
// object being built, so keys are not copied into a set of their own.
class TrackingBuilder {
 public:
  Json root;

  // The handlers return true throughout, since false would stop the parser quietly; refusals
  // travel as exceptions instead.
  bool null() { return Put(Json(nullptr)); }
  bool boolean(bool v) { return Put(Json(v)); }
  bool number_integer(Json::number_integer_t v) { return Put(Json(v)); }
  bool number_unsigned(Json::number_unsigned_t v) { return Put(Json(v)); }
  bool number_float(Json::number_float_t v, const Json::string_t&) { return Put(Json(v)); }
  bool string(Json::string_t& v) { return Put(Json(std::move(v))); }
  bool binary(Json::binary_t& v) { return Put(Json::binary(std::move(v))); }

  bool start_object(std::size_t) { return Open(Json::object(), false); }
  bool start_array(std::size_t) { return Open(Json::array(), true); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }

  // The key goes into the frame before the duplicate test, so that Pointer() already names it:
  // {"a":1,"a":2} fails at "/a". Only after the test is k moved from.
  bool key(Json::string_t& k) {
    Frame& f = frames_.back();
    f.key = k;
    if (f.value->contains(k)) DataFail(Pointer(), "duplicate key \"" + f.key + "\"");
    // Indexing inserts a null entry whose address Place fills next. The address has to last only
    // until that value arrives, before another key is added to the same object.
    slot_ = &(*f.value)[std::move(k)];
    return true;
  }

  // A template, so that throwing ex keeps its concrete type. ParseDataJson needs that to tell
  // syntax errors from other parser exceptions.
  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& ex) {
    throw ex;
  }

  // Where the parser is: the key or index of the value being read at each level.
  std::string Pointer() const {
    std::string p;
    for (const Frame& f : frames_) p += "/" + (f.array ? std::to_string(f.index) : Escape(f.key));
    return p;
  }

 private:
  // One open object or array. The value pointer stays good while the frame is open, because its
  // parent gains no further entry until the frame is closed; index matters only for arrays and key
  // only for objects.
  struct Frame {
    bool array;
    size_t index;
    std::string key;
    Json* value;
  };

  // The place of the next value: the root, the slot of the last key, or a new element of an array.
  Json* Place(Json&& v) {
    // No open frame means this is the outermost value of the document.
    if (frames_.empty()) {
      root = std::move(v);
      return &root;
    }
    Frame& f = frames_.back();
    if (f.array) {
      f.value->push_back(std::move(v));
      return &f.value->back();
    }
    *slot_ = std::move(v);
    return slot_;
  }
  // A scalar is complete as soon as it is placed, so the array index moves on at once. Open leaves
  // the index alone until Close, which keeps pointers inside the child correct.
  bool Put(Json&& v) {
    Place(std::move(v));
    ElementDone();
    return true;
  }
  bool Open(Json&& empty, bool array) {
    if (frames_.size() >= static_cast<size_t>(kMaxDataDepth))
      DataFail(Pointer(), "nested deeper than " + std::to_string(kMaxDataDepth) + " levels");
    Json* at = Place(std::move(empty));
    frames_.push_back({array, 0, {}, at});
    return true;
  }
  bool Close() {
    // Popped first, so that ElementDone advances the parent's index and not that of the container
    // just finished.
    frames_.pop_back();
    ElementDone();
    return true;
  }
  // In [5,[6]] the outer index becomes 1 after the 5, so the 6 is read at "/1/0". Objects need no
  // step, as their next key replaces the old one.
  void ElementDone() {
    if (!frames_.empty() && frames_.back().array) ++frames_.back().index;
  }
  // JSON Pointer escaping, done in one pass so that an inserted "~" is not escaped again: "a/b~c"
  // becomes "a~1b~0c".
  static std::string Escape(const std::string& key) {
    std::string out;
    for (char c : key) {
      if (c == '~') out += "~0";
      else if (c == '/') out += "~1";
      else out += c;
    }
    return out;
  }

  std::vector<Frame> frames_;
  // Used only while the innermost frame is an object. Nested keys may overwrite it, because the
  // outer value has been placed by then and its frame holds the address.
  Json* slot_ = nullptr;
};

// Drops "[json.exception.xxx.nnn] " and the parser's own line/column prefix from a message.
std::string Detail(const std::string& what) {
  std::string detail = what;
  if (size_t bracket = detail.find("] "); bracket != std::string::npos) detail = detail.substr(bracket + 2);
  if (size_t column = detail.find("column"); column != std::string::npos)
    if (size_t colon = detail.find(": ", column); colon != std::string::npos) detail = detail.substr(colon + 2);
  return detail;
}

}  // namespace

// Refusals raised by the builder are DataErrors and pass both handlers untouched. The parse_error
// handler must stay first, since that type derives from Json::exception.
Json ParseDataJson(const std::string& text) {
  TrackingBuilder tracker;
  try {
    Json::sax_parse(text, &tracker);
    return std::move(tracker.root);
  } catch (const Json::parse_error& e) {
    DataFail("", "not JSON: error at byte " + std::to_string(e.byte) + ": " + Detail(e.what()));
  } catch (const Json::exception& e) {
    // A number too large for a double: the parser names no position, the tracker knows where.
    DataFail(tracker.Pointer(), Detail(e.what()));
  }
}

// ---------------------------------------------------------------- values

namespace {

std::string RangeText(FloatRange r) {
  return std::string(r.aboveMin ? "above " : "at least ") + DataNum(r.min) + " and at most " + DataNum(r.max);
}

}  // namespace

// The finite test comes before the range test because NaN compares false with both bounds and
// would slip through. The range is checked on the double, before narrowing to float.
float ReadFloat(const Json& v, const std::string& pointer, FloatRange range) {
  if (!v.is_number()) DataFail(pointer, std::string("expected a number, got ") + DataTypeName(v));
  const double d = v.get<double>();
  if (!std::isfinite(d)) DataFail(pointer, "not a finite number");
  if (d < range.min || d > range.max || (range.aboveMin && d <= range.min))
    DataFail(pointer, "must be " + RangeText(range) + ", got " + DataNum(d));
  return static_cast<float>(d);
}

// Judged by value, not spelling: 3.0 is accepted as 3 and 3.5 is refused. The range test must
// precede the cast, since converting a double that does not fit an int is undefined.
int ReadInt(const Json& v, const std::string& pointer, IntRange range) {
  if (!v.is_number()) DataFail(pointer, std::string("expected an integer, got ") + DataTypeName(v));
  const double d = v.get<double>();
  if (!std::isfinite(d) || std::trunc(d) != d) DataFail(pointer, "expected an integer, got " + DataNum(d));
  // Compared as doubles: every bound is far inside the range where doubles hold integers exactly.
  if (d < static_cast<double>(range.min) || d > static_cast<double>(range.max))
    DataFail(pointer, "must be between " + std::to_string(range.min) + " and " + std::to_string(range.max) + ", got " +
                          DataNum(d));
  return static_cast<int>(d);
}

std::string ReadString(const Json& v, const std::string& pointer) {
  if (!v.is_string()) DataFail(pointer, std::string("expected a string, got ") + DataTypeName(v));
  return v.get<std::string>();
}

// Hands back the same reference it was given, so the result lives only as long as the caller's
// document.
const Json& ReadArray(const Json& v, const std::string& pointer) {
  if (!v.is_array()) DataFail(pointer, std::string("expected an array, got ") + DataTypeName(v));
  return v;
}

std::vector<float> ReadFloats(const Json& v, const std::string& pointer, size_t minCount, size_t maxCount,
                              FloatRange range) {
  ReadArray(v, pointer);
  if (v.size() < minCount || v.size() > maxCount) {
    // Equal bounds give "expected 3 numbers", differing ones "expected 1 to 5 numbers".
    std::string want = minCount == maxCount ? std::to_string(minCount)
                                            : std::to_string(minCount) + " to " + std::to_string(maxCount);
    DataFail(pointer, "expected " + want + " numbers, got " + std::to_string(v.size()));
  }
  std::vector<float> out;
  for (size_t i = 0; i < v.size(); ++i) out.push_back(ReadFloat(v[i], pointer + "/" + std::to_string(i), range));
  return out;
}

Vec2 ReadVec2(const Json& v, const std::string& pointer, FloatRange range) {
  // Tested ahead of ReadFloats so that a wrong shape gets the "[x, y]" message; ReadFloats then
  // only has the two elements left to refuse.
  if (!v.is_array() || v.size() != 2) DataFail(pointer, "expected [x, y]");
  std::vector<float> n = ReadFloats(v, pointer, 2, 2, range);
  return {n[0], n[1]};
}

// Each pair of hex digits becomes one channel from 0 to 1, with alpha fixed at 1: "#ff8000" gives
// 1, 128/255 (about 0.5) and 0.
Color ReadHexColor(const Json& v, const std::string& pointer) {
  const std::string s = ReadString(v, pointer);
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  bool ok = s.size() == 7 && s[0] == '#';
  int d[6] = {};
  // Runs only if the length is 7, which keeps s[i + 1] in bounds, and stops at the first character
  // that is not a hex digit.
  for (size_t i = 0; ok && i < 6; ++i) ok = (d[i] = hex(s[i + 1])) >= 0;
  if (!ok) DataFail(pointer, "expected a colour \"#rrggbb\", got \"" + s + "\"");
  return {(d[0] * 16 + d[1]) / 255.0f, (d[2] * 16 + d[3]) / 255.0f, (d[4] * 16 + d[5]) / 255.0f, 1};
}

// ---------------------------------------------------------------- objects

DataObject::DataObject(const Json& j, std::string pointer) : j_(j), pointer_(std::move(pointer)) {
  // Checked once on construction, so the lookups below can treat the value as an object.
  if (!j_.is_object()) DataFail(Where(), std::string("expected an object, got ") + DataTypeName(j_));
}

const Json& DataObject::Get(const std::string& key) {
  // Noted as asked for, which is what RefuseUnknownFields later compares the object's keys with.
  seen_.insert(key);
  auto it = j_.find(key);
  if (it == j_.end()) DataFail(Child(key), "missing");
  return *it;
}

float DataObject::Float(const std::string& key, FloatRange range) { return ReadFloat(Get(key), Child(key), range); }
// The fallback replaces only an absent field and is returned without a range check. A field that
// is present must still pass in full, so a bad value fails rather than falling back; the other
// fallback overloads work the same way.
float DataObject::Float(const std::string& key, FloatRange range, float fallback) {
  seen_.insert(key);
  return Has(key) ? Float(key, range) : fallback;
}
int DataObject::Int(const std::string& key, IntRange range) { return ReadInt(Get(key), Child(key), range); }
int DataObject::Int(const std::string& key, IntRange range, int fallback) {
  seen_.insert(key);
  return Has(key) ? Int(key, range) : fallback;
}
bool DataObject::Bool(const std::string& key) {
  const Json& v = Get(key);
  if (!v.is_boolean()) DataFail(Child(key), std::string("expected a boolean, got ") + DataTypeName(v));
  return v.get<bool>();
}
bool DataObject::Bool(const std::string& key, bool fallback) {
  seen_.insert(key);
  return Has(key) ? Bool(key) : fallback;
}
std::string DataObject::String(const std::string& key) { return ReadString(Get(key), Child(key)); }
std::string DataObject::String(const std::string& key, const std::string& fallback) {
  seen_.insert(key);
  return Has(key) ? String(key) : fallback;
}
const Json& DataObject::Array(const std::string& key) { return ReadArray(Get(key), Child(key)); }
const Json& DataObject::Array(const std::string& key, size_t maxCount) {
  const Json& v = Array(key);
  if (v.size() > maxCount)
    DataFail(Child(key), "has " + std::to_string(v.size()) + " entries, at most " + std::to_string(maxCount) + " allowed");
  return v;
}
// The child's own keys are not covered by the parent's RefuseUnknownFields, which looks one level
// deep; call it on the child too.
DataObject DataObject::Object(const std::string& key) { return DataObject(Get(key), Child(key)); }

// Call this last, after all reads: a valid field not yet asked for would be reported as unknown.
// It stops at the first such key.
void DataObject::RefuseUnknownFields() const {
  for (auto it = j_.begin(); it != j_.end(); ++it)
    if (!seen_.count(it.key())) DataFail(Child(it.key()), "unknown field");
}

}  // namespace bm

// The strict JSON reading under every data file and the stored files: pointers for every refusal,
// duplicate keys refused or merged, bounded nesting, and nothing after the one value.
#include "engine/json_text.h"

#include <memory>
#include <utility>

namespace bm {
namespace {

using Json = nlohmann::json;

[[noreturn]] void Fail(const std::string& pointer, std::string reason) { throw JsonTextError{pointer, std::move(reason)}; }

}  // namespace

namespace {

// Builds the document from the parser's events while knowing the JSON pointer of what it reads; it
// refuses a key seen twice in the same object and bounds the nesting. A duplicate is found in the
// object being built, so keys are not copied into a set of their own.
class TrackingBuilder {
 public:
  TrackingBuilder(int maxDepth, std::vector<JsonTextError>* merged) : maxDepth_(maxDepth), merged_(merged) {}
  Json root;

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

  bool key(Json::string_t& k) {
    Frame& f = frames_.back();
    // One lookup; the frame names the key held by the object, which stays where it is.
    auto [at, fresh] = f.value->get_ref<Json::object_t&>().try_emplace(std::move(k));
    f.key = &at->first;
    if (!fresh) {
      if (!merged_) Fail(Pointer(), "duplicate key \"" + *f.key + "\"");
      // The second value is read aside and merged into the first once it is complete.
      merged_->push_back({Pointer(), "duplicate key \"" + *f.key + "\"; kept the larger value"});
      f.duplicateOf = &at->second;
      f.duplicate = std::make_unique<Json>();
      slot_ = f.duplicate.get();
      return true;
    }
    slot_ = &at->second;
    return true;
  }

  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& ex) {
    throw ex;
  }

  // Where the parser is: the key or index of the value being read at each level.
  std::string Pointer() const {
    std::string p;
    for (const Frame& f : frames_) p += "/" + (f.array ? std::to_string(f.index) : f.key ? JsonPointerToken(*f.key) : "");
    return p;
  }

 private:
  struct Frame {
    bool array;
    size_t index;
    const std::string* key;  // the last key read in an object
    Json* value;
    Json* duplicateOf = nullptr;      // the first value of a key read twice
    std::unique_ptr<Json> duplicate;  // the second, being read
  };

  // Merges b into a so that nothing goes down: the larger number, objects key by key, else a.
  static void MergeLarger(Json& a, Json&& b) {
    if (a.is_number() && b.is_number()) {
      if (b.get<double>() > a.get<double>()) a = std::move(b);
    } else if (a.is_object() && b.is_object()) {
      for (auto it = b.begin(); it != b.end(); ++it) {
        auto [at, fresh] = a.get_ref<Json::object_t&>().try_emplace(it.key());
        if (fresh) at->second = std::move(it.value());
        else MergeLarger(at->second, std::move(it.value()));
      }
    }
  }

  // The place of the next value: the root, the slot of the last key, or a new element of an array.
  Json* Place(Json&& v) {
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
  bool Put(Json&& v) {
    Place(std::move(v));
    ElementDone();
    return true;
  }
  bool Open(Json&& empty, bool array) {
    if (frames_.size() >= static_cast<size_t>(maxDepth_))
      Fail(Pointer(), "nested deeper than " + std::to_string(maxDepth_) + " levels");
    Json* at = Place(std::move(empty));
    frames_.push_back({array, 0, nullptr, at});
    return true;
  }
  bool Close() {
    frames_.pop_back();
    ElementDone();
    return true;
  }
  void ElementDone() {
    if (frames_.empty()) return;
    Frame& f = frames_.back();
    if (f.array) ++f.index;
    if (f.duplicate) {
      MergeLarger(*f.duplicateOf, std::move(*f.duplicate));
      f.duplicate.reset();
      f.duplicateOf = nullptr;
    }
  }

  std::vector<Frame> frames_;
  Json* slot_ = nullptr;
  int maxDepth_;
  std::vector<JsonTextError>* merged_;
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

Json ParseJsonText(const std::string& text, int maxDepth, std::vector<JsonTextError>* merged) {
  // The parser takes a NUL byte for the end of the text: whatever follows one would go unread.
  if (const size_t nul = text.find('\0'); nul != std::string::npos)
    Fail("", "not JSON: a NUL byte at byte " + std::to_string(nul) +
                     " (a file holds one JSON value and nothing after it but white space)");
  TrackingBuilder tracker(maxDepth, merged);
  try {
    Json::sax_parse(text, &tracker);
    return std::move(tracker.root);
  } catch (const Json::parse_error& e) {
    Fail("", "not JSON: error at byte " + std::to_string(e.byte) + ": " + Detail(e.what()));
  } catch (const Json::exception& e) {
    // A number too large for a double: the parser names no position, the tracker knows where.
    Fail(tracker.Pointer(), Detail(e.what()));
  }
}

std::string JsonPointerToken(const std::string& key) {
  std::string out;
  for (char c : key) {
    if (c == '~') out += "~0";
    else if (c == '/') out += "~1";
    else out += c;
  }
  return out;
}

}  // namespace bm

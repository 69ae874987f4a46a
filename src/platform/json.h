#pragma once
// The rules every saved record follows: one JSON object per record, keys in
// the record's field order, written compactly; reading takes keys in any
// order, ignores keys the record lacks, gives a missing key the zero value of
// its type (not the record's default), and an empty text gives no record.
// A value that its field cannot hold (1e39 for a 32-bit float, 2^31 or 2.5
// for a 32-bit integer) reads as if its key were missing; the record's other
// keys are kept. Floats are written in their shortest exact form (0.25, 1.062).
//
// Every JSON text from outside the program (files, a server's answer, a
// recording, a shared folder) is parsed through Parse below, never by the
// library's own parse: a text nested deeper than kMaxDepth is refused before
// the library builds it. The library writes, copies and compares nested
// values by recursion, a stack frame a level, so a text nested 100 000 deep
// would end the program wherever it was next logged or written back. No
// file of ours nests more than five levels.
//
// A record describes its fields once:
//   template <class V> void VisitFields(V& v) { v("score", score); v("x", x); }
// (one template serves both reading and writing).
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

namespace wz::json {

// Ordered keys, 32-bit floats so that 1.062f prints as 1.062.
using Json = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool,
                                  std::int64_t, std::uint64_t, float>;

// Reading takes numbers at the widest float, so an out-of-range value still
// parses and only its own field is lost.
using ReadJson = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool, std::int64_t,
                                      std::uint64_t, long double>;

// A text that is not JSON, or not an object where a record is expected.
class ParseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The deepest nesting of arrays and objects a text from outside may have.
inline constexpr int kMaxDepth = 32;

// Whether a text nests arrays and objects more than `limit` deep (brackets
// inside strings do not count). Stops reading at the first level too deep.
// One pass over the bytes: strings are skipped whole (a bracket or an escaped
// quote inside one is text), brackets elsewhere count. A text that is not
// JSON may count wrongly, and is refused by the parser anyway.
inline bool NestsDeeperThan(std::string_view text, int limit) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

// A JSON text from outside as a value of the library type J; a discarded
// value when it is refused, with the reason in `why`, worded to follow the
// text's name in a log line ("nests deeper than 32 levels", "is not JSON
// (syntax error while parsing value - invalid literal; last read: 'x')").
// Any text, however long or broken, gives a value or a refusal.
template <class J = nlohmann::json>
J Parse(std::string_view text, std::string* why = nullptr, int maxDepth = kMaxDepth) {
  if (NestsDeeperThan(text, maxDepth)) {
    if (why) *why = "nests deeper than " + std::to_string(maxDepth) + " levels";
    return J(J::value_t::discarded);
  }
  try {
    return J::parse(text.begin(), text.end());
  } catch (const typename J::exception& e) {
    if (why) {
      // "[json.exception.parse_error.101] parse error at line 1, ...": the part after the id.
      std::string_view what = e.what();
      if (auto cut = what.find("] "); what.rfind("[json.exception.", 0) == 0 && cut != std::string_view::npos)
        what.remove_prefix(cut + 2);
      *why = "is not JSON (" + std::string(what) + ")";
    }
    return J(J::value_t::discarded);
  }
}

// A whole number under `key` of an object from outside, converted with a
// check: nullopt when the key is missing or holds anything that T cannot
// hold exactly (a fraction, a number out of T's range, a text...).
template <class T, class J>
std::optional<T> WholeAt(const J& obj, const char* key);
// The same for a value itself.
template <class T, class J>
std::optional<T> Whole(const J& v) {
  static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
  using L = std::numeric_limits<T>;
  if (v.is_number_unsigned()) {
    const auto u = v.template get<std::uint64_t>();
    if (u <= static_cast<std::uint64_t>(L::max())) return static_cast<T>(u);
  } else if (v.is_number_integer()) {
    const auto i = v.template get<std::int64_t>();
    if constexpr (L::is_signed) {
      if (i >= static_cast<std::int64_t>(L::min()) && i <= static_cast<std::int64_t>(L::max()))
        return static_cast<T>(i);
    } else if (i >= 0 && static_cast<std::uint64_t>(i) <= static_cast<std::uint64_t>(L::max())) {
      return static_cast<T>(i);
    }
  } else if (v.is_number_float()) {
    // 2^digits is one past T's largest value and exact in every float type;
    // NaN fails every comparison.
    const auto d = static_cast<long double>(v.template get<typename J::number_float_t>());
    const long double past = std::ldexp(1.0L, L::digits);
    if (d == std::trunc(d) && d < past && (L::is_signed ? d >= -past : d >= 0)) return static_cast<T>(d);
  }
  return std::nullopt;
}
template <class T, class J>
std::optional<T> WholeAt(const J& obj, const char* key) {
  if (!obj.is_object()) return std::nullopt;
  auto it = obj.find(key);
  if (it == obj.end()) return std::nullopt;
  return Whole<T>(*it);
}

namespace detail {
template <class T> struct IsVector : std::false_type {};
template <class T> struct IsVector<std::vector<T>> : std::true_type { using Elem = T; };

template <class T> Json ToJsonValue(const T& v);
template <class T>
void FromJsonValue(const ReadJson& j, T& out);

struct Writer {
  Json* obj;
  template <class T>
  void operator()(const char* key, const T& value) { (*obj)[key] = ToJsonValue(value); }
};
struct Zeroer {
  template <class T>
  void operator()(const char*, T& value) { value = T{}; }
};
struct Reader {
  const ReadJson* obj;
  template <class T>
  void operator()(const char* key, T& value) {
    auto it = obj->find(key);
    if (it == obj->end()) return;
    FromJsonValue(*it, value);
  }
};

template <class T>
Json ToJsonValue(const T& v) {
  if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::string> ||
                std::is_same_v<T, float> || std::is_integral_v<T>) {
    return Json(v);
  } else if constexpr (IsVector<T>::value) {
    Json arr = Json::array();
    for (auto& e : v) arr.push_back(ToJsonValue(e));
    return arr;
  } else {
    Json obj = Json::object();
    Writer w{&obj};
    const_cast<T&>(v).VisitFields(w);
    return obj;
  }
}

template <class T>
void FromJsonValue(const ReadJson& j, T& out) {
  if constexpr (std::is_same_v<T, bool>) {
    if (j.is_boolean()) out = j.get<bool>();
    else if (j.is_number())
      out = j.get<long double>() != 0;
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (j.is_string()) out = j.get<std::string>();
  } else if constexpr (std::is_floating_point_v<T>) {
    if (!j.is_number()) return;
    long double d = j.get<long double>();
    if (std::isfinite(d) && std::abs(d) <= static_cast<long double>(std::numeric_limits<T>::max()))
      out = static_cast<T>(d);
  } else if constexpr (std::is_integral_v<T>) {
    if (auto v = Whole<T>(j)) out = *v;
  } else if constexpr (IsVector<T>::value) {
    out.clear();
    if (!j.is_array()) return;
    for (auto& e : j) {
      typename IsVector<T>::Elem elem{};
      FromJsonValue(e, elem);
      out.push_back(std::move(elem));
    }
  } else {
    Zeroer z;
    out.VisitFields(z);
    if (!j.is_object()) return;
    Reader r{&j};
    out.VisitFields(r);
  }
}
}  // namespace detail

// Compact JSON text of a record.
template <class T>
std::string Write(const T& record) {
  return detail::ToJsonValue(record).dump();
}

// Parses a record: an empty text gives no record; a text that is not JSON or
// not an object throws ParseError.
namespace detail {
inline ReadJson ParseObject(const std::string& text) {
  std::string why;
  ReadJson j = Parse<ReadJson>(text, &why);
  if (j.is_discarded()) throw ParseError("the JSON text " + why);
  if (!j.is_object()) throw ParseError("JSON text is not an object");
  return j;
}
}  // namespace detail

template <class T>
std::optional<T> Read(const std::string& text) {
  if (text.empty()) return std::nullopt;
  ReadJson j = detail::ParseObject(text);
  T out{};
  detail::FromJsonValue(j, out);
  return out;
}

// The records of the array under `key` in an object text; none for an empty
// text or an object without such an array. Throws ParseError as Read does.
template <class T>
std::optional<std::vector<T>> ReadArray(const std::string& text, const char* key) {
  if (text.empty()) return std::nullopt;
  ReadJson j = detail::ParseObject(text);
  auto it = j.find(key);
  if (it == j.end() || !it->is_array()) return std::nullopt;
  std::vector<T> out;
  detail::FromJsonValue(*it, out);
  return out;
}

// The array wrapper: {"Items":[...]}.
template <class T>
struct Wrapper {
  std::vector<T> Items;
  template <class V>
  void VisitFields(V& v) { v("Items", Items); }
};

}  // namespace wz::json

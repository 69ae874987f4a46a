#pragma once
// The rules every saved record follows: one JSON object per record, keys in
// the record's field order, written compactly; reading takes keys in any
// order, ignores keys the record lacks, gives a missing key the zero value of
// its type (not the record's default), and an empty text gives no record.
// A value that its field cannot hold (1e39 for a 32-bit float, 2^31 or 2.5
// for a 32-bit integer) reads as if its key were missing; the record's other
// keys are kept. Floats are written in their shortest exact form (0.25, 1.062).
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
    using L = std::numeric_limits<T>;
    if (j.is_number_unsigned()) {
      if (j.get<std::uint64_t>() <= static_cast<std::uint64_t>(L::max()))
        out = static_cast<T>(j.get<std::uint64_t>());
    } else if (j.is_number_integer()) {
      std::int64_t v = j.get<std::int64_t>();
      if (v >= static_cast<std::int64_t>(L::min()) && v <= static_cast<std::int64_t>(L::max()))
        out = static_cast<T>(v);
    } else if (j.is_number_float()) {
      long double d = j.get<long double>();
      if (d == std::trunc(d) && d >= static_cast<long double>(L::min()) &&
          d <= static_cast<long double>(L::max()))
        out = static_cast<T>(d);
    }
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
  ReadJson j;
  try {
    j = ReadJson::parse(text);
  } catch (const std::exception& e) {
    throw ParseError(e.what());
  }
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

#pragma once
// Writes and reads a list of records as one JSON text, {"Items":[...]}.
#include <optional>
#include <string>
#include <vector>

#include "platform/json.h"
#include "platform/log.h"

struct JsonHelperMy {
  template <class T>
  static std::string ToJson(const std::vector<T>& array) {
    wz::json::Wrapper<T> w{array};
    return wz::json::Write(w);
  }
  // The Items array; none for an empty text or a text without the array.
  // Throws wz::json::ParseError for a text that is not JSON.
  template <class T>
  static std::optional<std::vector<T>> FromJson(const std::string& json) {
    return wz::json::ReadArray<T>(json, "Items");
  }
  // The records of a wrapper text; an empty list for an empty text, and for a
  // text that cannot be read or holds no Items array (the error is logged).
  template <class T>
  static std::vector<T> ParseList(const std::string& json) {
    std::vector<T> list;
    if (json.empty()) return list;
    try {
      auto items = FromJson<T>(json);
      if (!items) throw wz::json::ParseError("the text holds no Items array");
      list = std::move(*items);
    } catch (const std::exception& e) {
      wz::log::Exception(e);
      list.clear();
    }
    return list;
  }
};

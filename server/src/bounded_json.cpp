/*
 * Turns request text into a JSON object, checking size, nesting, syntax and top-level type in that
 * order; the first failure leaves `value` unset.
 */
#include "bounded_json.h"

#include "platform/json.h"

namespace wz::server {

ParsedJson ParseBoundedObject(std::string_view text, const JsonLimits& limits) {
  ParsedJson out;
  if (text.size() > limits.maxBytes) {
    out.error = "the body is larger than " + std::to_string(limits.maxBytes) + " bytes";
    return out;
  }
  if (wz::json::NestsDeeperThan(text, limits.maxDepth)) {
    out.tooDeep = true;
    out.error = "the body nests deeper than " + std::to_string(limits.maxDepth) + " levels";
    return out;
  }
  // The two flags make a syntax error yield a discarded value instead of an exception, and refuse
  // comments.
  nlohmann::json j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false, false);
  if (j.is_discarded()) {
    out.error = "the body is not JSON";
    return out;
  }
  if (!j.is_object()) {
    out.error = "the body is not a JSON object";
    return out;
  }
  out.value = std::move(j);
  return out;
}

}  // namespace wz::server

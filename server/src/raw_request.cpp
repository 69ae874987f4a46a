/*
 * Parses one HTTP request from memory, hands it to Api::Handle and returns the response as bytes.
 * The parser runs in two stages: headers first, so that the body limit for that method and target
 * can be set, then the body under that limit. Input that fails to parse is answered here with a
 * 413 or 400 and does not reach Api::Handle.
 */
#include "raw_request.h"

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <sstream>

#include "http_server.h"

namespace wz::server {

namespace beast = boost::beast;
namespace http = beast::http;

namespace {

Response Refusal(int status, const char* code, const char* message) {
  Response r;
  r.status = status;
  // Neither text is escaped, so both must be free of quotes and backslashes, as the literals
  // passed below are.
  r.body = std::string("{\"error\":{\"code\":\"") + code + "\",\"message\":\"" + message + "\"}}";
  return r;
}

std::string Serialise(const Response& r, unsigned version, bool head) {
  http::response<http::string_body> res;
  res.version(version);
  res.result(static_cast<unsigned>(r.status));
  res.set(http::field::content_type, "application/json");
  for (auto& [k, v] : r.headers) res.set(k, v);
  if (!head) res.body() = r.body;
  res.prepare_payload();
  std::ostringstream out;
  out << res;
  return out.str();
}

}  // namespace

std::string HandleRawRequest(Api& api, std::string_view bytes, const std::string& peer) {
  http::request_parser<http::string_body> parser;
  parser.header_limit(8 * 1024);
  // Holds only until the target is known; a Content-Length above it already fails while the
  // headers are parsed.
  parser.body_limit(api.config().MaxCommitBodyBytes());
  parser.eager(false);
  beast::error_code ec;
  size_t used = parser.put(boost::asio::buffer(bytes.data(), bytes.size()), ec);
  if (!ec && parser.is_header_done()) {
    auto& h = parser.get();
    size_t limit = api.BodyLimit(std::string(h.method_string()), std::string(h.target()));
    if (parser.content_length() && *parser.content_length() > limit)
      return Serialise(Refusal(413, "body_too_large", "the body is larger than this address takes"), 11, false);
    parser.body_limit(limit);
    parser.eager(true);
    bytes.remove_prefix(used);
    while (!ec && !parser.is_done() && !bytes.empty()) {
      used = parser.put(boost::asio::buffer(bytes.data(), bytes.size()), ec);
      // Without progress or an error the loop would not end.
      if (used == 0 && !ec) break;
      bytes.remove_prefix(used);
    }
    // With Content-Length 10 and 4 bytes given, put_eof sets an error, and the answer is the 400
    // below.
    if (!ec && !parser.is_done()) parser.put_eof(ec);
  }
  if (ec == http::error::body_limit)
    return Serialise(Refusal(413, "body_too_large", "the body is larger than this address takes"), 11, false);
  if (ec || !parser.is_done())
    return Serialise(Refusal(400, "bad_request", "the request is not HTTP/1.1"), 11, false);
  auto& h = parser.get();
  Request rq;
  rq.method = std::string(h.method_string());
  rq.target = std::string(h.target());
  rq.authorization = std::string(h[http::field::authorization]);
  rq.body = h.body();
  rq.remoteAddress = ClientAddress(peer, std::string(h["X-Forwarded-For"]), api.config());
  return Serialise(api.Handle(rq), h.version(), h.method() == http::verb::head);
}

}  // namespace wz::server

/*
 * Starts one HTTP request and delivers its verdict through Engine::Post, both when the request
 * completes and when it cannot start.
 */
#include "platform/engine.h"
#include "platform/remote_settings.h"

namespace wz::remote_settings {

void StartProbe(HttpClient& http, HttpRequest request, bool (*online)(const HttpResult&),
                std::function<void(bool)> done) {
  // Shared because both the completion handler and the failed-start path need it.
  auto answer = std::make_shared<std::function<void(bool)>>(std::move(done));
  request.onDone = [answer, online](HttpResult r) {
    Engine::Post([answer, verdict = online(r)] {
      if (*answer) (*answer)(verdict);
    });
  };
  if (!http.Start(std::move(request)))
    Engine::Post([answer] {
      if (*answer) (*answer)(false);
    });
}

}  // namespace wz::remote_settings

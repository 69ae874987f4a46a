// A web request as the game holds it; its client (the host's) fills it in.
#include "platform/web.h"

namespace wz::web {

Request& Request::operator=(Request&& o) noexcept {
  if (this != &o) {
    Cancel();
    state_ = std::move(o.state_);
  }
  return *this;
}

bool Request::done() const { return state_ && state_->done; }

const Result& Request::result() const {
  static const Result none;
  return state_ ? state_->result : none;
}

void Request::Cancel() {
  if (!state_) return;
  if (!state_->done && !state_->cancelled.exchange(true))
    if (auto cancel = std::move(state_->cancel)) cancel();
  state_->onDone = nullptr;
}

void Request::Finish(const std::shared_ptr<State>& state, Result result) {
  if (state->cancelled) return;
  state->done = true;
  state->result = std::move(result);
  state->cancel = nullptr;
  if (auto done = std::move(state->onDone)) done(state->result);
}

}  // namespace wz::web

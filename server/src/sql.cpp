/*
 * Converts database values to C++ types and shares a fixed number of connections among threads.
 * Acquire takes a slot, reusing an idle connection or opening one, and the Lease's destructor
 * gives it back through Return. InGroup lets one waiting thread write the queued work of several
 * in a single transaction through WriteGroup, then wakes the rest. mutex_ guards the slots and
 * groupMutex_ the queue, and neither is held while a connection is opened or a group is written.
 */
#include "sql.h"

#include <cctype>
#include <algorithm>
#include <cstdlib>

namespace wz::server::sql {

bool IsNull(const Value& v) { return std::holds_alternative<std::monostate>(v); }

int64_t AsInt(const Value& v) {
  if (auto* i = std::get_if<int64_t>(&v)) return *i;
  if (auto* d = std::get_if<double>(&v)) return static_cast<int64_t>(*d);
  if (auto* s = std::get_if<std::string>(&v)) return std::strtoll(s->c_str(), nullptr, 10);
  return 0;
}

double AsDouble(const Value& v) {
  if (auto* d = std::get_if<double>(&v)) return *d;
  if (auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
  if (auto* s = std::get_if<std::string>(&v)) return std::strtod(s->c_str(), nullptr);
  return 0;
}

std::string AsText(const Value& v) {
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  if (auto* b = std::get_if<Blob>(&v)) return b->bytes;
  if (auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
  return {};
}

std::string AsBytes(const Value& v) {
  if (auto* b = std::get_if<Blob>(&v)) return b->bytes;
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  return {};
}

// A size of 0 becomes 1, or Acquire would wait forever.
Pool::Pool(Dialect dialect, ConnectionFactory factory, size_t size)
    : factory_(std::move(factory)), dialect_(dialect), free_slots_(size == 0 ? 1 : size) {}

Pool::Lease::~Lease() {
  if (pool_) pool_->Return(std::move(c_));
}

Pool::Lease Pool::Acquire() {
  std::unique_ptr<Connection> c;
  {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [&] { return free_slots_ > 0; });
    --free_slots_;
    if (!idle_.empty()) {
      c = std::move(idle_.back());
      idle_.pop_back();
    }
  }
  if (!c) {
    try {
      c = factory_();
    } catch (...) {
      // Gives the slot back; otherwise each failed open would shrink the pool until Acquire
      // blocked for good.
      Return(nullptr);
      throw;
    }
  }
  return Lease(*this, std::move(c));
}

void Pool::Return(std::unique_ptr<Connection> c) {
  {
    std::lock_guard lock(mutex_);
    if (c && !c->broken()) idle_.push_back(std::move(c));
    ++free_slots_;
  }
  freed_.notify_one();
}

void Pool::InGroup(const std::function<void(Connection&)>& run) {
  // Lives on this thread's stack while queued_ points at it, so the function must not leave before
  // done is set.
  GroupedWrite mine{&run, nullptr, false};
  std::unique_lock lock(groupMutex_);
  queued_.push_back(&mine);
  while (!mine.done) {
    if (writing_) {
      groupDone_.wait(lock);
      continue;
    }
    // Write what has gathered (this write among it) as one group; the
    // writes that come meanwhile wait for the next writer.
    writing_ = true;
    std::vector<GroupedWrite*> group;
    // With 300 writes queued the first 256 go; if this one is number 280 it loops and goes in a
    // later group.
    size_t n = std::min(queued_.size(), kMaxGroup);
    group.assign(queued_.begin(), queued_.begin() + std::ptrdiff_t(n));
    queued_.erase(queued_.begin(), queued_.begin() + std::ptrdiff_t(n));
    lock.unlock();
    WriteGroup(group);
    lock.lock();
    for (GroupedWrite* w : group) w->done = true;
    writing_ = false;
    groupDone_.notify_all();
  }
  if (mine.error) std::rethrow_exception(mine.error);
}

// Stores failures in each write instead of throwing, since an exception would leave writing_ set
// in InGroup and the other writers waiting.
void Pool::WriteGroup(const std::vector<GroupedWrite*>& group) {
  auto failAll = [&](std::exception_ptr e) {
    for (GroupedWrite* w : group)
      if (!w->error) w->error = e;
  };
  std::optional<Lease> c;
  try {
    c.emplace(Acquire());
    (*c)->Begin(true);
  } catch (...) {
    failAll(std::current_exception());
    return;
  }
  for (GroupedWrite* w : group) {
    try {
      (*c)->Exec("SAVEPOINT grouped");
      (*w->run)(**c);
      (*c)->Exec("RELEASE grouped");
    } catch (...) {
      w->error = std::current_exception();
      // ROLLBACK TO undoes the work but leaves the savepoint open, so RELEASE must follow.
      try {
        (*c)->Exec("ROLLBACK TO grouped");
        (*c)->Exec("RELEASE grouped");
      } catch (...) {
        // The database ended the transaction itself (a full disk, an I/O
        // error): nothing of the group is kept.
        (*c)->Rollback();
        failAll(w->error);
        return;
      }
    }
  }
  try {
    (*c)->Commit();
  } catch (...) {
    (*c)->Rollback();
    failAll(std::current_exception());
  }
}

std::string ToSqliteParameters(std::string_view sql) {
  std::string out;
  out.reserve(sql.size());
  for (size_t i = 0; i < sql.size(); ++i) {
    // SQLite would number a "$3" by first appearance, as a named parameter; "?3" keeps its number.
    if (sql[i] == '$' && i + 1 < sql.size() && std::isdigit(static_cast<unsigned char>(sql[i + 1])))
      out += '?';
    else
      out += sql[i];
  }
  return out;
}

}  // namespace wz::server::sql

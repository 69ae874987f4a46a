#include "platform/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace wz {
namespace {

std::string TooLarge(size_t maxBytes) { return "is larger than " + SizeText(maxBytes); }

std::string CannotRead(int err) { return std::string("cannot be read (") + std::strerror(err) + ")"; }

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::string SizeText(size_t bytes) {
  constexpr size_t kKiB = 1024, kMiB = kKiB * 1024;
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  if (bytes >= kKiB && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

FileRead ReadFileAtMost(const std::string& path, size_t maxBytes, bool followLinks) {
  FileRead r;
  // Not blocking on the open: a named pipe with no writer would wait for one.
  const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW);
  Fd fd(::open(path.c_str(), flags));
  if (fd.get() < 0) {
    const int err = errno;
    // A folder on the way that is a file: nothing is there either.
    if (err == ENOENT || err == ENOTDIR) r.status = FileRead::Status::Missing;
    r.why = !followLinks && err == ELOOP ? "is a symbolic link" : CannotRead(err);
    return r;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    r.why = CannotRead(errno);
    return r;
  }
  if (S_ISDIR(st.st_mode)) {
    r.why = "is a folder";
    return r;
  }
  if (S_ISREG(st.st_mode) && st.st_size > 0 && uint64_t(st.st_size) > maxBytes) {
    r.status = FileRead::Status::TooLarge;
    r.why = TooLarge(maxBytes);
    return r;
  }
  // From here reads wait for data as usual (a pipe's writer).
  ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  // A plain file's size is a hint only (files in /proc say 0).
  if (S_ISREG(st.st_mode)) r.bytes.reserve(size_t(st.st_size));
  constexpr size_t kChunk = 64 * 1024;
  for (;;) {
    const size_t room = maxBytes + 1 - r.bytes.size();  // one byte past the cap tells "too large"
    const size_t want = std::min(kChunk, room);
    const size_t at = r.bytes.size();
    r.bytes.resize(at + want);
    const ssize_t n = ::read(fd.get(), r.bytes.data() + at, want);
    if (n < 0) {
      r.bytes.resize(at);
      if (errno == EINTR) continue;
      r.why = CannotRead(errno);
      r.bytes.clear();
      return r;
    }
    r.bytes.resize(at + size_t(n));
    if (n == 0) break;
    if (r.bytes.size() > maxBytes) {
      r.status = FileRead::Status::TooLarge;
      r.why = TooLarge(maxBytes);
      r.bytes.clear();
      r.bytes.shrink_to_fit();
      return r;
    }
  }
  r.status = FileRead::Status::Ok;
  return r;
}

}  // namespace wz

/*
 * Runs a throwaway PostgreSQL server for tests and benchmarks inside a temporary folder and hands
 * out connection strings to it. Construction finds the server programs, has initdb fill the
 * folder, then starts postgres and waits until it answers; destruction stops it and deletes the
 * folder. Both programs go through the same fork helper, under the same user, with their output in
 * log files whose ends are quoted in errors. The child's process id marks whether the server runs,
 * so starting and stopping can be repeated on the same data. Callers may share one lazily made
 * cluster and take a fresh database each.
 */
#include "pg_cluster.h"

#include <fcntl.h>
#include <grp.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace wz::server::testing {
namespace {

namespace fs = std::filesystem;

// WOBBLE_PG_BIN wins unchecked; otherwise the highest version that has initdb is taken. Folder
// names compare as leading integers, so "16" beats "9.6" (read as 9), and a name without a number
// reads as 0 and is passed over.
std::string FindBinDir() {
  if (const char* b = std::getenv("WOBBLE_PG_BIN"); b && *b) return b;
  std::string best;
  int bestVersion = 0;
  std::error_code ec;
  // With the error code, a missing folder gives an empty loop, so the clearer message below is the
  // one thrown.
  for (auto& e : fs::directory_iterator("/usr/lib/postgresql", ec)) {
    int v = std::atoi(e.path().filename().c_str());
    if (v > bestVersion && fs::exists(e.path() / "bin" / "initdb")) {
      bestVersion = v;
      best = (e.path() / "bin").string();
    }
  }
  if (best.empty())
    throw std::runtime_error(
        "PostgreSQL's server programs are not installed (no /usr/lib/postgresql/*/bin/initdb): run "
        "scripts/install-deps, or set WOBBLE_PG_BIN; WOBBLE_SKIP_POSTGRES=1 skips the PostgreSQL tests");
  return best;
}

struct User {
  uid_t uid;
  gid_t gid;
};

// Who runs the cluster: ourselves, or "nobody" when we are root.
std::optional<User> Unprivileged() {
  // initdb and postgres refuse to run as root, hence the other user.
  if (geteuid() != 0) return std::nullopt;
  passwd* pw = getpwnam("nobody");
  if (!pw) throw std::runtime_error("running as root, and there is no user \"nobody\" to run PostgreSQL as");
  return User{pw->pw_uid, pw->pw_gid};
}

// At most the last 2000 bytes; a file that cannot be opened gives an empty string.
std::string Tail(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  std::string t = s.str();
  return t.size() > 2000 ? t.substr(t.size() - 2000) : t;
}

// Starts `args` with output into `logPath`, as the unprivileged user when
// there is one; the child dies with us.
pid_t Spawn(const std::vector<std::string>& args, const std::string& logPath, const std::optional<User>& as,
            const std::string& home) {
  // These pointers borrow from `args`, which must stay unchanged until execve.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The environment is made before the fork: the caller may have threads,
  // and the child may call nothing that could wait for a lock one of them
  // held at the fork (setenv allocates) before it runs the program.
  std::vector<std::string> env = {"HOME=" + home, "LC_ALL=C"};
  // HOME and LC_ALL are replaced by the values above, and PGDATA is dropped so the caller's own
  // setting does not reach the child.
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (name != "HOME" && name != "LC_ALL" && name != "PGDATA") env.push_back(entry);
  }
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  // Taken before the fork so the child can tell whether its parent is still the same process.
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Opened before the change of user; the descriptor stays usable afterwards.
    int fd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
      close(fd);
    }
    int nul = ::open("/dev/null", O_RDONLY);
    if (nul >= 0) dup2(nul, 0);
    if (as) {
      // Groups first and the user last: once setuid has given up root, the other two calls would
      // be refused.
      if (setgroups(0, nullptr) != 0 || setgid(as->gid) != 0 || setuid(as->uid) != 0) _exit(126);
    }
    // After the change of user, which clears it.
    prctl(PR_SET_PDEATHSIG, SIGQUIT);
    // A parent that died before prctl sends no signal, so the child checks for that itself.
    if (getppid() != parent) _exit(125);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  return pid;
}

// Returns the exit code, or 128 plus the signal number: a child killed by SIGKILL (9) gives 137.
// Spawn's child adds 125 for a lost parent, 126 for a failed change of user and 127 for a program
// that would not run.
int WaitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void Exec(const std::string& conninfo, const std::string& sql) {
  PGconn* c = PQconnectdb(conninfo.c_str());
  std::unique_ptr<PGconn, void (*)(PGconn*)> guard(c, PQfinish);
  if (PQstatus(c) != CONNECTION_OK) throw std::runtime_error(std::string("test cluster: ") + PQerrorMessage(c));
  PGresult* r = PQexec(c, sql.c_str());
  bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
  // Copied before PQclear, which frees the message with the result.
  std::string why = PQresultErrorMessage(r);
  PQclear(r);
  if (!ok) throw std::runtime_error("test cluster: " + why);
}

}  // namespace

PgCluster::PgCluster(Options options) : options_(options), bin_(FindBinDir()) {
  char tmpl[] = "/tmp/wobble-pg-XXXXXX";
  if (!mkdtemp(tmpl)) throw std::runtime_error("cannot make a temporary folder for PostgreSQL");
  folder_ = tmpl;
  // A constructor that throws gets no destructor call, so the folder is removed here.
  try {
    auto as = Unprivileged();
    if (as && chown(folder_.c_str(), as->uid, as->gid) != 0)
      throw std::runtime_error("cannot give " + folder_ + " to the user nobody");
    std::string log = folder_ + "/initdb.log";
    pid_t pid = Spawn({bin_ + "/initdb", "-D", folder_ + "/data", "-U", "wobble", "--auth=trust", "-E", "UTF8",
                       "--no-locale", "--no-sync"},
                      log, as, folder_);
    if (int rc = WaitFor(pid); rc != 0)
      throw std::runtime_error("initdb failed (" + std::to_string(rc) + "): " + Tail(log));
    Start();
  } catch (...) {
    std::error_code ec;
    fs::remove_all(folder_, ec);
    throw;
  }
}

PgCluster::~PgCluster() {
  try {
    Stop();
  } catch (...) {
  }
  std::error_code ec;
  fs::remove_all(folder_, ec);
}

// libpq takes a host beginning with a slash as a socket folder. The port only names the socket
// file in it, so clusters in different folders can all use 5432.
std::string PgCluster::Conninfo(const std::string& db) const {
  return "host=" + folder_ + " port=5432 user=wobble dbname=" + db + " connect_timeout=5";
}

void PgCluster::Start() {
  if (pid_ > 0) return;
  std::vector<std::string> args = {bin_ + "/postgres", "-D", folder_ + "/data", "-c", "listen_addresses=",
                                   "-c", "unix_socket_directories=" + folder_, "-c", "port=5432",
                                   "-c", "max_connections=" + std::to_string(options_.maxConnections)};
  // Tests need no disk; a benchmark's cluster is set up as a deployment
  // taking thousands of 16 KiB commits a second would be: a buffer cache
  // that holds the saves, room for the log's bursts, and checkpoints far
  // enough apart that each page is not written to the log whole again and
  // again (initdb's defaults suit a laptop).
  const std::vector<const char*> settings =
      options_.durable ? std::vector<const char*>{"shared_buffers=1GB", "wal_buffers=64MB", "max_wal_size=4GB",
                                                  "checkpoint_timeout=15min"}
                       : std::vector<const char*>{"fsync=off", "synchronous_commit=off", "full_page_writes=off"};
  for (const char* s : settings) {
    args.push_back("-c");
    args.push_back(s);
  }
  std::string log = folder_ + "/postgres.log";
  pid_ = Spawn(args, log, Unprivileged(), folder_);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::string info = Conninfo();
  while (PQping(info.c_str()) != PQPING_OK) {
    int status = 0;
    // A server that exits early is noticed at once instead of after the full minute. This call
    // also reaps it, so the id is cleared and Stop will not signal a process that is gone.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("PostgreSQL did not start: " + Tail(log));
    }
    if (std::chrono::steady_clock::now() > deadline) {
      Stop();
      throw std::runtime_error("PostgreSQL did not answer within a minute: " + Tail(log));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Returns only once the server has exited, so the folder can then be deleted or the cluster
// started again.
void PgCluster::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGINT);  // fast shutdown
  WaitFor(pid_);
  pid_ = -1;
}

std::string PgCluster::NewDatabase() {
  static std::mutex mutex;
  std::string name;
  {
    // Only the numbering is locked; databases are created outside it. A failed creation still uses
    // up its number.
    std::lock_guard lock(mutex);
    name = "t" + std::to_string(++databases_);
  }
  Exec(Conninfo(), "CREATE DATABASE " + name);
  return Conninfo(name);
}

bool PgCluster::SkipWanted() {
  const char* s = std::getenv("WOBBLE_SKIP_POSTGRES");
  // Unset, empty and "0" mean no; anything else, even "false", means yes.
  return s && *s && std::string(s) != "0";
}

PgCluster& PgCluster::Shared() {
  static std::mutex mutex;
  static std::unique_ptr<PgCluster> cluster;
  // A failed start is remembered, so later callers get the same message at once instead of
  // repeating a start that may take a minute. The lock is held throughout, so simultaneous first
  // callers wait for one result.
  static std::string failure;
  std::lock_guard lock(mutex);
  if (cluster) return *cluster;
  if (!failure.empty()) throw std::runtime_error(failure);
  try {
    cluster = std::make_unique<PgCluster>();
  } catch (const std::exception& e) {
    failure = e.what();
    throw;
  }
  return *cluster;
}

}  // namespace wz::server::testing

// Recording a game frame by frame and playing it back (see game_record.h).
#include "platform/game_record.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <utility>

#include "platform/atomic_file.h"
#include "platform/core/engine_impl.h"
#include "platform/core/output_size.h"
#include "platform/crypto.h"
#include "platform/engine.h"
#include "platform/file_read.h"
#include "platform/input.h"
#include "platform/json.h"
#include "platform/stand_in_settings.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/random.h"

namespace wz {

namespace fs = std::filesystem;
// Ordered keys and 32-bit floats: times and positions print short and read back exactly.
using Json = wz::json::Json;

// One frame of a recording. While recording, current_ is filled step by step during the frame and
// written out by FrameEnds; for a replay, Read makes one from each frame line and keeps them in
// frames_.
struct GameRecord::Frame {
  // Counted from 1 without gaps; Read refuses a line whose number is not the next one.
  int64_t number = 0;
  // dt is the real step handed to the engine, an input of the replay; gdt is the game's own step
  // that came of it, which the replay only compares.
  float dt = 0, gdt = 0;
  std::vector<InputEvent> input;
  size_t posted = 0;
  // Over the physics, the random numbers and the clocks, in every frame. The check below adds the
  // probe's lines and is there only in every kCheckEvery-th frame.
  uint64_t digest = 0;
  std::optional<uint64_t> check;
  // Set only in a frame whose picture size differs from that of the frame before.
  std::optional<Vec2> output;
};

namespace {

constexpr int kFormat = 1;

// FNV-1a, 64 bits: digests need to tell runs apart, not resist attackers.
struct Fnv {
  uint64_t h = 1469598103934665603ull;
  void Add(const void* p, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const unsigned char*>(p)[i]) * 1099511628211ull;
  }
  // Hashes the bytes as they lie in memory, so T must have no padding, and values that compare
  // equal but differ in bits, such as 0.0f and -0.0f, give different digests.
  template <class T>
  void Add(const T& v) {
    Add(&v, sizeof v);
  }
  // The closing zero byte keeps neighbouring strings apart: without it "ab", "c" and "a", "bc"
  // would hash alike.
  void Add(const std::string& s) {
    Add(s.data(), s.size());
    Add(uint8_t(0));
  }
};

// Padded to 16 digits because FromHex takes no other length: 255 becomes 00000000000000ff. The
// buffer's 17th byte is for the terminator.
std::string Hex(uint64_t v) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

// Takes only what Hex writes. Length and digits are checked first, so stoull can neither throw nor
// overflow.
std::optional<uint64_t> FromHex(const Json& j) {
  if (!j.is_string()) return std::nullopt;
  const std::string& s = j.get_ref<const std::string&>();
  if (s.size() != 16 || s.find_first_not_of("0123456789abcdef") != std::string::npos) return std::nullopt;
  return std::stoull(s, nullptr, 16);
}

// A point or a size of the screen as recorded: a finite number no screen is
// near (a recording with 1e38 in it was not made by a game).
constexpr float kFarthest = 1e6f;
std::optional<float> Coordinate(const Json& j) {
  if (!j.is_number()) return std::nullopt;
  const float v = j.get<float>();
  // A NaN compares false with everything and would slip past the kFarthest test, hence isfinite
  // first.
  if (!std::isfinite(v) || std::abs(v) > kFarthest) return std::nullopt;
  return v;
}

// A frame's time step: the window's are at most 0.1 s, headless ones 1/60 s.
constexpr float kLongestStep = 60;
// Zero is a valid step; a missing key, a negative number or one above kLongestStep is not.
std::optional<float> TimeStep(const Json& frame, const char* key) {
  auto it = frame.find(key);
  if (it == frame.end() || !it->is_number()) return std::nullopt;
  const float v = it->get<float>();
  if (!std::isfinite(v) || v < 0 || v > kLongestStep) return std::nullopt;
  return v;
}

// The size of the picture: [width, height], each at least one pixel.
std::optional<Vec2> OutputOf(const Json& j) {
  if (!j.is_array() || j.size() != 2) return std::nullopt;
  auto w = Coordinate(j[0]), h = Coordinate(j[1]);
  if (!w || !h || *w < 1 || *h < 1) return std::nullopt;
  return Vec2{*w, *h};
}

// A file name of the recorded data folder, relative and inside it: no empty,
// "." or ".." part, no NUL (which would cut the name short on the disk).
bool InsideName(const std::string& name) {
  if (name.empty() || name[0] == '/' || name.find('\0') != std::string::npos) return false;
  // Goes through the parts between the slashes. "a//b" has an empty part in the middle and "a/" an
  // empty one at the end, so both are refused, while "a/b" passes when its last part reaches the
  // end of the name.
  size_t start = 0;
  for (;;) {
    const size_t end = std::min(name.find('/', start), name.size());
    const std::string_view part(name.data() + start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (end == name.size()) return true;
    start = end + 1;
  }
}

// The stand-in settings are kept apart from the copy of the data folder.
bool IsSettingsFile(const std::string& relative) { return relative == local::StandInSettings::FILE_NAME; }

// Lines of a stream, each refused once it passes its cap, before more of it is read.
class LineReader {
 public:
  // Keeps a reference: the stream has to outlive the reader.
  explicit LineReader(std::istream& in) : in_(in) {}
  enum class Got { Line, End, TooLong };
  // A last line without a newline still counts as a Line; End comes only when no byte was left.
  // After TooLong the rest of the long line is not skipped, so the caller has to stop reading
  // there.
  Got Next(std::string& line, size_t maxBytes) {
    line.clear();
    bool any = false;
    for (;;) {
      if (pos_ == buf_.size() && !Fill()) return any ? Got::Line : Got::End;
      any = true;
      const char* start = buf_.data() + pos_;
      const size_t left = buf_.size() - pos_;
      const char* nl = static_cast<const char*>(std::memchr(start, '\n', left));
      const size_t n = nl ? size_t(nl - start) : left;
      // Tested before the append, so line never holds more than maxBytes. The newline does not
      // count: with a cap of 5, "hello" passes and "hello!" does not.
      if (line.size() + n > maxBytes) return Got::TooLong;
      line.append(start, n);
      pos_ += n;
      if (nl) {
        ++pos_;
        return Got::Line;
      }
    }
  }
  // The next byte, or EOF.
  int Peek() { return pos_ < buf_.size() || Fill() ? static_cast<unsigned char>(buf_[pos_]) : EOF; }
  bool AtEnd() { return Peek() == EOF; }

 private:
  // Overwrites the buffer, so it may run only when every byte in it has been used, as both callers
  // make sure. A short read is cut to the bytes that came; at the end of the stream the buffer
  // stays empty and each further call returns false again.
  bool Fill() {
    constexpr size_t kChunk = 64 * 1024;
    buf_.resize(kChunk);
    in_.read(buf_.data(), std::streamsize(kChunk));
    buf_.resize(size_t(std::max<std::streamsize>(in_.gcount(), 0)));
    pos_ = 0;
    return !buf_.empty();
  }
  std::istream& in_;
  std::string buf_;
  size_t pos_ = 0;
};

struct Named {
  InputEvent::Type type;
  const char* name;
};
// These names are part of the file format: renaming one makes existing recordings unreadable. An
// event type without a row here would be written without its name, and EventFromJson would refuse
// it.
constexpr Named kEventNames[] = {
    {InputEvent::Type::PointerDown, "down"}, {InputEvent::Type::PointerMove, "move"},
    {InputEvent::Type::PointerUp, "up"},     {InputEvent::Type::KeyDown, "key-down"},
    {InputEvent::Type::KeyUp, "key-up"},     {InputEvent::Type::Wheel, "wheel"},
    {InputEvent::Type::Paused, "pause"},     {InputEvent::Type::Resumed, "resume"},
    {InputEvent::Type::FocusLost, "blur"},   {InputEvent::Type::FocusGained, "focus"},
};
// Indexed by the value of Key in EventToJson and turned back into a Key by position in
// EventFromJson, so the order has to follow the enum. The assertion below notices a wrong count,
// not a wrong order.
constexpr const char* kKeyNames[] = {"Escape", "Space", "Down", "Left", "Right", "P"};
static_assert(std::size(kKeyNames) == size_t(Key::Count));

bool IsPointer(InputEvent::Type t) {
  return t == InputEvent::Type::PointerDown || t == InputEvent::Type::PointerMove ||
         t == InputEvent::Type::PointerUp;
}
bool IsKey(InputEvent::Type t) { return t == InputEvent::Type::KeyDown || t == InputEvent::Type::KeyUp; }

// ["down", x, y] (a pointer other than the first adds its id), ["key-down",
// "Space"], ["wheel", x, y, notches], ["pause"].
Json EventToJson(const InputEvent& e) {
  Json j = Json::array();
  for (const Named& n : kEventNames)
    if (n.type == e.type) j.push_back(n.name);
  if (IsPointer(e.type) || e.type == InputEvent::Type::Wheel) {
    j.push_back(e.screen.x);
    j.push_back(e.screen.y);
  }
  if (IsPointer(e.type) && e.pointerId != 0) j.push_back(e.pointerId);
  if (e.type == InputEvent::Type::Wheel) j.push_back(e.wheel);
  if (IsKey(e.type)) j.push_back(kKeyNames[std::clamp(int(e.key), 0, int(Key::Count) - 1)]);
  return j;
}

// The reverse of EventToJson. Anything missing or of the wrong kind refuses the whole event, while
// surplus elements at the end are ignored.
std::optional<InputEvent> EventFromJson(const Json& j) {
  if (!j.is_array() || j.empty() || !j[0].is_string()) return std::nullopt;
  InputEvent e{};
  bool known = false;
  for (const Named& n : kEventNames)
    if (j[0] == n.name) e.type = n.type, known = true;
  if (!known) return std::nullopt;
  auto number = [&](size_t i) -> std::optional<float> {
    if (i >= j.size()) return std::nullopt;
    return Coordinate(j[i]);
  };
  if (IsPointer(e.type) || e.type == InputEvent::Type::Wheel) {
    auto x = number(1), y = number(2);
    if (!x || !y) return std::nullopt;
    e.screen = {*x, *y};
  }
  // EventToJson leaves out the id 0, so a pointer event of three elements keeps the id that
  // InputEvent{} starts with, which therefore has to be 0.
  if (IsPointer(e.type) && j.size() > 3) {
    auto id = json::Whole<int>(j[3]);
    if (!id) return std::nullopt;
    e.pointerId = *id;
  }
  if (e.type == InputEvent::Type::Wheel) {
    auto w = number(3);
    if (!w) return std::nullopt;
    e.wheel = *w;
  }
  if (IsKey(e.type)) {
    if (j.size() < 2 || !j[1].is_string()) return std::nullopt;
    auto it = std::find(std::begin(kKeyNames), std::end(kKeyNames), j[1].get<std::string>());
    if (it == std::end(kKeyNames)) return std::nullopt;
    e.key = Key(it - std::begin(kKeyNames));
  }
  return e;
}

// The extensions and window.json are matched in any subfolder, but the settings file only by its
// full relative name, so a file of the same name deeper down is still copied.
bool SkippedFromData(const fs::path& rel) {
  const std::string name = rel.filename().string();
  // The log is written by the run itself, the window's place is not the game's.
  return rel.extension() == ".log" || rel.extension() == ".tmp" || name == "window.json" ||
         IsSettingsFile(rel.generic_string());
}

// A file that cannot be opened gives an empty string, not an error.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

// Finish and Failed both leave out_ null, so the file is closed here only if neither has done it.
// A recording still open at this point has no end line, which a replay accepts but then has no
// final state to compare.
GameRecord::~GameRecord() {
  if (out_) {
    if (!replaying_ && !finished_)
      log::Warning("The recording {} ends without the game's final state", path_);
    std::fclose(out_);
  }
}

std::string GameRecord::ThisBuild() {
  // A static, so the executable is read and hashed once in a run, however often the build is asked
  // for.
  static const std::string build = [] {
    // The program's own file: a different build may round differently.
    Fnv f;
    f.Add(ReadAll("/proc/self/exe"));
    return App::Version() + "+" + Hex(f.h);
  }();
  return build;
}

GameRecord::GameRecord() : current_(std::make_unique<Frame>()) {}

// Returns the reason why path cannot be recorded into, or an empty string if it can. Has to run
// before the file is opened for writing, as opening empties it.
std::string GameRecord::TargetProblem(const std::string& path, const std::string& dataDir) {
  std::error_code ec;
  if (!dataDir.empty()) {
    // Compared as the disk resolves them: a link into the folder is inside it.
    auto resolved = [&](const std::string& p) {
      // weakly_canonical resolves the part of the path that exists and keeps the rest, so a
      // recording that is yet to be created can be compared too.
      fs::path r = fs::weakly_canonical(fs::absolute(p, ec), ec).lexically_normal();
      // A folder given as "/d/" has the parts "/", "d" and an empty one. That last part would
      // never match the "x" of "/d/x", so it is taken off.
      return r.filename().empty() ? r.parent_path() : r;
    };
    const fs::path folder = resolved(dataDir), target = resolved(path);
    // Inside means that all parts of the folder begin the target. Comparing whole parts keeps
    // "/data2/r" out of "/data", where a comparison of the plain text would take it for inside.
    if (std::mismatch(folder.begin(), folder.end(), target.begin(), target.end()).first == folder.end())
      return "'" + path + "' is inside the data folder " + dataDir +
             ", whose files are the game's own; record into a file elsewhere";
  }
  const fs::file_status st = fs::status(path, ec);
  if (fs::is_directory(st)) return "'" + path + "' is a folder";
  if (fs::is_regular_file(st)) {
    // Only a recording (or an empty file) may be written over.
    char head[32] = {};
    std::ifstream in(path, std::ios::binary);
    in.read(head, sizeof head);
    const std::string_view start(head, size_t(std::max<std::streamsize>(in.gcount(), 0)));
    // A test for the first characters, so it relies on FrameStarts writing this key first and on
    // dump() putting no spaces in. An empty file passes.
    if (!start.empty() && start.rfind(R"({"wobble_record":)", 0) != 0)
      return "'" + path + "' exists and is not a recording; record into a new file";
  }
  return "";
}

// Checks the target, takes the data folder into memory and only then opens the file, so a refusal
// on the way leaves an older recording untouched. Call it before the game changes its data folder,
// because this copy is what a replay starts from. On failure it returns null and sets error.
std::unique_ptr<GameRecord> GameRecord::Record(const std::string& path, const std::string& dataDir,
                                               uint64_t seed, const std::string& standInsFile,
                                               std::string& error) {
  if (error = TargetProblem(path, dataDir); !error.empty()) return nullptr;
  std::unique_ptr<GameRecord> r(new GameRecord());
  r->seed_ = seed;
  r->build_ = ThisBuild();
  r->path_ = path;
  // The settings the stand-ins are about to read, kept so that a replay can
  // say when it runs on others.
  const std::string settings =
      !standInsFile.empty() ? standInsFile : (fs::path(dataDir) / local::StandInSettings::FILE_NAME).string();
  if (FileRead file = ReadFileAtMost(settings, local::StandInSettings::kMaxBytes); file.ok())
    r->standIns_ = std::move(file.bytes);
  size_t total = 0;
  std::error_code ec;
  if (!dataDir.empty() && fs::is_directory(dataDir, ec)) {
    std::vector<fs::path> files;
    std::vector<std::string> leftOut;
    // increment(ec) reports a failure through ec, which ends the loop, where ++ would throw.
    for (auto it = fs::recursive_directory_iterator(dataDir, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      // Lexically: the name in the folder, not where a link leads.
      const fs::path rel = it->path().lexically_relative(dataDir);
      // A link may lead anywhere: what it points at is not the game's to share.
      if (it->is_symlink(ec)) {
        leftOut.push_back(rel.generic_string() + " (a symbolic link)");
        continue;
      }
      // is_regular_file follows links, which is why links had to be sorted out before this test.
      if (!it->is_regular_file(ec) || SkippedFromData(rel)) continue;
      files.push_back(rel);
    }
    // The order in which a folder lists its files is not fixed; sorted, the same folder gives the
    // same header each time.
    std::sort(files.begin(), files.end());
    for (const fs::path& rel : files) {
      // Each file may use only what the earlier ones left of the limit. Because a larger one ends
      // the recording, total never passes kMaxDataBytes and the subtraction cannot wrap round.
      FileRead file = ReadFileAtMost((fs::path(dataDir) / rel).string(), kMaxDataBytes - total, false);
      if (file.status == FileRead::Status::TooLarge) {
        error = "the data folder " + dataDir + " holds more than " + std::to_string(kMaxDataBytes >> 20) +
                " MB; record a game started from a fresh folder";
        return nullptr;
      }
      // Unlike a folder that is too large, a file that cannot be read does not stop the recording;
      // it is named in the warning below.
      if (!file.ok()) {
        leftOut.push_back(rel.generic_string() + " (" + file.why + ")");
        continue;
      }
      total += file.bytes.size();
      r->files_.emplace_back(rel.generic_string(), std::move(file.bytes));
    }
    if (!leftOut.empty()) {
      std::sort(leftOut.begin(), leftOut.end());
      std::string list;
      for (const std::string& l : leftOut) list += (list.empty() ? "" : ", ") + l;
      log::Warning("The recording {} leaves out of its copy of the data folder: {}", path, list);
    }
  }
  // It holds a copy of the player's saves: private, as the data folder's files are.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  // From here the stream owns the descriptor. Only if fdopen fails is it still ours to close.
  if (fd >= 0) r->out_ = ::fdopen(fd, "w");
  if (!r->out_) {
    if (fd >= 0) ::close(fd);
    error = "cannot write " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  // The header is written when the engine runs its first frame: the output
  // size and the language are known only then.
  return r;
}

std::unique_ptr<GameRecord> GameRecord::Replay(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return nullptr;
  }
  return Read(in, path, error);
}

// Reads the header line, then frame lines numbered from 1, then an optional end line. Any refusal
// returns null with the name, the line and the reason in error, so the caller never gets a
// recording that failed halfway.
std::unique_ptr<GameRecord> GameRecord::Read(std::istream& in, const std::string& name, std::string& error) {
  std::unique_ptr<GameRecord> r(new GameRecord());
  r->replaying_ = true;
  LineReader lines(in);
  std::string text;
  int64_t lineNo = 0;
  auto bad = [&](const std::string& why) {
    error = name + ", line " + std::to_string(lineNo) + ": " + why;
    return nullptr;
  };
  // Every recording starts with its header object (not with a gigabyte of zeros).
  if (lines.Peek() != '{') {
    // No line has been read yet, and bad() puts lineNo in its message.
    lineNo = 1;
    return bad("not a Wobble Zoo recording");
  }
  int64_t expected = 1;
  bool header = false;
  std::optional<std::string> settingsInCopy;  // recordings made before the settings were kept apart
  size_t dataBytes = 0;
  // A value of the wrong kind in a hand-edited recording is a damaged line,
  // not a crash.
  try {
    for (;;) {
      // lineNo counts the lines already read, so 0 means that the header comes next. It carries
      // the whole data folder and has a cap of its own.
      const size_t cap = lineNo == 0 ? kMaxHeaderBytes : kMaxLineBytes;
      const LineReader::Got got = lines.Next(text, cap);
      if (got == LineReader::Got::End) break;
      ++lineNo;
      if (got == LineReader::Got::TooLong) return bad("a line longer than " + SizeText(cap));
      // Checked apart from the parse: a half line at the end is forgiven, a deep one never.
      if (json::NestsDeeperThan(text, json::kMaxDepth))
        return bad("a line nested deeper than " + std::to_string(json::kMaxDepth) + " levels");
      Json j = json::Parse<Json>(text);
      // A broken line is dropped only if nothing follows it; the frames before it are kept and the
      // recording counts as one without a final state. With more text after it, it is damage.
      if (j.is_discarded() || !j.is_object()) {
        // A game that was killed may leave half a line at the end.
        if (lines.AtEnd()) break;
        return bad("not a line of a recording");
      }
      if (lineNo == 1) {
        if (json::WholeAt<int>(j, "wobble_record") != kFormat)
          return bad("not a Wobble Zoo recording of format " + std::to_string(kFormat));
        // A negative or fractional seed is refused here rather than converted to some other
        // number.
        if (!j.contains("seed") || !j["seed"].is_number_unsigned()) return bad("no seed");
        r->seed_ = j["seed"].get<uint64_t>();
        // These may be absent and then stay empty; one of the wrong kind throws and ends in the
        // catch below.
        r->build_ = j.value("build", "");
        r->version_ = j.value("version", "");
        r->language_ = j.value("language", "");
        r->standIns_ = j.value("standIns", "");
        if (j.contains("headless") && j["headless"].is_boolean()) r->headless_ = j["headless"].get<bool>();
        if (j.contains("output")) {
          auto output = OutputOf(j["output"]);
          if (!output) return bad("a picture size that no screen has");
          r->output_ = *output;
        }
        if (j.contains("data") && j["data"].is_object()) {
          for (auto& [file, value] : j["data"].items()) {
            auto bytes = value.is_string() ? crypto::Base64Decode(value.get<std::string>()) : std::nullopt;
            if (!bytes || !InsideName(file)) return bad("a damaged data file " + Json(file).dump());
            // Counts the decoded bytes, the same measure Record applies to its limit.
            dataBytes += bytes->size();
            if (dataBytes > kMaxDataBytes)
              return bad("a copy of the data folder of more than " + std::to_string(kMaxDataBytes >> 20) +
                         " MB, which no recording makes");
            std::string content(bytes->begin(), bytes->end());
            // Kept out of files_, so RestoreDataFolder does not write it into the replay's folder.
            if (IsSettingsFile(file))
              settingsInCopy = std::move(content);
            else
              r->files_.emplace_back(file, std::move(content));
          }
        }
        // The header's own key wins over a settings file found in the copy.
        if (!j.contains("standIns") && settingsInCopy) r->standIns_ = *settingsInCopy;
        header = true;
        continue;
      }
      // Reading stops at the end line; whatever follows it is not looked at.
      if (j.contains("end")) {
        if (!j.contains("state") || !j["state"].is_array()) return bad("a final state that is not a list");
        std::vector<std::string> state;
        // An entry that is no string is kept as its JSON text, so FrameEnds can still compare and
        // show it.
        for (auto& line : j["state"])
          state.push_back(line.is_string() ? line.get<std::string>() : line.dump());
        r->endState_ = std::move(state);
        break;
      }
      Frame f;
      // A line without a number differs from expected as well, so a gap, a repeated frame and a
      // missing number are all caught here.
      if (json::WholeAt<int64_t>(j, "f") != expected) return bad("frame " + std::to_string(expected) + " expected");
      f.number = expected++;
      auto dt = TimeStep(j, "dt"), gdt = TimeStep(j, "gdt");
      if (!dt || !gdt) return bad("a frame without its time steps, or with steps no game takes");
      f.dt = *dt;
      f.gdt = *gdt;
      if (j.contains("in")) {
        if (!j["in"].is_array()) return bad("input that is not a list");
        for (auto& e : j["in"]) {
          auto ev = EventFromJson(e);
          if (!ev) return bad("an input event that cannot be read: " + e.dump());
          f.input.push_back(*ev);
        }
      }
      // FrameEnds writes this key only for a count above 0, so its absence means none.
      if (j.contains("posted")) {
        auto posted = json::WholeAt<size_t>(j, "posted");
        if (!posted) return bad("a count of handed-over actions that is not a whole number");
        f.posted = *posted;
      }
      auto digest = j.contains("h") ? FromHex(j["h"]) : std::nullopt;
      if (!digest) return bad("a frame without its digest");
      f.digest = *digest;
      if (j.contains("check")) {
        f.check = FromHex(j["check"]);
        if (!f.check) return bad("a damaged check");
      }
      if (j.contains("out")) {
        auto output = OutputOf(j["out"]);
        if (!output) return bad("a picture size that no screen has");
        f.output = *output;
      }
      r->frames_.push_back(std::move(f));
    }
  } catch (const Json::exception& e) {
    return bad(std::string("a value of the wrong kind (") + e.what() + ")");
  }
  // Reached when the file began with a brace but its only line was cut short: the loop ended
  // before there was a header.
  if (!header) return bad("not a Wobble Zoo recording");
  return r;
}

// Compares the recorded settings with those of this run and returns an empty string when they
// agree. A file that is missing or cannot be read is compared as empty text. It only tells of the
// difference; nothing is switched over to the recorded settings.
std::string GameRecord::StandInsNote(const std::string& standInsFile) const {
  std::string here;
  if (!standInsFile.empty())
    if (FileRead file = ReadFileAtMost(standInsFile, local::StandInSettings::kMaxBytes); file.ok())
      here = std::move(file.bytes);
  const std::vector<std::string> differ =
      local::StandInSettings::Differences(standIns_, here, "the recording", "this replay");
  if (differ.empty()) return "";
  std::string list;
  for (const std::string& d : differ) list += (list.empty() ? "" : "; ") + d;
  return "this replay runs on " +
         (standInsFile.empty() ? std::string("the default stand-in settings")
                               : "the stand-in settings of " + standInsFile) +
         ", never on a recording's own, and the game was recorded with others, so it may go its own way: " +
         list;
}

// Takes a folder that is empty or does not exist yet. Run it before the game reads its data. A
// failed write stops it and leaves the files already written in place.
bool GameRecord::RestoreDataFolder(const std::string& dir, std::string& error) const {
  std::error_code ec;
  if (fs::exists(dir, ec) && !fs::is_empty(dir, ec)) {
    error = "a replay starts from the recorded data folder only: " + dir + " is not empty";
    return false;
  }
  // Private, as the game keeps its own data folder (0700 folders, 0600 files).
  // The names were checked to stay inside the folder when the recording was read.
  for (const auto& [name, bytes] : files_) {
    const fs::path p = fs::path(dir) / name;
    if (!WriteFileAtomically(p.string(), bytes)) {
      error = "cannot write " + p.string();
      return false;
    }
  }
  return true;
}

// Does nothing once a write has failed, so the callers need not ask whether the recording is still
// going.
void GameRecord::WriteLine(const std::string& line) {
  if (!out_) return;
  // Flushed at once: a crash keeps every frame before it.
  if (std::fputs(line.c_str(), out_) >= 0 && std::fputc('\n', out_) != EOF && std::fflush(out_) == 0) return;
  Failed(errno);
}

void GameRecord::Failed(int err) {
  // Said once: the game plays on without its recording.
  log::Error("The recording {} cannot be written ({}); the game plays on, and the recording stops here, "
             "incomplete",
             path_, std::strerror(err));
  // Already null when Finish calls, since it gives the stream up before closing it; closing twice
  // is undefined. With out_ null, WriteLine and Finish do nothing from then on.
  if (out_) std::fclose(out_);
  out_ = nullptr;
  writeFailed_ = true;
}

// The values and their order are part of the format: adding, dropping or moving one makes every
// existing recording diverge. The probe's lines count too, so a recording and its replay need the
// same probe.
uint64_t GameRecord::Digest(Engine& engine, bool withProbe) {
  Fnv f;
  f.Add(engine.physics().StateHash());
  f.Add(random::Fingerprint());
  f.Add(Time::time());
  f.Add(Time::unscaledTime());
  f.Add(Time::timeScale());
  if (withProbe && probe_)
    for (const std::string& l : probe_()) f.Add(l);
  return f.h;
}

// Begins a frame in both directions. Recording reads realDt and notes it; a replay overwrites it
// with the recorded step and swaps in the recorded size and input. False means that the replay is
// over and has no frame to run.
bool GameRecord::FrameStarts(Engine& engine, float& realDt) {
  Engine::Impl& e = EngineImpl();
  if (!replaying_) {
    if (frame_ == 0) {
      // The header, now that the engine can say what it draws on.
      output_ = OutputSize();
      language_ = engine.SystemLanguage();
      // Json keeps the order of its keys, and wobble_record has to stay the first: TargetProblem
      // knows a recording by it.
      Json h = {{"wobble_record", kFormat},
                {"version", App::Version()},
                {"build", build_},
                {"seed", seed_},
                {"language", language_},
                {"output", {output_.x, output_.y}},
                {"headless", engine.config().headless}};
      if (!standIns_.empty()) h["standIns"] = standIns_;
      Json data = Json::object();
      // The files may hold any bytes, while a JSON string has to be valid UTF-8, hence Base64.
      for (const auto& [name, bytes] : files_)
        data[name] = crypto::Base64Encode(crypto::Bytes(bytes.begin(), bytes.end()));
      h["data"] = std::move(data);
      WriteLine(h.dump());
    }
    *current_ = Frame{};
    // Raised before use, so the first frame is number 1, as Read expects.
    current_->number = ++frame_;
    current_->dt = realDt;
    // output_ moves along with the change, so only the frame that changes carries a size: with
    // 800x600 in the header and 1024x768 from frame 5 on, frame 5 alone has an "out".
    if (Vec2 out = OutputSize(); out != output_) current_->output = output_ = out;
    return true;
  }
  // done_ is also set by a divergence, which ends the replay with frames still left.
  if (next_ >= frames_.size() || done_) {
    done_ = true;
    return false;
  }
  const Frame& f = frames_[next_];
  // The header's size holds from the first frame until a frame brings its own; that is why the
  // frame's size is applied after it.
  if (next_ == 0) e.logicalOutput = output_;
  if (f.output) e.logicalOutput = *f.output;
  realDt = f.dt;
  // The recorded input takes the place of the live one.
  engine.input().DropQueued();
  // In the recorded order, and after the live queue was dropped, or events of the real window
  // would mix with these.
  for (const InputEvent& ev : f.input) engine.input().Push(ev);
  return true;
}

// Belongs between FrameStarts, which clears current_, and FrameEnds, which writes it out. During a
// replay the events came from the recording, so there is nothing to keep.
void GameRecord::InputTaken(const std::vector<InputEvent>& events) {
  if (!replaying_) current_->input = events;
}

// Tells how many handed-over actions the recording ran in the frame being replayed. next_ moves on
// only in FrameEnds, so the answer stays the same throughout the frame; it is 0 while recording or
// past the last frame.
size_t GameRecord::PostedToRun() const {
  return replaying_ && next_ < frames_.size() ? frames_[next_].posted : 0;
}

void GameRecord::PostedRan(size_t count) {
  if (!replaying_) current_->posted = count;
}

void GameRecord::PostedMissing(Engine& engine, size_t came) {
  Diverged(engine, "the recording ran " + std::to_string(PostedToRun()) +
                       " actions handed over by other threads here, and only " + std::to_string(came) +
                       " came within " + std::to_string(kPostedPatienceMs / 1000) + " s");
}

void GameRecord::Diverged(Engine& engine, const std::string& why) {
  // With done_ set, a FrameEnds later in the same frame returns at once, so this first reason is
  // not replaced by one that follows from it.
  done_ = true;
  matched_ = false;
  verdict_ = "Replay diverged at frame " +
             std::to_string(next_ < frames_.size() ? frames_[next_].number : frame_) + ": " + why;
  // Another build may round floats differently, which alone can make a replay part from its
  // recording, so the verdict names both.
  if (build_ != ThisBuild())
    verdict_ += " (recorded with build " + build_ + ", replayed with " + ThisBuild() + ")";
  engine.Quit(kDivergedExitCode);
}

// Recording, it writes the frame's line. Replaying, it compares the time step, then the digest,
// then the check if there is one, and stops at the first difference; after the last frame it
// compares the final state too.
void GameRecord::FrameEnds(Engine& engine) {
  if (!replaying_) {
    const Frame& c = *current_;
    Json f = {{"f", c.number}, {"dt", c.dt}, {"gdt", Time::deltaTime()}};
    if (!c.input.empty()) {
      Json in = Json::array();
      for (const InputEvent& e : c.input) in.push_back(EventToJson(e));
      f["in"] = std::move(in);
    }
    if (c.posted) f["posted"] = c.posted;
    if (c.output) f["out"] = {c.output->x, c.output->y};
    f["h"] = Hex(Digest(engine, false));
    // A frame whose number is a multiple of kCheckEvery gets a second digest that includes the
    // probe's lines.
    if (frame_ % kCheckEvery == 0) f["check"] = Hex(Digest(engine, true));
    WriteLine(f.dump());
    return;
  }
  if (done_) return;
  const Frame& f = frames_[next_];
  // An exact comparison is right here, as a float is read back just as it was written. It comes
  // before the digest because a different step would change the clocks as well and this message
  // says more.
  if (Time::deltaTime() != f.gdt) {
    std::ostringstream why;
    // Nine digits tell any two different floats apart; with the default six, both numbers could
    // print the same.
    why.precision(9);
    why << "the game's time step was " << Time::deltaTime() << " s instead of " << f.gdt << " s";
    return Diverged(engine, why.str());
  }
  if (Digest(engine, false) != f.digest)
    return Diverged(engine, "the physics, the random draws or the clocks differ from the recording's");
  // The plain digest has already matched, so a difference here can come only from the probe's
  // lines.
  if (f.check && Digest(engine, true) != *f.check)
    return Diverged(engine, "the field, the score, the coins or the collection differ from the recording's");
  // Only after every comparison has passed: until then Diverged names the frame by next_.
  ++next_;
  if (next_ < frames_.size()) return;

  // The last recorded frame: the game must end as the recording did.
  done_ = true;
  const std::string frames = std::to_string(frames_.size()) + " frames";
  // The recording was cut off before Finish wrote its end line. Every frame agreed, so this still
  // counts as a match.
  if (!endState_) {
    matched_ = true;
    verdict_ =
        "Replay matches the recording up to its last frame (" + frames +
        ", every check the same); the recording has no final state to compare, as its game did not end "
        "normally";
    engine.Quit(0);
    return;
  }
  std::vector<std::string> state = probe_ ? probe_() : std::vector<std::string>();
  if (state == *endState_) {
    matched_ = true;
    std::string summary;
    // Lines that begin with "animal " are counted, not listed: two of them and a line "score 5"
    // give "(2 animals), score 5".
    for (const std::string& l : state)
      if (l.rfind("animal ", 0) != 0) summary += (summary.empty() ? "" : ", ") + l;
    size_t animals = size_t(std::count_if(state.begin(), state.end(),
                                          [](const std::string& l) { return l.rfind("animal ", 0) == 0; }));
    verdict_ = "Replay matches the recording: " + frames + ", the same field (" + std::to_string(animals) +
               " animals), " + summary + ", bit for bit";
    engine.Quit(0);
    return;
  }
  // Finds the first line that differs. If one list merely goes on longer, i stops at the end of
  // the shorter one: with three lines recorded and the first two replayed, i is 2 and the replayed
  // side reads "(nothing)".
  size_t i = 0;
  while (i < state.size() && i < endState_->size() && state[i] == (*endState_)[i]) ++i;
  std::string recorded = i < endState_->size() ? (*endState_)[i] : "(nothing)";
  std::string replayed = i < state.size() ? state[i] : "(nothing)";
  --next_;  // report the last frame
  Diverged(engine, "the game ended otherwise: recorded \"" + recorded + "\", replayed \"" + replayed + "\"");
}

// Writes the end line and closes the file. Call it while the probe can still read the game. It
// does nothing in a replay, on a second call, after a failed write, or before the first frame,
// when there is no header yet.
void GameRecord::Finish() {
  if (replaying_ || finished_ || !out_ || frame_ == 0) return;
  finished_ = true;
  Json end = {{"end", frame_}, {"state", probe_ ? probe_() : std::vector<std::string>()}};
  // A failure here closes the file and clears out_ through Failed, so out_ is tested once more
  // before the close.
  WriteLine(end.dump());
  // Closing may be the first to hear of a failed write (a full disk over a network).
  if (out_ && std::fclose(std::exchange(out_, nullptr)) != 0) Failed(errno);
}

}  // namespace wz

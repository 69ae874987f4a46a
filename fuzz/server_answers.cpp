// The online client's readers of what our server answers, and of the file it
// keeps on the device. The first byte picks the reader, the rest is the
// body as it came over the network (or from the disk). The oracle: every
// body is taken or refused with a reason; what is taken keeps the readers'
// promises (names plain text of at most 96 bytes without markup, tokens and
// codes of their alphabets, rows best first, saved games within their cap),
// and a device file that is taken reads back the same once written again.
#include <algorithm>
#include <string>

#include "platform/online/device_state.h"
#include "platform/online/server_answers.h"
#include "support/fuzz_support.h"

namespace {

using namespace wz::online;

void Name(const std::string& n) {
  fuzz::Check(!n.empty() && IsShownText(n, 96) && n.find_first_of("<>") == std::string::npos,
              "a name that is not plain text was taken");
}

void Meta(const SaveMeta& m) { fuzz::Check(IsSaveName(m.name), "a save name that is not one was taken"); }

template <class T>
bool Taken(const std::optional<T>& v, const std::string& why) {
  if (!v) fuzz::Check(!why.empty(), "a refusal without a reason");
  return v.has_value();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (fuzz::QuietLog(), true);
  (void)quiet;
  if (size == 0) return 0;
  const std::string body = fuzz::Text(data + 1, size - 1);
  std::string why;
  switch (data[0] % 12) {
    case 0:
      if (auto s = ReadSession(body, why); Taken(s, why)) {
        fuzz::Check(IsId(s->token, 20, 128), "a token that is not one was taken");
        Name(s->displayName);
      }
      break;
    case 1:
      if (auto m = ReadSaveMeta(body, why); Taken(m, why)) Meta(*m);
      break;
    case 2:
      if (auto d = ReadSaveData(body, why); Taken(d, why)) {
        Meta(d->meta);
        fuzz::Check(d->data.size() <= kMaxSaveBytes, "a saved game past its cap was taken");
      }
      break;
    case 3:
      if (auto d = ReadConflict(body, why); Taken(d, why)) {
        Meta(d->meta);
        fuzz::Check(d->data.size() <= kMaxSaveBytes, "a saved game past its cap was taken");
      }
      break;
    case 4:
      if (auto l = ReadSaveList(body, why); Taken(l, why))
        for (const SaveMeta& m : *l) Meta(m);
      break;
    case 5:
      if (auto s = ReadScores(body, why); Taken(s, why)) {
        for (const auto& r : s->rows) {
          Name(r.playerName);
          fuzz::Check(r.rank >= 1 && r.score >= 0, "a rank or score out of range was taken");
        }
        fuzz::Check(std::is_sorted(s->rows.begin(), s->rows.end(),
                                   [](const auto& a, const auto& b) { return a.rank < b.rank; }),
                    "rows not best first");
      }
      break;
    case 6:
      if (auto a = ReadAchievements(body, why); Taken(a, why))
        for (const auto& s : *a)
          fuzz::Check(IsId(s.id, 1, 64) && s.progress >= 0 && s.progress <= 100, "an achievement out of range");
      break;
    case 7:
      if (auto n = ReadAccountName(body, why); Taken(n, why)) Name(*n);
      break;
    case 8:
      if (auto c = ReadLinkCode(body, why); Taken(c, why)) fuzz::Check(c->code.size() == 9, "a code not XXXX-XXXX");
      break;
    case 9:
      if (auto s = ReadSettings(body, why); Taken(s, why)) fuzz::Check(s->is_object(), "settings not an object");
      break;
    case 10:
      if (auto e = ReadError(body)) fuzz::Check(IsId(e->code, 1, 40), "an error code that is not one was taken");
      break;
    case 11:
      if (auto s = DeviceState::Read(body, why); Taken(s, why)) {
        std::string again;
        auto back = DeviceState::Read(s->Write(), again);
        fuzz::Check(back.has_value() && *back == *s, "a device file does not read back as written: " + again);
      }
      break;
  }
  return 0;
}

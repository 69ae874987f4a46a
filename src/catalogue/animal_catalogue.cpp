/*
 * Turns the catalogue's JSON text into linked animal records, or stops with a CatalogueError at
 * the first fault. Load reads the file and hands its text to FromJsonText, which runs a
 * CatalogueReader: the records are read with their references kept as ids, the ids are turned into
 * pointers, and the linked animals are checked. The order matters, since resolving needs the full
 * id map and the chain checks follow the pointers. The catalogue's records own the animals; its
 * list and the links between animals are plain pointers to them.
 */
#include "catalogue/animal_catalogue.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>

#include "platform/file_read.h"
#include "platform/json.h"

namespace {

// Numbers are read at the widest float, so a value far too large for its
// field still parses and is reported by the field's own check.
using json =
    nlohmann::basic_json<std::map, std::vector, std::string, bool, std::int64_t, std::uint64_t, long double>;

// Valid indices run from 0 to 15. The message in CheckValues spells that range out, as it does the
// ring limits below, so the texts have to change with the numbers.
constexpr int kAchievementCount = 16;
constexpr float kMinRingRadius = 0.2f;
constexpr float kMaxRingRadius = 2.5f;
// The rest of the game looks the four smallest animals up by these ids.
constexpr int kRequiredIds[] = {0, 1, 2, 3};
// ReadLanguages stores the texts in this order, so index 0 is ru, 1 is en and 2 is tr.
const char* const kLanguages[] = {"ru", "en", "tr"};  // order of animalName / description
// ReadRecord refuses a field that is not listed here, so a new field has to be added both here and
// there.
const std::set<std::string> kKnownFields{"id",          "key",           "points",     "money", "price",
                                         "condition",   "mergedAnimals", "art",        "sound", "ringRadius",
                                         "achievIndex", "name",          "description"};

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// Keeps a message short: a value whose text is longer than 40 characters is cut to 37 and three
// dots.
std::string Shown(const json& v) {
  std::string s = v.dump();
  return s.size() > 40 ? s.substr(0, 37) + "..." : s;
}

std::string Label(const AnimalSO& a) { return "animal " + std::to_string(a.id) + " " + Quoted(a.key); }

// Names one entry of a list and the animal it points to, for example: mergedAnimals[1] (id 7
// "fox").
std::string Ref(const char* field, size_t index, const AnimalSO& a) {
  return std::string(field) + "[" + std::to_string(index) + "] (id " + std::to_string(a.id) + " " +
         Quoted(a.key) + ")";
}

std::string IdList(const std::vector<AnimalSO*>& v) {
  std::string s = "[";
  for (size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + std::to_string(v[i]->id);
  return s + "]";
}

// Order and length count too: [4, 5] and [5, 4] are not the same.
bool SameIds(const std::vector<AnimalSO*>& a, const std::vector<AnimalSO*>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const AnimalSO* x, const AnimalSO* y) { return x->id == y->id; });
}

// Reads one file and keeps the name every message starts with.
class CatalogueReader {
 public:
  explicit CatalogueReader(std::string source) : source_(std::move(source)) {}

  // Being noreturn, it lets callers such as Lookup use the checked value straight after the test,
  // with no return on the failing path.
  [[noreturn]] void Fail(const std::string& what) const { throw CatalogueError(source_ + ": " + what); }
  [[noreturn]] void Fail(const std::string& record, const std::string& what) const {
    Fail(record + ": " + what);
  }

  // Works in passes: read every record, make sure the required ids exist, resolve the references,
  // then check the result. The first fault throws, so a caller gets either a complete set or
  // nothing.
  std::vector<std::unique_ptr<AnimalSO>> Read(const std::string& text) {
    std::string why;
    json root = wz::json::Parse<json>(text, &why);
    if (root.is_discarded()) Fail("the text " + why);
    if (!root.is_object() || !root.contains("animals") || !root["animals"].is_array())
      Fail("the top level must be an object with an \"animals\" array");

    const json& animals = root["animals"];
    std::vector<std::unique_ptr<AnimalSO>> records;
    std::vector<Links> links;
    for (size_t i = 0; i < animals.size(); ++i) {
      // Each animal has its own heap allocation, so the pointers kept in byId_ stay valid while
      // this vector grows.
      records.push_back(std::make_unique<AnimalSO>());
      links.push_back(ReadRecord(animals[i], i, *records.back()));
    }

    for (int id : kRequiredIds)
      if (!byId_.count(id))
        Fail("animal " + std::to_string(id) + " is missing (ids 0, 1, 2 and 3 must exist)");
    // Runs only after the reading loop, so an animal may refer to one that comes later in the
    // file. links[i] belongs to records[i], as both lists were filled in step.
    for (size_t i = 0; i < records.size(); ++i) Resolve(*records[i], links[i]);
    Check(records);
    return records;
  }

 private:
  // References by id, kept until every record is known.
  struct Links {
    // Empty when the record names no condition animal; Resolve then leaves condition.animal
    // untouched.
    std::optional<int> conditionAnimal;
    std::vector<int> merged;
  };

  std::string source_;
  // Does not own the animals; the records vector in Read does. It is filled by ReadRecord and also
  // serves to find repeated ids.
  std::map<int, AnimalSO*> byId_;

  // Without a fallback the field is required. A fallback covers only an absent field: one that is
  // present must still be a valid whole number, so null is refused.
  int ReadInt(const json& obj, const std::string& field, const std::string& label,
              std::optional<int> fallback) const {
    if (!obj.contains(field)) {
      if (fallback) return *fallback;
      Fail(label, field + " is missing");
    }
    return AsInt(obj[field], field, label);
  }

  int AsInt(const json& v, const std::string& field, const std::string& label) const {
    // Catches huge values such as 1e300, and integers too long for 64 bits, which the parser
    // stores as floating point. Tested first so they are reported as out of range rather than as
    // not whole. Smaller floating-point values fail on the next test, even 5.0.
    if (v.is_number_float() && std::fabs(v.get<long double>()) > INT_MAX)
      Fail(label, field + " is out of range: " + Shown(v));
    if (!v.is_number_integer()) Fail(label, field + " must be a whole number, got " + Shown(v));
    // Unsigned values are compared as unsigned, because one above the int64 range would turn
    // negative when read as int64 and could slip through: 18446744073709551615 would become -1.
    bool fits = v.is_number_unsigned() ? v.get<uint64_t>() <= uint64_t(INT_MAX)
                                       : v.get<int64_t>() >= INT_MIN && v.get<int64_t>() <= INT_MAX;
    if (!fits) Fail(label, field + " is out of range: " + Shown(v));
    return static_cast<int>(v.get<int64_t>());
  }

  std::string ReadText(const json& obj, const std::string& field, const std::string& label) const {
    if (!obj.contains(field)) Fail(label, field + " is missing");
    if (!obj[field].is_string()) Fail(label, field + " must be text, got " + Shown(obj[field]));
    return obj[field].get<std::string>();
  }

  // Requires exactly the languages of kLanguages: an unknown code fails first, then a missing,
  // non-text or blank one. The result has one text per language, in that array's order.
  std::vector<std::string> ReadLanguages(const json& obj, const std::string& field,
                                         const std::string& label) const {
    if (!obj.contains(field)) Fail(label, field + " is missing");
    const json& v = obj[field];
    if (!v.is_object()) Fail(label, field + " must be an object with ru, en and tr texts");
    for (const auto& [code, text] : v.items())
      if (std::find(std::begin(kLanguages), std::end(kLanguages), code) == std::end(kLanguages))
        Fail(label, field + " has an unknown language " + Quoted(code) + " (expected ru, en, tr)");
    std::vector<std::string> texts;
    for (const char* code : kLanguages) {
      std::string path = field + "." + code;
      if (!v.contains(code)) Fail(label, path + " is missing");
      if (!v[code].is_string()) Fail(label, path + " must be text, got " + Shown(v[code]));
      std::string t = v[code].get<std::string>();
      // Text made only of spaces, tabs or line breaks counts as empty. Other text is stored
      // untrimmed.
      if (t.find_first_not_of(" \t\r\n") == std::string::npos) Fail(label, path + " must not be empty");
      texts.push_back(t);
    }
    return texts;
  }

  // Fills the animal's own values and returns its references as ids. The label used in messages
  // gets more exact as fields become known: animals[3], then animal 7, then animal 7 "fox". That
  // is why id and key are read before the rest.
  Links ReadRecord(const json& obj, size_t index, AnimalSO& a) {
    std::string label = "animals[" + std::to_string(index) + "]";
    if (!obj.is_object()) Fail(label, "must be an object, got " + Shown(obj));
    a.id = ReadInt(obj, "id", label, std::nullopt);
    label = "animal " + std::to_string(a.id);
    a.key = ReadText(obj, "key", label);
    label = Label(a);
    // A misspelt optional field would otherwise pass silently and leave its default in place.
    for (const auto& [field, value] : obj.items())
      if (!kKnownFields.count(field)) Fail(label, "unknown field " + Quoted(field));
    // Checked before the insertion below, which would replace the earlier animal in the map.
    if (auto seen = byId_.find(a.id); seen != byId_.end())
      Fail(label, "id " + std::to_string(a.id) + " is already used by " + Label(*seen->second));
    byId_[a.id] = &a;

    // The fallback is the value the new AnimalSO already holds, so the defaults of these optional
    // numbers live in that type alone.
    a.points = ReadInt(obj, "points", label, a.points);
    a.money = ReadInt(obj, "money", label, a.money);
    a.price = ReadInt(obj, "price", label, a.price);
    a.achievIndex = ReadInt(obj, "achievIndex", label, a.achievIndex);
    a.art = ReadText(obj, "art", label);
    a.sound = ReadText(obj, "sound", label);
    if (!obj.contains("ringRadius")) Fail(label, "ringRadius is missing");
    if (!obj["ringRadius"].is_number())
      Fail(label, "ringRadius must be a number, got " + Shown(obj["ringRadius"]));
    // Read at full width first, because converting a number beyond float's range straight to float
    // is undefined.
    long double ring = obj["ringRadius"].get<long double>();
    // Beyond a float's range the radius reads as infinite and fails the range check below.
    a.ringRadius = std::fabs(ring) > FLT_MAX ? (ring > 0 ? INFINITY : -INFINITY) : float(ring);
    a.animalName = ReadLanguages(obj, "name", label);
    a.description = ReadLanguages(obj, "description", label);

    Links links;
    if (obj.contains("condition")) {
      const json& c = obj["condition"];
      if (!c.is_object()) Fail(label, "condition must be an object, got " + Shown(c));
      for (const auto& [field, value] : c.items())
        if (field != "animal" && field != "count") Fail(label, "unknown field condition." + field);
      // A null animal means the same as none at all. The count has no such exception: null there
      // is refused.
      if (c.contains("animal") && !c["animal"].is_null())
        links.conditionAnimal = AsInt(c["animal"], "condition.animal", label);
      if (c.contains("count")) a.condition.count = AsInt(c["count"], "condition.count", label);
    }
    if (obj.contains("mergedAnimals")) {
      const json& m = obj["mergedAnimals"];
      if (!m.is_array()) Fail(label, "mergedAnimals must be an array of ids, got " + Shown(m));
      for (size_t k = 0; k < m.size(); ++k)
        links.merged.push_back(AsInt(m[k], "mergedAnimals[" + std::to_string(k) + "]", label));
    }
    return links;
  }

  // Turns an id into its animal. The field name and the referring animal are passed only for the
  // message.
  AnimalSO* Lookup(int id, const std::string& field, const AnimalSO& a) const {
    auto it = byId_.find(id);
    if (it == byId_.end()) Fail(Label(a), field + " (id " + std::to_string(id) + ") is not in the catalogue");
    return it->second;
  }

  void Resolve(AnimalSO& a, const Links& links) const {
    if (links.conditionAnimal) a.condition.animal = Lookup(*links.conditionAnimal, "condition.animal", a);
    for (size_t k = 0; k < links.merged.size(); ++k)
      a.mergedAnimals.push_back(Lookup(links.merged[k], "mergedAnimals[" + std::to_string(k) + "]", a));
  }

  // Looks at one animal at a time. It runs after Resolve, because the price and condition rules
  // need condition.animal as a pointer.
  void CheckValues(const AnimalSO& a) const {
    const std::string label = Label(a);
    if (a.points < 0) Fail(label, "points must not be negative, got " + std::to_string(a.points));
    if (a.money < 0) Fail(label, "money must not be negative, got " + std::to_string(a.money));
    if (a.price < 0) Fail(label, "price must not be negative, got " + std::to_string(a.price));
    // -1 stands for no achievement; other negative numbers are refused.
    if (a.achievIndex != -1 && (a.achievIndex < 0 || a.achievIndex >= kAchievementCount))
      Fail(label, "achievIndex must be -1 or within 0..15, got " + std::to_string(a.achievIndex));
    // Written as "not within the range" so that a value which compares false with everything, such
    // as NaN, fails too.
    if (!(a.ringRadius >= kMinRingRadius && a.ringRadius <= kMaxRingRadius)) {
      std::ostringstream r;
      r << a.ringRadius;
      Fail(label, "ringRadius must be within 0.2..2.5, got " + r.str());
    }
    // The length test refuses a bare ".svg" and keeps size() - 4 from wrapping round on shorter
    // names.
    if (a.art.size() <= 4 || a.art.compare(a.art.size() - 4, 4, ".svg") != 0)
      Fail(label, "art " + Quoted(a.art) + " must be an .svg file");
    if (!IsAnimalVoice(a.sound)) {
      std::string known;
      for (const auto& v : AnimalVoices()) known += (known.empty() ? "" : ", ") + v;
      Fail(label, "sound " + Quoted(a.sound) + " is not a voice (" + known + ")");
    }
    // A free animal may do without a condition; one with a price may not.
    if (a.price > 0 && !a.condition.animal)
      Fail(label, "price " + std::to_string(a.price) + " needs a condition.animal to unlock it");
    if (a.condition.animal == &a) Fail(label, "condition.animal must be another animal, not itself");
  }

  // An alternative takes its sibling's place in the chain (alternative 0 of
  // the same mergedAnimals), so its merges are ranked from the sibling's id.
  std::map<const AnimalSO*, const AnimalSO*> StandIns(
      const std::vector<std::unique_ptr<AnimalSO>>& records) const {
    std::map<const AnimalSO*, const AnimalSO*> standsFor;
    for (const auto& r : records)
      for (size_t k = 1; k < r->mergedAnimals.size(); ++k) {
        // The reference is to the map's own slot, which starts as null. If an animal is an
        // alternative in several lists, the sibling with the largest id wins: with [4, 9] and [6,
        // 9], animal 9 stands in for 6.
        const AnimalSO*& sibling = standsFor[r->mergedAnimals[k]];
        if (!sibling || r->mergedAnimals[0]->id > sibling->id) sibling = r->mergedAnimals[0];
      }
    return standsFor;
  }

  // Merge results must have a larger id than the animal's rank, which is its own id or its
  // sibling's. If 20 stands in for 5, the rank is 5, so 20 may merge into 6 although 6 is smaller
  // than 20.
  void CheckChainOrder(const AnimalSO& a, const AnimalSO* sibling) const {
    const std::string label = Label(a);
    const int rank = sibling ? sibling->id : a.id;
    const std::string rankText =
        std::to_string(rank) +
        (sibling ? " (the id of " + Quoted(sibling->key) + ", which " + Quoted(a.key) + " stands in for)"
                 : "");
    const auto& merged = a.mergedAnimals;
    for (size_t k = 0; k < merged.size(); ++k) {
      if (merged[k]->id <= rank)
        Fail(label, Ref("mergedAnimals", k, *merged[k]) + " must have a larger id than " + rankText);
      // Comparing pointers is enough here, as each id resolves to a single animal.
      for (size_t j = 0; j < k; ++j)
        if (merged[j] == merged[k]) Fail(label, Ref("mergedAnimals", k, *merged[k]) + " is listed twice");
    }
  }

  // Every chain has to end, or merging could go on for ever.
  void CheckNoLoop(const AnimalSO& a) const {
    for (size_t k = 0; k < a.mergedAnimals.size(); ++k) {
      // Remembers visited animals, so the walk ends even when it meets a loop that does not pass
      // through a. Such a loop is reported when one of its own members is checked.
      std::set<const AnimalSO*> seen;
      std::vector<const AnimalSO*> todo{a.mergedAnimals[k]};
      while (!todo.empty()) {
        const AnimalSO* m = todo.back();
        todo.pop_back();
        if (m == &a)
          Fail(Label(a), Ref("mergedAnimals", k, *a.mergedAnimals[k]) + " leads back to " + Label(a));
        // Only a first visit adds the animal's own merge results to the work list.
        if (seen.insert(m).second) todo.insert(todo.end(), m->mergedAnimals.begin(), m->mergedAnimals.end());
      }
    }
  }

  // An animal with no merge results ends its chain and passes.
  void CheckFirstAlternativeFree(const AnimalSO& a) const {
    // Alternative 0 is what a merge gives before anything is bought.
    const auto& merged = a.mergedAnimals;
    if (!merged.empty() && merged[0]->price != 0)
      Fail(Label(a), Ref("mergedAnimals", 0, *merged[0]) + " must have price 0, has " +
                         std::to_string(merged[0]->price));
  }

  // Compares each later alternative with alternative 0. For [5, 20], animals 5 and 20 must list
  // the same ids in the same order. Lists with fewer than two entries pass.
  void CheckAlternativesAgree(const AnimalSO& a) const {
    // Alternatives replace each other, so they must lead on to the same animals.
    const auto& merged = a.mergedAnimals;
    for (size_t k = 1; k < merged.size(); ++k)
      if (!SameIds(merged[k]->mergedAnimals, merged[0]->mergedAnimals))
        Fail(Label(a), Ref("mergedAnimals", k, *merged[k]) + " must have the same mergedAnimals as " +
                           Ref("mergedAnimals", 0, *merged[0]) + ": " + IdList(merged[k]->mergedAnimals) +
                           " vs " + IdList(merged[0]->mergedAnimals));
  }

  // Single-record checks first, so a broken value is reported on its own
  // record rather than on a record that merges into it; the chain order
  // needs to know which alternative is the free one.
  void Check(const std::vector<std::unique_ptr<AnimalSO>>& records) const {
    for (const auto& r : records) CheckValues(*r);
    for (const auto& r : records) CheckFirstAlternativeFree(*r);
    const auto standsFor = StandIns(records);
    for (const auto& r : records) {
      auto it = standsFor.find(r.get());
      // An animal that is nobody's alternative is ranked by its own id.
      CheckChainOrder(*r, it == standsFor.end() ? nullptr : it->second);
    }
    for (const auto& r : records) CheckNoLoop(*r);
    for (const auto& r : records) CheckAlternativesAgree(*r);
  }
};

// Gives "catalogue.json" for "animals/catalogue.json"; a path without a slash comes back whole.
std::string BaseName(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// A file over the limit of 1048576 bytes gets its own message, apart from one that cannot be read.
// Messages about the content start with the base name only.
AnimalCatalogue AnimalCatalogue::Load(const std::string& jsonPath) {
  wz::FileRead file = wz::ReadFileAtMost(jsonPath, kMaxFileBytes);
  if (file.status == wz::FileRead::Status::TooLarge)
    throw CatalogueError(BaseName(jsonPath) + ": the file " + Quoted(jsonPath) + " " + file.why);
  if (!file.ok()) throw CatalogueError(BaseName(jsonPath) + ": cannot read the file " + Quoted(jsonPath));
  return FromJsonText(file.bytes, BaseName(jsonPath));
}

AnimalCatalogue AnimalCatalogue::FromJsonText(const std::string& text, const std::string& sourceName) {
  AnimalCatalogue c;
  c.records_ = CatalogueReader(sourceName).Read(text);
  // The list points at heap objects owned by records_, so its pointers stay valid when the
  // catalogue is moved.
  for (const auto& r : c.records_) c.list_.push_back(r.get());
  return c;
}

// Searches the list from the start. The animal found still belongs to the catalogue and must not
// outlive it in a caller's hands.
AnimalSO* AnimalCatalogue::Find(int id) const {
  auto it = std::find_if(list_.begin(), list_.end(), [id](const AnimalSO* a) { return a->id == id; });
  return it == list_.end() ? nullptr : *it;
}

#include "platform/local/stand_in_texts.h"

#include "platform/app.h"

namespace wz::local {

namespace {

// In the order of StandInText.
const TextRow kTexts[] = {
    {"Реклама", "Advert", "Reklam"},
    {"Видео с наградой", "Rewarded video", "Ödüllü video"},
    {"Межстраничная реклама", "Interstitial advert", "Geçiş reklamı"},
    {"Заглушка рекламной сети: здесь шла бы настоящая реклама. Ничего никуда не отправляется.",
     "A stand-in for the advertising network: a real advert would play here. Nothing is sent anywhere.",
     "Reklam ağının yerine geçen ekran: gerçek bir reklam burada oynardı. Hiçbir yere bir şey gönderilmez."},
    {"Закрыть можно через {} с", "Close in {}", "{} sn sonra kapatabilirsiniz"},
    {"Рекламу можно закрыть", "You can close the advert now", "Reklamı şimdi kapatabilirsiniz"},
    {"Закрыть", "Close", "Kapat"},
    {"Достижения", "Achievements", "Başarımlar"},
    {"Таблицы лидеров", "Leaderboards", "Liderlik tabloları"},
    {"Вы вошли как {}", "Signed in as {}", "{} olarak giriş yapıldı"},
    {"Загрузка...", "Loading...", "Yükleniyor..."},
    {"Коснитесь экрана или нажмите Escape, чтобы закрыть", "Tap anywhere or press Escape to close",
     "Kapatmak için bir yere dokunun veya Escape'e basın"},
    {"Достижений пока нет.", "No achievements yet.", "Henüz başarım yok."},
    {"Результатов пока нет.", "No scores yet.", "Henüz skor yok."},
    {"Игровые сервисы недоступны.", "The games services cannot be reached.", "Oyun hizmetlerine ulaşılamıyor."},
    {"Вход не выполнен.", "Not signed in.", "Giriş yapılmadı."},
    {"получено", "unlocked", "kazanıldı"},
    {"не получено", "locked", "kilitli"},
    {"вы", "you", "siz"},
    {"Достижение {}", "Achievement {}", "Başarım {}"},
    {"Таблица {}", "Leaderboard {}", "Tablo {}"},
};
// Checks the number of rows only: two swapped rows would still compile and show the wrong texts.
// LeaderboardNumber has to stay the last name of the enum for this count to hold.
static_assert(sizeof(kTexts) / sizeof(kTexts[0]) == size_t(StandInText::LeaderboardNumber) + 1,
              "a text for every StandInText");

}  // namespace

// Any language other than Russian and Turkish gets English.
std::string InAppLanguage(const TextRow& row) {
  const std::string& lang = App::AppLanguage();
  if (lang == "ru") return row.ru;
  if (lang == "tr") return row.tr;
  return row.en;
}

// Fills the first {} only, so "Close in {}" with "5" gives "Close in 5". A text without one comes
// back unchanged, and a {} inside the value is left as it is.
std::string WithValue(std::string text, const std::string& value) {
  if (size_t at = text.find("{}"); at != std::string::npos) text.replace(at, 2, value);
  return text;
}

std::string Text(StandInText id) { return InAppLanguage(kTexts[size_t(id)]); }

std::string Text(StandInText id, const std::string& value) { return WithValue(Text(id), value); }

// Tries the app's language, then English, then the first text that is not empty in the map's own
// order. An empty translation counts as missing, and the result is empty only when no language has
// a text.
std::string InAppLanguage(const games_services::LocalizedText& name) {
  for (const std::string& code : {App::AppLanguage(), std::string("en")})
    if (auto it = name.find(code); it != name.end() && !it->second.empty()) return it->second;
  for (const auto& [code, text] : name)
    if (!text.empty()) return text;
  return "";
}

}  // namespace wz::local

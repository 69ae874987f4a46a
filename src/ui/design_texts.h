/*
 * Holds the fixed wording of windows in Russian, English and Turkish. Each function hands its
 * three variants to Pick, which reads the current language at the time of the call. A caller that
 * keeps the returned string keeps the old language, so after a switch it has to call the function
 * again.
 */
#pragma once
// Texts placed on windows when they are built (titles and static labels),
// in the current language.
#include <string>

#include "core/lite_localization.h"

namespace design_texts {

// The arguments go in the order Russian, English, Turkish, and a swapped pair would still compile.
// A language other than Russian or Turkish gets the English text: with Lang::TR, Music() gives
// "Müzik".
inline std::string Pick(const char* ru, const char* en, const char* tr) {
  switch (LiteLocalization::lang) {
    case Lang::RU: return ru;
    case Lang::TR: return tr;
    default: return en;
  }
}
inline std::string GameOverTitle() { return Pick("Игра окончена", "Game over", "Oyun bitti"); }
inline std::string NewRecordTitle() { return Pick("Новый рекорд!", "New record!", "Yeni rekor!"); }
inline std::string YourScore() { return Pick("Ваш счёт", "Your score", "Puanınız"); }
inline std::string TapToContinue() {
  return Pick("Нажмите, чтобы продолжить", "Tap to continue", "Devam etmek için dokunun");
}
inline std::string LeaderboardTitle() { return Pick("Таблица лидеров", "Leaderboard", "Liderlik tablosu"); }
// The board has three separate messages for having no rows: this one asks the player to sign in,
// the next says loading failed, and the third says nobody has a score yet.
inline std::string LeaderboardEmpty() {
  return Pick("Войдите, чтобы увидеть лучших игроков", "Sign in to see the top players",
              "En iyi oyuncuları görmek için giriş yapın");
}
inline std::string LeaderboardUnavailable() {
  return Pick("Таблицу лидеров сейчас не загрузить", "The leaderboard cannot be loaded right now",
              "Liderlik tablosu şu anda yüklenemiyor");
}
inline std::string LeaderboardNoScores() {
  return Pick("Здесь пока нет результатов", "No scores here yet", "Burada henüz skor yok");
}
// The best-score board as the games services' own screens name it.
inline std::string BestScoreBoard() { return Pick("Лучший счёт", "Best score", "En yüksek puan"); }
inline std::string MapTitle() { return Pick("Коллекция", "Collection", "Koleksiyon"); }
inline std::string SettingsTitle() { return Pick("Настройки", "Settings", "Ayarlar"); }
inline std::string Music() { return Pick("Музыка", "Music", "Müzik"); }
inline std::string Sounds() { return Pick("Звуки", "Sounds", "Sesler"); }
inline std::string Language() { return Pick("Язык", "Language", "Dil"); }
// The button's caption: in Russian it is shorter than LeaderboardTitle, while the English and
// Turkish texts are the same.
inline std::string Leaderboard() { return Pick("Рекорды", "Leaderboard", "Liderlik tablosu"); }
inline std::string Achievements() { return Pick("Достижения", "Achievements", "Başarımlar"); }
inline std::string RateGame() { return Pick("Оценить игру", "Rate the game", "Oyunu değerlendir"); }
inline std::string Restart() { return Pick("Начать заново", "Restart", "Yeniden başla"); }
// The notice shown when the data folder cannot take saves.
inline std::string SavingOff() {
  return Pick("Прогресс не сохраняется: папка недоступна",
              "Progress is not saved: the folder is not writable",
              "İlerleme kaydedilmiyor: klasöre yazılamıyor");
}

}  // namespace design_texts

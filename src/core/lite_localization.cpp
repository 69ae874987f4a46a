/*
 * Answers each interface text in the current language, which is one static value shared by the
 * whole program. Each text function passes its three versions to Pick, in the order Russian,
 * English, Turkish, and Pick reads the language at the moment of the call. A string fetched
 * earlier therefore keeps its old language until it is asked for again. A further language needs a
 * new argument in Pick and its callers, a case in Code, CodeOf and FromCode, and a place in the
 * list of InEveryLanguage.
 */
#include "core/lite_localization.h"

#include <iterator>

#include "platform/app.h"
#include "platform/log.h"

// This initial value does not reach the platform; only SetLang passes the language on to wz::App.
Lang LiteLocalization::lang = Lang::RU;

namespace {

// English is the fallback for every language we have no texts for.
std::string Pick(const char* ru, const char* en, const char* tr) {
  switch (LiteLocalization::lang) {
    case Lang::RU:
      return ru;
    case Lang::TR:
      return tr;
    // Takes in EN as well as any value outside the enumeration, so a text is returned in every
    // case.
    default:
      return en;
  }
}

// Upper-case form for the log line only; the platform and the map keys use CodeOf.
const char* Code(Lang l) {
  switch (l) {
    case Lang::RU:
      return "RU";
    case Lang::TR:
      return "TR";
    default:
      return "EN";
  }
}

}  // namespace

void LiteLocalization::SetLang(Lang value) {
  // Assigning lang directly would change the game's texts but leave the platform in the previous
  // language.
  lang = value;
  wz::App::SetAppLanguage(CodeOf(lang));
}

void LiteLocalization::SetLang(const std::string& code) {
  SetLang(FromCode(code));
  // Logs the language that was chosen, not the code that came in: "de" is logged as EN.
  wz::log::Info(std::string("-->(SET ") + Code(lang) + ")");
}

std::string LiteLocalization::CodeOf(Lang value) {
  switch (value) {
    case Lang::RU:
      return "ru";
    case Lang::TR:
      return "tr";
    default:
      return "en";
  }
}

// Switches lang for each call of text and then puts it back. With Turkish set and OK as the text,
// the result is "İyi" under "tr", "OK" under "en" and "Хорошо" under "ru", and Turkish is current
// again. The function passed in must fetch its text when called; a string captured beforehand
// would come out the same three times.
std::map<std::string, std::string> LiteLocalization::InEveryLanguage(const std::function<std::string()>& text) {
  const Lang current = lang;
  std::map<std::string, std::string> out;
  for (Lang l : {Lang::RU, Lang::EN, Lang::TR}) {
    // Set directly rather than through SetLang, so the platform does not see the passing changes.
    lang = l;
    out[CodeOf(l)] = text();
  }
  lang = current;
  return out;
}

Lang LiteLocalization::GetLang() { return lang; }

// Reads back what CodeOf writes, so a language stored as its code survives the round trip. An
// empty code gives English.
Lang LiteLocalization::FromCode(const std::string& code) {
  if (code == "ru" || code == "Russian" || code == "Ukrainian" || code == "Belarusian") return Lang::RU;
  if (code == "tr" || code == "Turkish") return Lang::TR;
  return Lang::EN;
}

std::string LiteLocalization::Loading() { return Pick("Загрузка...", "Loading...", "Yükleniyor..."); }

std::string LiteLocalization::ConfirmRestart() {
  return Pick("Хотите начать игру с начала?", "Do you want to restart the game?",
              "Oyuna baştan başlamak ister misiniz?");
}

std::string LiteLocalization::CheckInternet() {
  return Pick("Проверьте подключение к интернету.", "Check the connection to the internet.",
              "İnternet bağlantınızı kontrol edin.");
}

std::string LiteLocalization::ConfirmExit() {
  return Pick("Хотите выйти из игры?", "Do you want to quit the game?", "Oyundan çıkmak ister misiniz?");
}

std::string LiteLocalization::OK() { return Pick("Хорошо", "OK", "İyi"); }
std::string LiteLocalization::YES() { return Pick("Да", "Yes", "Evet"); }
std::string LiteLocalization::NO() { return Pick("Нет", "No", "Hayır"); }
std::string LiteLocalization::Score() { return Pick("Счет", "Score", "Hesap"); }
std::string LiteLocalization::Highscore() { return Pick("Рекорд", "Best", "Rekor"); }

// The countdown number is appended, hence the trailing spaces.
std::string LiteLocalization::AdTimer() {
  return Pick("Рекламная пауза через ", "Ad break in ", "Aracılığıyla reklam arası ");
}

// The line break is part of the text in all three languages.
std::string LiteLocalization::ErrorAdLoad() {
  return Pick("Что-то пошло не так.\nНаграда не получена.",
              "Something went wrong.\nThe reward has not been received.",
              "Bir şeyler ters gitti.\nödül alınmadı.");
}

std::string LiteLocalization::SelectAnimal() {
  return Pick("Выбирайте животное на замену", "Choose an animal", "Bir hayvan seçin");
}

std::string LiteLocalization::ConfirmAuth() {
  return Pick("Необходимо авторизоваться, чтобы оценить игру.", "Log in to rate the game.",
              "Oyunu değerlendirmek için giriş yapın.");
}

std::string LiteLocalization::Auth() { return Pick("Авторизоваться", "Log in", "Giriş yap"); }
std::string LiteLocalization::Close() { return Pick("Закрыть", "Close", "Kapat"); }

std::string LiteLocalization::ShowAnimalInfo() {
  return Pick("Отображать информацию о животных", "Display information about animals",
              "Hayvan bilgilerini görüntüle");
}

std::string LiteLocalization::AddShortcut() {
  return Pick("Установить ярлык", "Install shortcut", "Kısayolu ayarla");
}

std::string LiteLocalization::CheckGooglePlayServicesExist() {
  return Pick("Необходимо установить 'GooglePlayИгры'.", "You need to install 'Google Play Games'.",
              "'Google Play Oyunları' yüklemeniz gerekir.");
}

std::string LiteLocalization::Install() { return Pick("Установить", "Install", "Yüklemek"); }
std::string LiteLocalization::Need() { return Pick("Необходимо", "Need", "Gerek"); }
std::string LiteLocalization::Buy() { return Pick("Купить", "Buy", "Almak"); }

std::string LiteLocalization::SuccessAdReward() {
  return Pick("Награда получена!", "The reward has been received!", "Ödül alındı!");
}

// GameManager shows this as a toast once the coins of a pack are added and saved.
std::string LiteLocalization::SuccessPayment() {
  return Pick("Спасибо за покупку!", "Thanks for purchase!", "Satın aldığınız için teşekkürler!");
}

std::string LiteLocalization::FailedPayment() {
  return Pick("Покупка не удалась", "The purchase failed", "Başarısız oldu");
}

std::string LiteLocalization::Shop() { return Pick("Магазин", "Shop", "Mağaza"); }
std::string LiteLocalization::Watch() { return Pick("Смотреть", "Watch", "İzle"); }

std::string LiteLocalization::PackPrice(int pack) {
  // One row per pack, with columns in Pick's order: pack 1 in Turkish is "₺44,99".
  static const char* const prices[][3] = {{"79 ₽", "$0.99", "₺29,99"},
                                          {"129 ₽", "$1.49", "₺44,99"},
                                          {"179 ₽", "$1.99", "₺59,99"},
                                          {"249 ₽", "$2.49", "₺79,99"}};
  // The bounds are checked before the table is indexed, so pack -1 or 4 gives an empty string. The
  // cast keeps the comparison between signed numbers.
  if (pack < 0 || pack >= int(std::size(prices))) return "";
  return Pick(prices[pack][0], prices[pack][1], prices[pack][2]);
}

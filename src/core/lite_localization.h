#pragma once
// The game's interface texts in Russian, English and Turkish. The language is
// chosen once from the platform's language code; every text is a plain choice
// among three built-in strings, so nothing is loaded at run time.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

enum class Lang : int32_t { RU = 0, EN = 1, TR = 2 };

class LiteLocalization {
 public:
  // Set it with SetLang: the platform's own screens (adverts, the games
  // services' panels) then speak the same language.
  static Lang lang;

  static void SetLang(Lang value);
  // Applies FromCode and logs the chosen language.
  static void SetLang(const std::string& code);
  static Lang GetLang();
  // "ru", "Russian", "Ukrainian", "Belarusian" -> RU; "tr", "Turkish" -> TR;
  // anything else -> EN. Case-sensitive.
  static Lang FromCode(const std::string& code);
  // "ru", "en" or "tr"; "en" for a value outside the enumeration.
  static std::string CodeOf(Lang value);
  // A text in each of the three languages, by code ("ru", "en", "tr").
  static std::map<std::string, std::string> InEveryLanguage(const std::function<std::string()>& text);

  static std::string Loading();
  static std::string ConfirmRestart();
  static std::string CheckInternet();
  static std::string ConfirmExit();
  static std::string OK();
  static std::string YES();
  static std::string NO();
  static std::string Score();
  static std::string Highscore();
  static std::string AdTimer();
  static std::string ErrorAdLoad();
  static std::string SelectAnimal();
  static std::string ConfirmAuth();
  static std::string Auth();
  static std::string Close();
  static std::string ShowAnimalInfo();
  static std::string AddShortcut();
  static std::string CheckGooglePlayServicesExist();
  static std::string Install();
  static std::string Need();
  static std::string Buy();
  static std::string SuccessAdReward();
  static std::string SuccessPayment();
  static std::string FailedPayment();
  // The shop's title, the advert offer's button, and the price of coin pack
  // 0 to 3 in the store's local money.
  static std::string Shop();
  static std::string Watch();
  static std::string PackPrice(int pack);
};

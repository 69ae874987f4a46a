/*
 * Checks how a language is chosen, by platform code or by enum value, and which text each provider
 * function then returns. The language is static state of LiteLocalization, so a test sets it first
 * and only then reads a text or GetLang(). Setting it by code resolves the string and writes one
 * log line, which a log capture reads back; setting it by value writes none. The expected texts
 * sit in one table, walked once for the three languages and once for a value outside them.
 */
#include "core/lite_localization.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/log.h"

namespace {

// The language is global; every test starts from the game's default.
class LiteLocalizationTest : public ::testing::Test {
 protected:
  void SetUp() override { LiteLocalization::SetLang(Lang::RU); }
  // Puts RU back after the test too, so a test that ends in TR or in an unknown value leaves
  // nothing behind for other tests in the same process.
  void TearDown() override { LiteLocalization::SetLang(Lang::RU); }
};

struct CodeCase {
  const char* code;
  Lang expected;
};

// The match is exact, so letter case and a trailing space count: "RU", "russian" and "ru " match
// nothing and end in EN, as the empty string and "de" do.
TEST_F(LiteLocalizationTest, CodeRuleMapsPlatformLanguages) {
  const CodeCase cases[] = {
      {"ru", Lang::RU},      {"Russian", Lang::RU}, {"Ukrainian", Lang::RU}, {"Belarusian", Lang::RU},
      {"tr", Lang::TR},      {"Turkish", Lang::TR}, {"en", Lang::EN},        {"", Lang::EN},
      {"RU", Lang::EN},      {"TR", Lang::EN},      {"russian", Lang::EN},   {"de", Lang::EN},
      {"English", Lang::EN}, {"ru ", Lang::EN},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LiteLocalization::FromCode(c.code), c.expected) << "code \"" << c.code << "\"";
  }
}

TEST_F(LiteLocalizationTest, SetLangByCodeLogsOneLine) {
  const struct {
    const char* code;
    Lang expected;
    const char* line;
  } cases[] = {
      {"Ukrainian", Lang::RU, "-->(SET RU)"},
      {"Turkish", Lang::TR, "-->(SET TR)"},
      {"de", Lang::EN, "-->(SET EN)"},
  };
  for (const auto& c : cases) {
    // Set by value, which logs nothing, and before the capture starts, so the one line counted
    // below belongs to the call by code. Starting from RU also means that the TR and EN cases have
    // to change the language to pass.
    LiteLocalization::SetLang(Lang::RU);
    wz::log::Capture capture;
    LiteLocalization::SetLang(std::string(c.code));
    EXPECT_EQ(LiteLocalization::GetLang(), c.expected) << c.code;
    auto lines = capture.lines();
    // Has to stop the test here: with no line captured, lines[0] below would read past the end.
    ASSERT_EQ(lines.size(), 1u) << c.code;
    EXPECT_EQ(lines[0].level, wz::log::Level::Info);
    // The line names the language that was resolved, not the code passed in: "de" logs "-->(SET
    // EN)".
    EXPECT_EQ(lines[0].text, c.line);
  }
}

TEST_F(LiteLocalizationTest, SetLangByValueIsSilent) {
  wz::log::Capture capture;
  LiteLocalization::SetLang(Lang::TR);
  EXPECT_EQ(LiteLocalization::GetLang(), Lang::TR);
  // Reads the static field beside the getter, because both must show the same state.
  EXPECT_EQ(LiteLocalization::lang, Lang::TR);
  EXPECT_TRUE(capture.lines().empty());
}

struct TextCase {
  const char* name;
  // Keeps the provider function, not its result, so the text is fetched anew after each SetLang. A
  // string stored here would stay in the language set when the table was built.
  std::function<std::string()> text;
  const char* ru;
  const char* en;
  const char* tr;
};

// Every text of the provider, in the enumeration's order of languages.
const TextCase kTexts[] = {
    {"Loading", LiteLocalization::Loading, "Загрузка...", "Loading...", "Yükleniyor..."},
    {"ConfirmRestart", LiteLocalization::ConfirmRestart, "Хотите начать игру с начала?",
     "Do you want to restart the game?", "Oyuna baştan başlamak ister misiniz?"},
    {"CheckInternet", LiteLocalization::CheckInternet, "Проверьте подключение к интернету.",
     "Check the connection to the internet.", "İnternet bağlantınızı kontrol edin."},
    {"ConfirmExit", LiteLocalization::ConfirmExit, "Хотите выйти из игры?", "Do you want to quit the game?",
     "Oyundan çıkmak ister misiniz?"},
    {"OK", LiteLocalization::OK, "Хорошо", "OK", "İyi"},
    {"YES", LiteLocalization::YES, "Да", "Yes", "Evet"},
    {"NO", LiteLocalization::NO, "Нет", "No", "Hayır"},
    {"Score", LiteLocalization::Score, "Счет", "Score", "Hesap"},
    {"Highscore", LiteLocalization::Highscore, "Рекорд", "Best", "Rekor"},
    {"AdTimer", LiteLocalization::AdTimer, "Рекламная пауза через ", "Ad break in ",
     "Aracılığıyla reklam arası "},
    {"ErrorAdLoad", LiteLocalization::ErrorAdLoad, "Что-то пошло не так.\nНаграда не получена.",
     "Something went wrong.\nThe reward has not been received.", "Bir şeyler ters gitti.\nödül alınmadı."},
    {"SelectAnimal", LiteLocalization::SelectAnimal, "Выбирайте животное на замену", "Choose an animal",
     "Bir hayvan seçin"},
    {"ConfirmAuth", LiteLocalization::ConfirmAuth, "Необходимо авторизоваться, чтобы оценить игру.",
     "Log in to rate the game.", "Oyunu değerlendirmek için giriş yapın."},
    {"Auth", LiteLocalization::Auth, "Авторизоваться", "Log in", "Giriş yap"},
    {"Close", LiteLocalization::Close, "Закрыть", "Close", "Kapat"},
    {"ShowAnimalInfo", LiteLocalization::ShowAnimalInfo, "Отображать информацию о животных",
     "Display information about animals", "Hayvan bilgilerini görüntüle"},
    {"AddShortcut", LiteLocalization::AddShortcut, "Установить ярлык", "Install shortcut", "Kısayolu ayarla"},
    {"CheckGooglePlayServicesExist", LiteLocalization::CheckGooglePlayServicesExist,
     "Необходимо установить 'GooglePlayИгры'.", "You need to install 'Google Play Games'.",
     "'Google Play Oyunları' yüklemeniz gerekir."},
    {"Install", LiteLocalization::Install, "Установить", "Install", "Yüklemek"},
    {"Need", LiteLocalization::Need, "Необходимо", "Need", "Gerek"},
    {"Buy", LiteLocalization::Buy, "Купить", "Buy", "Almak"},
    {"SuccessAdReward", LiteLocalization::SuccessAdReward, "Награда получена!",
     "The reward has been received!", "Ödül alındı!"},
    {"SuccessPayment", LiteLocalization::SuccessPayment, "Спасибо за покупку!", "Thanks for purchase!",
     "Satın aldığınız için teşekkürler!"},
    {"FailedPayment", LiteLocalization::FailedPayment, "Покупка не удалась", "The purchase failed",
     "Başarısız oldu"},
};

TEST_F(LiteLocalizationTest, TextsFollowTheLanguage) {
  for (const auto& t : kTexts) {
    // The same function is asked in three languages in a row, so a provider that kept its first
    // answer would fail at EN.
    LiteLocalization::SetLang(Lang::RU);
    EXPECT_EQ(t.text(), t.ru) << t.name;
    LiteLocalization::SetLang(Lang::EN);
    EXPECT_EQ(t.text(), t.en) << t.name;
    LiteLocalization::SetLang(Lang::TR);
    EXPECT_EQ(t.text(), t.tr) << t.name;
  }
}

TEST_F(LiteLocalizationTest, UnknownLanguageValueFallsBackToEnglish) {
  // The cast makes a value that is none of RU, EN and TR; each text must still come out, in
  // English.
  LiteLocalization::SetLang(static_cast<Lang>(7));
  for (const auto& t : kTexts) EXPECT_EQ(t.text(), t.en) << t.name;
}

TEST_F(LiteLocalizationTest, TurkishAdErrorHasTwoLines) {
  LiteLocalization::SetLang(Lang::TR);
  const std::string text = LiteLocalization::ErrorAdLoad();
  const auto br = text.find('\n');
  // Guards the arithmetic below: npos + 1 wraps to 0, and the second search would start again from
  // the beginning of the text.
  ASSERT_NE(br, std::string::npos);
  EXPECT_EQ(text.find('\n', br + 1), std::string::npos);
  // Lengths are in bytes: "ödül" has four letters but six bytes in UTF-8, and a substr of 4 would
  // cut the ü in half.
  EXPECT_EQ(text.substr(br + 1, std::string("ödül").size()), "ödül");
}

}  // namespace

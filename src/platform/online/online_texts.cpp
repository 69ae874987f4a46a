/*
 * Looks up a screen text by its OnlineText value and gives it in the app's language. The value is
 * used directly as an index into kTexts, whose rows hold Russian, English and Turkish in that
 * order, and local::InAppLanguage picks the column. Texts with a "{}" go through the second
 * overload, which fills it in after the language is chosen.
 */
#include "platform/online/online_texts.h"

#include "platform/local/stand_in_texts.h"

namespace wz::online {

namespace {

// In the order of OnlineText.
const local::TextRow kTexts[] = {
    {"Достижения", "Achievements", "Başarımlar"},
    {"Таблицы лидеров", "Leaderboards", "Liderlik tabloları"},
    {"Аккаунт", "Account", "Hesap"},
    {"Вы вошли как {}", "Signed in as {}", "{} olarak giriş yapıldı"},
    {"Загрузка...", "Loading...", "Yükleniyor..."},
    {"Достижений пока нет.", "No achievements yet.", "Henüz başarım yok."},
    {"Результатов пока нет.", "No scores yet.", "Henüz skor yok."},
    {"Сервер игры недоступен. Всё сохранено на этом устройстве и будет отправлено позже.",
     "The game's server cannot be reached. Everything is kept on this device and goes up later.",
     "Oyunun sunucusuna ulaşılamıyor. Her şey bu cihazda saklanıyor ve daha sonra gönderilecek."},
    {"Вход не выполнен.", "Not signed in.", "Giriş yapılmadı."},
    {"получено", "unlocked", "kazanıldı"},
    {"не получено", "locked", "kilitli"},
    {"вы", "you", "siz"},
    {"Достижение {}", "Achievement {}", "Başarım {}"},
    {"Закрыть", "Close", "Kapat"},
    {"Назад", "Back", "Geri"},
    {"Ваше имя в таблицах", "Your name on the leaderboards", "Tablolardaki adınız"},
    {"Изменить имя", "Change name", "Adı değiştir"},
    {"Другое устройство", "Another device", "Başka bir cihaz"},
    {"Показать код", "Show a code", "Kod göster"},
    {"Ввести код", "Enter a code", "Kod gir"},
    {"Введите {} на другом устройстве в течение 10 минут: оно войдёт в этот аккаунт.",
     "Enter {} on the other device within 10 minutes: it joins this account.",
     "{} kodunu 10 dakika içinde diğer cihaza girin: bu hesaba katılır."},
    {"Код с другого устройства (это устройство войдёт в его аккаунт)",
     "The code shown on the other device (this device joins its account)",
     "Diğer cihazda gösterilen kod (bu cihaz onun hesabına katılır)"},
    {"Имя: от 1 до 24 знаков", "A name of 1 to 24 characters", "1 ile 24 karakter arası bir ad"},
    {"Готово", "OK", "Tamam"},
    {"Пробел", "Space", "Boşluk"},
    {"Это имя нельзя использовать.", "This name cannot be used.", "Bu ad kullanılamaz."},
    {"Код неверный, уже использован или устарел.", "This code is unknown, used or expired.",
     "Bu kod bilinmiyor, kullanılmış veya süresi dolmuş."},
    {"Устройство вошло в аккаунт.", "This device joined the account.", "Bu cihaz hesaba katıldı."},
    {"Имя сохранено.", "The name is saved.", "Ad kaydedildi."},
    {"Не получилось. Попробуйте позже.", "That did not work. Try again later.",
     "Olmadı. Daha sonra yeniden deneyin."},
};
// TryLater has the value 29, so the table needs 30 rows, and a row too few or too many stops the
// build. Two rows in the wrong order are not noticed here. TryLater has to stay the last value:
// one added after it would not be counted, and its lookup would read past the table.
static_assert(sizeof(kTexts) / sizeof(kTexts[0]) == size_t(OnlineText::TryLater) + 1, "a text for every OnlineText");

}  // namespace

// The index is not checked, so `id` has to be one of the named values.
std::string Text(OnlineText id) { return local::InAppLanguage(kTexts[size_t(id)]); }

// The language is chosen first because the place of "{}" differs: SignedInAs ends with it in
// English and begins with it in Turkish. With AchievementNumber and "3" the English text is
// "Achievement 3".
std::string Text(OnlineText id, const std::string& value) { return local::WithValue(Text(id), value); }

}  // namespace wz::online

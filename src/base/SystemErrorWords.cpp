#include "base/SystemErrorWords.h"

#include <cerrno>
#include <clocale>
#include <cstring>
#include <locale.h>

namespace umbravue::base {

namespace {

// The errors users meet most, said in the program's words.
const char* commonErrorWords(int value)
{
    switch (value) {
    case ENOSPC:
        return "Нет места на диске";
    case EDQUOT:
        return "Превышена дисковая квота";
    case EROFS:
        return "Диск доступен только для чтения";
    case EACCES:
        return "Нет прав доступа";
    case EPERM:
        return "Действие не разрешено";
    case ENOENT:
        return "Нет такого файла или папки";
    case EEXIST:
        return "Файл или папка с таким именем уже существует";
    case EIO:
        return "Ошибка чтения или записи на диске";
    case ENAMETOOLONG:
        return "Слишком длинное имя файла";
    case EMFILE:
    case ENFILE:
        return "Открыто слишком много файлов";
    case EXDEV:
        return "Нельзя перенести на другой диск за один шаг";
    case ENOTDIR:
        return "Часть пути не является папкой";
    case EISDIR:
        return "Это папка, а не файл";
    case ENOTEMPTY:
        return "Папка не пуста";
    default:
        return nullptr;
    }
}

bool startsCyrillic(const char* text)
{
    const auto first = static_cast<unsigned char>(text[0]);
    return first == 0xD0 || first == 0xD1;  // the lead bytes of U+0400 to U+047F in UTF-8
}

// A rarer error of the system: its own words in a Russian locale when one is installed and
// the C library's Russian messages with it, else a Russian text with the number. The locale
// is opened for the message only: errors are rare, and a locale made meanwhile counts.
std::string rareErrorWords(int value)
{
    if (const locale_t russian = ::newlocale(LC_ALL_MASK, "ru_RU.UTF-8", nullptr)) {
        const char* text = ::strerror_l(value, russian);
        std::string reason = text && startsCyrillic(text) ? text : "";
        ::freelocale(russian);
        if (!reason.empty()) return reason;
    }
    return "Ошибка системы номер " + std::to_string(value);
}

}  // namespace

std::string systemErrorWords(int value)
{
    if (const char* words = commonErrorWords(value)) return words;
    return rareErrorWords(value);
}

}  // namespace umbravue::base

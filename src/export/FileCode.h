#pragma once

#include <QString>
#include <array>

namespace core {
class IniFile;
}
namespace db {
class Connection;
}

namespace exportfiles {

// How the eight hexadecimal digits of a file code's CRC-32 are turned into decimal digits. Whoever
// checks a code must use the same arrangement, so it lives in the settings file, section [FileCode]:
//   Order=51738264                       the digit positions (1 to 8) of the CRC text, in the order taken
//   Letters=A=27,B=38,C=49,D=61,E=72,F=83 the two decimal digits that replace each letter digit
// Missing keys take these defaults; a key that is present but malformed is an error, never a guess.
struct FileCodeArrangement {
    std::array<int, 8> order{4, 0, 6, 2, 7, 1, 5, 3}; // 0-based positions
    std::array<QString, 6> letters{QStringLiteral("27"), QStringLiteral("38"), QStringLiteral("49"),
                                   QStringLiteral("61"), QStringLiteral("72"), QStringLiteral("83")};

    static constexpr const char* kSection = "FileCode";
    static constexpr const char* kDefaultOrder = "51738264";
    static constexpr const char* kDefaultLetters = "A=27,B=38,C=49,D=61,E=72,F=83";

    // Throws core::Error naming the key when a present key cannot be read.
    static FileCodeArrangement fromSettings(const core::IniFile& ini);
    static FileCodeArrangement parse(const QString& order, const QString& letters);
};

// The text before the first "-" (empty when there is none): what must not be loaded already.
QString fileCodePrefix(const QString& text);

// True when a loaded main file's name begins with the prefix (an empty prefix matches any register).
bool prefixIsLoaded(db::Connection& connection, const QString& prefix);

// The nine digits "123-456-789" for the text (file name, "-", invoice code): the CRC-32 of its
// Windows-1251 bytes, arranged. An own code other than "79" must be the receiver: the five
// characters after the first "S" (the first five without one); otherwise "000-000-000".
QString fileCode(const QString& text, const QString& ownCode, const FileCodeArrangement& arrangement);

} // namespace exportfiles

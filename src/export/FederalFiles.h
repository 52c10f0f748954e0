#pragma once

#include <QString>
#include <optional>

namespace db {
class Connection;
}

namespace exportfiles {

// The personal-data file of a register for the fund, with the names of both files: from the own
// organisation to the fund "T79", for the register's year and month, with the packet number.
struct PersonalFile {
    QString xml; // the whole file, lines joined by CR LF
    QString fl;  // its name without extension
    QString fl1; // the main file's name without extension
    qint64 nomer = 0;
};

// Nothing when the personal-data header does not belong to the register. A register keeps the
// packet number it was given by an earlier export; otherwise it takes the next one of its period.
std::optional<PersonalFile> personalFile(db::Connection& connection, qint64 idFiles, qint64 idZglvPers,
                                         const QString& ownCode, const QString& ownType);

// The main file of the register in the federal format, with the results of control: the payment
// decision, the accepted sums and the sanctions. Lines joined by CR LF.
QString mainFile(db::Connection& connection, qint64 idFiles, const QString& fl1);

} // namespace exportfiles

#pragma once

#include <QString>
#include <optional>

namespace db {
class Connection;
}

namespace exportfiles {

// The personal-data file of a register for the fund, with the names of both files: from the own
// organisation to the fund "T79" (the fund's own export to the other party of the loaded register),
// for the register's year and month, with the packet number.
struct PersonalFile {
    QString xml; // the whole file on one line, as the server's exportL gives it
    QString fl;  // its name without extension
    QString fl1; // the main file's name without extension
    qint64 nomer = 0;
};

// The file of a personal-data header, sent by the own organisation of the database (OPTIONS and
// MCOD). Nothing when the header or its register is missing. A register keeps the packet number
// it was given by an earlier export; otherwise it takes the next one of its period.
std::optional<PersonalFile> personalFile(db::Connection& connection, qint64 idZglvPers);

// The main file of the register in the federal format, with the results of control: the payment
// decision, the accepted sums and the sanctions. On one line, as the server's functions give it.
QString mainFile(db::Connection& connection, qint64 idFiles, const QString& fl1);

} // namespace exportfiles

#pragma once

#include <QString>
#include <optional>

namespace exportfiles {

// The parts of a register file's name HPiNiPpNp_…: an optional kind letter set in front (DPM…), the
// type letter, the sender (type and code), the receiver, and the tail from the "_" on.
struct ExchangeParts {
    QString prefix, type, sender, receiver, tail;
};

// Nothing when the sender's type is none of T, M, S, the name is too short for the sender's code,
// or no "_" follows it.
std::optional<ExchangeParts> exchangeParts(const QString& loadedName);

// The loaded main file's name with its sender and receiver exchanged, so that the answer goes back
// from the receiver to the sender: HM123456S12345_1901.xml -> HS12345M123456_1901.xml.
std::optional<QString> exchangeSenderReceiver(const QString& loadedName);

// The receiver of the fund's own export of a register loaded under that name: the other party of
// the loaded name (a fund sends to itself nothing). Nothing when the name cannot be read.
std::optional<QString> fundCounterpart(const QString& loadedName, const QString& fund);

} // namespace exportfiles

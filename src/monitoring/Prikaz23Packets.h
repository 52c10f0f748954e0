#pragma once

#include "monitoring/ReturnXml.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace core {
class IniFile;
class Prompter;
} // namespace core
namespace db {
class Connection;
}

namespace monitoring {

// The six reference packets of order No. 23: each the whole current content of one reference
// table as one file of a fixed name. No journal, no period, no stamp.
enum class Prikaz23Packet { Otdmo, Kusmov, Kusmoz, Bzst, Zupr, Slk };

struct PacketElement {
    QString tag;
    ValueKind kind;
};

struct PacketInfo {
    Prikaz23Packet packet;
    QString button;   // the dialog's button text
    QString type;     // the packet's `type`
    QString fileName; // the file written
    QString query;    // its statement in the catalogue
    QList<PacketElement> elements;
};

class Prikaz23Packets {
public:
    explicit Prikaz23Packets(db::Connection& connection);

    // For tests: the date written into the header (default: today).
    void setToday(std::function<QDate()> today) { today_ = std::move(today); }

    static const QList<PacketInfo>& packets();
    static const PacketInfo& info(Prikaz23Packet packet);
    // By the packet type ("OTDMO"), without regard to case; nothing when there is no such packet.
    static std::optional<Prikaz23Packet> byType(const QString& type);

    QByteArray document(Prikaz23Packet packet) const;
    // The file into the folder and, for "SLK", the same file into `copyFolder` when one is given
    // (after the first). Returns the paths written.
    QStringList write(Prikaz23Packet packet, const QString& folder, const QString& copyFolder = {}) const;

    // The button: the folder dialog with no folder preselected (the settings file keeps none),
    // the file, "OK". False when cancelled. The copy of "SLK" goes to the folder of [Directory]
    // Prikaz23SLK, by default the root of drive C on Windows and none elsewhere.
    bool command(Prikaz23Packet packet, core::Prompter& prompter, core::IniFile& ini) const;

private:
    db::Connection& connection_;
    std::function<QDate()> today_;
};

} // namespace monitoring

#pragma once

#include "core/Value.h"
#include "db/Connection.h"

#include <QList>
#include <QStringList>
#include <random>

namespace testing_support {

// One PERS row and the policies of its entries, as the identification tests write them.
struct TestPerson {
    core::Value fam, im, ot, dr;
    core::Value docser, docnum, snils;
    core::Value identify;
    QList<std::pair<core::Value, core::Value>> policies; // (SPOLIS, NPOLIS), one entry each
};

// Inserts the persons in order (ID_PERS ascending) and returns their ids.
QList<qint64> insertPersons(db::Connection& c, const QList<TestPerson>& persons);
QList<core::Value> identifies(db::Connection& c); // by ID_PERS

// Persons built to collide: tiny pools of names and birth dates, null patronymics, shared
// documents, SNILS and policies, some persons numbered already (numbers shared between them).
QList<TestPerson> collidingPersons(std::mt19937& random, int count);

} // namespace testing_support

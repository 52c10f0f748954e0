#pragma once

#include "core/Value.h"

#include <QList>
#include <QString>
#include <initializer_list>
#include <utility>

namespace db {

// Values for a statement's named parameters (":NAME"), matched without regard to case.
class Params {
public:
    Params() = default;
    Params(std::initializer_list<std::pair<QString, core::Value>> values);

    Params& set(const QString& name, const core::Value& value);
    const core::Value* find(QStringView name) const; // nullptr when not given
    bool isEmpty() const { return values_.isEmpty(); }

private:
    QList<std::pair<QString, core::Value>> values_;
};

// A statement's text with ":NAME" placeholders replaced by "?", and the names in order of use.
// Placeholders inside quotes, brackets and comments are left alone.
struct PositionalStatement {
    QString text;
    QStringList names;
};
PositionalStatement toPositional(const QString& sql);
// The statements of a batch split at ";" outside literals and comments (for drivers that take
// one statement at a time). A trigger body with ";" inside is not supported here.
QStringList splitStatements(const QString& sql);
// The distinct parameter names of a statement, upper-cased, in order of first use.
QStringList parameterNames(const QString& sql);

} // namespace db

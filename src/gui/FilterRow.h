#pragma once

#include <QObject>
#include <QStringList>

namespace gui {

// What the user typed in a grid's filter row, one text per grid column, and the complaint about a
// cell whose text the column cannot take. Shared by the headers that show the row (the frozen
// columns have a header of their own).
class FilterRow : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void resize(int columns);
    int size() const { return int(texts_.size()); }
    QString text(int column) const { return column < texts_.size() ? texts_[column] : QString(); }
    QString error(int column) const { return column < errors_.size() ? errors_[column] : QString(); }
    void setText(int column, const QString& text);
    void setError(int column, const QString& error);
    void clear();
    // The user pressed Enter in a cell of the row.
    void confirm() { emit confirmed(); }

signals:
    void textChanged(int column);
    void errorChanged(int column);
    void confirmed();

private:
    QStringList texts_;
    QStringList errors_;
};

} // namespace gui

#include "gui/FilterRow.h"

namespace gui {

void FilterRow::resize(int columns)
{
    texts_.resize(columns);
    errors_.resize(columns);
}

void FilterRow::setText(int column, const QString& text)
{
    if (column < 0 || column >= texts_.size() || texts_[column] == text)
        return;
    texts_[column] = text;
    emit textChanged(column);
    setError(column, {}); // a changed text is judged again when it is applied
}

void FilterRow::setError(int column, const QString& error)
{
    if (column < 0 || column >= errors_.size() || errors_[column] == error)
        return;
    errors_[column] = error;
    emit errorChanged(column);
}

void FilterRow::clear()
{
    for (int c = 0; c < texts_.size(); ++c) {
        setText(c, {});
        setError(c, {});
    }
}

} // namespace gui

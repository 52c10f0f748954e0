#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace gui {

// The line under a grid whose rows come in the background: a busy bar, how many rows have come,
// and "Отмена"; after an interrupted fetch only the note that the list is incomplete stays.
class FetchBar : public QWidget {
    Q_OBJECT
public:
    explicit FetchBar(QWidget* parent = nullptr);

    void start();
    void rows(int count);
    void done();
    void interrupted(int count);

    QPushButton* cancelButton() const { return cancel_; }
    QLabel* label() const { return label_; }

signals:
    void cancelClicked();

private:
    QProgressBar* bar_;
    QLabel* label_;
    QPushButton* cancel_;
};

} // namespace gui

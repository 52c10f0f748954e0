#include "gui/FetchBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>

namespace gui {

namespace {

QString count(int n)
{
    return QLocale(QLocale::Russian, QLocale::Russia).toString(n);
}

} // namespace

FetchBar::FetchBar(QWidget* parent)
    : QWidget(parent)
    , bar_(new QProgressBar(this))
    , label_(new QLabel(this))
    , cancel_(new QPushButton(QStringLiteral("Отмена"), this))
{
    setObjectName(QStringLiteral("fetchBar"));
    bar_->setObjectName(QStringLiteral("fetchProgress"));
    label_->setObjectName(QStringLiteral("fetchStatus"));
    cancel_->setObjectName(QStringLiteral("fetchCancel"));
    bar_->setRange(0, 0); // the number of rows is not known until the last one has come
    bar_->setMaximumWidth(200);
    bar_->setMaximumHeight(16);
    bar_->setTextVisible(false);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(bar_);
    layout->addWidget(label_, 1);
    layout->addWidget(cancel_);
    connect(cancel_, &QPushButton::clicked, this, &FetchBar::cancelClicked);
    hide();
}

void FetchBar::start()
{
    bar_->show();
    cancel_->show();
    cancel_->setEnabled(true);
    label_->setText(QStringLiteral("Выполняется запрос…"));
    show();
}

void FetchBar::rows(int n)
{
    label_->setText(QStringLiteral("Загружено записей: %1").arg(count(n)));
}

void FetchBar::done()
{
    hide();
}

void FetchBar::interrupted(int n)
{
    bar_->hide();
    cancel_->hide();
    label_->setText(QStringLiteral("Загрузка прервана: показано записей %1, список неполон").arg(count(n)));
    show();
}

} // namespace gui

#include "gui/GridFooter.h"

#include "gui/GridHeader.h"
#include "gui/GridView.h"
#include "gui/ResultModel.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>

namespace gui {

GridFooter::GridFooter(GridView* view, ResultModel* model, QWidget* parent)
    : QWidget(parent)
    , view_(view)
    , model_(model)
{
    auto repaint = [this] { update(); };
    connect(view_->horizontalHeader(), &QHeaderView::sectionResized, this, repaint);
    connect(view_->horizontalHeader(), &QHeaderView::sectionMoved, this, repaint);
    connect(view_->horizontalScrollBar(), &QAbstractSlider::valueChanged, this, repaint);
    connect(model_, &QAbstractItemModel::modelReset, this, repaint);
}

QSize GridFooter::sizeHint() const
{
    return {100, fontMetrics().height() + 8};
}

void GridFooter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    const QHeaderView* header = view_->horizontalHeader();
    // Columns start where the view's viewport starts, below the record numbers.
    const int origin = view_->mapTo(parentWidget(), view_->viewport()->pos()).x() - x();
    const int frozenRight = view_->frozenWidth();
    auto paintColumn = [&](int logical, int left) {
        const QRect cell(origin + left, 0, header->sectionSize(logical), height() - 1);
        p.setPen(palette().mid().color());
        p.drawRect(cell);
        const QString text = model_->footerText(logical);
        if (!text.isEmpty()) {
            p.setPen(palette().windowText().color());
            p.drawText(cell.adjusted(3, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter, text);
        }
    };
    p.save();
    p.setClipRect(QRect(origin + frozenRight, 0, width(), height()));
    for (int v = view_->frozenColumns(); v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (!header->isSectionHidden(logical))
            paintColumn(logical, header->sectionViewportPosition(logical));
    }
    p.restore();
    int left = 0;
    for (int v = 0; v < view_->frozenColumns() && v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (header->isSectionHidden(logical))
            continue;
        paintColumn(logical, left);
        left += header->sectionSize(logical);
    }
}

} // namespace gui

#pragma once

#include <QWidget>

namespace gui {

class GridView;
class ResultModel;

// The footer row of a result grid: the sums a screen asked for, under their columns.
class GridFooter : public QWidget {
    Q_OBJECT
public:
    GridFooter(GridView* view, ResultModel* model, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GridView* view_;
    ResultModel* model_;
};

} // namespace gui

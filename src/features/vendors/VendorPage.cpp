/*
 * Layout helpers shared by the vendor screens: a scrolling sheet column, a number field and a list
 * that grows with its rows. In each, Qt parents own the widgets created, so callers don't delete
 * them.
 */
#include "features/vendors/VendorPage.h"

#include "i18n/Strings.h"
#include "ui/models/LiveListView.h"
#include "ui/models/RowDelegate.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace zanvo::features::vendors {

using namespace zanvo::ui;

namespace {

// A scroll area that asks for its content's whole size (QScrollArea caps its hint at a few
// dozen lines), so a sheet opens as tall as its form and scrolls only in a short window.
class SheetScroll : public QScrollArea {
public:
  using QScrollArea::QScrollArea;
  // The frame takes its width on both sides, so it is added twice: a frame of 1 around a 300 by
  // 400 form asks for 302 by 402.
  QSize sizeHint() const override {
    const int f = 2 * frameWidth();
    return widget() ? widget()->sizeHint() + QSize(f, f) : QScrollArea::sizeHint();
  }
};
}  // namespace

QVBoxLayout* scrollingSheetColumn(QWidget* sheet) {
  auto* outer = new QVBoxLayout(sheet);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new SheetScroll(sheet);
  scroll->setObjectName("sheetScroll");
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* body = new QWidget(scroll);
  auto* lay = new QVBoxLayout(body);
  lay->setContentsMargins(space::xxl, space::sm, space::xxl, space::xxl);
  lay->setSpacing(space::md);
  scroll->setWidget(body);
  outer->addWidget(scroll);
  return lay;
}

// Both patterns match empty text, so the field can be cleared and the caller has to handle a
// blank. The validator is a child of the field and goes with it.
QLineEdit* makeNumberField(bool decimal, QWidget* parent) {
  auto* f = new QLineEdit(parent);
  const QRegularExpression re(decimal ? QStringLiteral("[0-9.]*") : QStringLiteral("[0-9]*"));
  f->setValidator(new QRegularExpressionValidator(re, f));
  f->setInputMethodHints(decimal ? Qt::ImhFormattedNumbersOnly : Qt::ImhDigitsOnly);
  return f;
}

// The list must already have its model, as the connections are made to that object and don't
// follow a later setModel(). The delegate is captured as a raw pointer and must live as long as
// the view gets these signals.
void fitListToRows(LiveListView* view, RowDelegate* delegate) {
  QListView* list = view->list();
  list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto fit = [view, list, delegate] {
    // An empty list keeps the height of one row. With 3 rows of 56 and a frame of 1, the height is
    // 3 * 56 + 2 = 170.
    const int rows = std::max(1, list->model() ? list->model()->rowCount() : 0);
    view->setFixedHeight(rows * delegate->rowHeight(list->font()) + 2 * list->frameWidth());
  };
  QAbstractItemModel* model = list->model();
  QObject::connect(model, &QAbstractItemModel::rowsInserted, view, fit);
  QObject::connect(model, &QAbstractItemModel::rowsRemoved, view, fit);
  QObject::connect(model, &QAbstractItemModel::modelReset, view, fit);
  QObject::connect(model, &QAbstractItemModel::layoutChanged, view, fit);
  fit();
}

}  // namespace zanvo::features::vendors

/*
 * Keeps a stack of four pages in step with a list model. Both model signals lead to update(),
 * which reads the model's error, row count and loading state afresh and picks the page, so no page
 * state is carried from one signal to the next except the last error shown. The setters that swap
 * a page end in update() too, because removing a page can change which one is current. Clicks and
 * keyboard activation on the list leave as rowTapped with the row number.
 */
#include "ui/models/LiveListView.h"

#include "core/errors/UserFacingError.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ClearLayout.h"
#include "ui/widgets/ErrorViews.h"
#include "ui/widgets/Skeleton.h"

#include <QLabel>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zanvo::ui {

void setUpListView(QListView* view, bool grid) {
  view->setFrameShape(QFrame::NoFrame);
  view->setSelectionMode(QAbstractItemView::NoSelection);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  view->verticalScrollBar()->setSingleStep(24);
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view->setMouseTracking(true);
  view->viewport()->setAttribute(Qt::WA_Hover);
  view->viewport()->setAutoFillBackground(false);
  view->setAutoFillBackground(false);
  // The view takes one item's size as the size of all, so the delegate must give the same size for
  // every row.
  view->setUniformItemSizes(true);
  // Long lists are laid out a batch at a time instead of all at once.
  view->setLayoutMode(QListView::Batched);
  view->setBatchSize(200);
  view->setCursor(Qt::PointingHandCursor);
  if (grid) {
    view->setViewMode(QListView::ListMode);
    view->setFlow(QListView::LeftToRight);
    view->setWrapping(true);
    // Lays the cells out again on each resize, so the number of columns follows the width.
    view->setResizeMode(QListView::Adjust);
  }
}

LiveListView::LiveListView(LiveListModelBase* model, QAbstractItemDelegate* delegate, QWidget* parent, bool grid)
    : QWidget(parent), model_(model) {
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  stack_ = new QStackedWidget(this);
  lay->addWidget(stack_);

  placeholder_ = new SkeletonList(7, false, stack_);
  errorPage_ = new QWidget(stack_);
  new QVBoxLayout(errorPage_);
  empty_ = new QWidget(stack_);
  auto* el = new QVBoxLayout(empty_);
  emptyLabel_ = plainLabel({}, empty_);
  emptyLabel_->setObjectName("listEmpty");
  emptyLabel_->setAlignment(Qt::AlignCenter);
  emptyLabel_->setWordWrap(true);
  emptyLabel_->setContentsMargins(16, 32, 16, 32);
  setTextRole(emptyLabel_, TextRole::muted);
  el->addWidget(emptyLabel_);
  el->addStretch(1);
  list_ = new QListView(stack_);
  list_->setObjectName("liveList");
  setUpListView(list_, grid);
  list_->setModel(model);
  list_->setItemDelegate(delegate);
  // The order here sets the page indexes: placeholder 0, error 1, empty 2, list 3. The setters
  // insert their replacements at 0 and 2 to keep it.
  for (QWidget* w : {placeholder_, errorPage_, empty_, static_cast<QWidget*>(list_)}) stack_->addWidget(w);

  connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) { emit rowTapped(i.row()); });
  connect(list_, &QListView::activated, this, [this](const QModelIndex& i) {
    // Styles that activate on a single click send clicked too.
    if (!style()->styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick, nullptr, list_)) emit rowTapped(i.row());
  });
  connect(model, &LiveListModelBase::refreshed, this, &LiveListView::update);
  connect(model, &LiveListModelBase::statusChanged, this, &LiveListView::update);
  // The model may hold rows or an error before the signals are connected, so the first page is
  // chosen at once.
  update();
}

void LiveListView::setPlaceholder(QWidget* placeholder) {
  // removeWidget only takes the page out of the stack, so the old one has to be deleted
  // separately.
  stack_->removeWidget(placeholder_);
  placeholder_->deleteLater();
  placeholder_ = placeholder;
  stack_->insertWidget(0, placeholder_);
  update();
}

QSize LiveListView::sizeHint() const {
  const QWidget* page = stack_->currentWidget();
  return page ? page->sizeHint() : QWidget::sizeHint();
}

void LiveListView::setEmptyText(const QString& text) { emptyLabel_->setText(text); }

void LiveListView::setEmptyWidget(QWidget* empty) {
  stack_->removeWidget(empty_);
  empty_->deleteLater();
  empty_ = empty;
  // The label is a child of the old empty page and is deleted with it.
  emptyLabel_ = nullptr;
  stack_->insertWidget(2, empty_);
  update();
}

void LiveListView::update() {
  Shown next = Shown::list;
  // An error wins even when the model still has rows. Rows win over loading, so a reload with 5
  // rows on screen keeps the list and does not go back to the placeholder.
  if (model_->hasError()) next = Shown::error;
  else if (model_->rowCount() == 0) next = model_->isLoading() ? Shown::placeholder : Shown::empty;
  // Exception pointers compare by identity, so a repeated signal for the same error keeps the card
  // that is there, while a new exception or a return to the error page builds a new one. This test
  // needs the old shown_, which is why that is set further down.
  if (next == Shown::error && (shown_ != Shown::error || model_->error() != shownError_)) {
    shownError_ = model_->error();
    auto* l = errorPage_->layout();
    clearLayout(l);
    const auto e = model_->error();
    // A model can report an error by text alone; the text is then wrapped in an exception so that
    // both kinds go through describeForUser.
    auto* card = new ErrorCard(e ? describeForUser(e) : describeForUser(std::runtime_error(model_->errorText().toStdString())),
                               errorPage_);
    l->addWidget(card);
    static_cast<QVBoxLayout*>(l)->addStretch(1);
  }
  shown_ = next;
  QWidget* page = next == Shown::placeholder ? placeholder_ : next == Shown::error ? errorPage_
                : next == Shown::empty     ? empty_       : static_cast<QWidget*>(list_);
  stack_->setCurrentWidget(page);
}

}  // namespace zanvo::ui

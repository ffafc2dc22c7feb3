#include "features/reports/ArchiveDialogs.h"

#include "i18n/Strings.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/InkHeight.h"
#include "ui/widgets/ModalOverlay.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace zanvo::features::reports {

using namespace zanvo::ui;

QWidget* showArchiveOffline(std::function<void()> closed) {
  auto* content = new QWidget;
  content->setObjectName("archiveOfflineDialog");
  auto* lay = new QVBoxLayout(content);
  lay->setContentsMargins(space::xxl, space::xxl, space::xxl, space::lg);
  lay->setSpacing(space::md);
  auto* title = makeLabel(t().reports.archiveOffline, TextRole::titleLarge, content);
  title->setObjectName("archiveOfflineTitle");
  title->setWordWrap(true);
  lay->addWidget(title);
  auto* body = makeLabel(t().reports.archiveOfflineBody, TextRole::bodyLarge, content);
  body->setObjectName("archiveOfflineBody");
  body->setWordWrap(true);
  lay->addWidget(body);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  auto* close = new QPushButton(t().common.close, content);
  close->setObjectName("archiveOfflineClose");
  setVariant(close, "filled");
  close->setMinimumWidth(96);
  keepInkHeight(close);
  row->addWidget(close);
  lay->addLayout(row);
  auto* overlay = ModalOverlay::show(content, {}, nullptr);
  if (!overlay) {
    delete content;
    if (closed) closed();
    return nullptr;
  }
  overlay->onClosed([closed](const QVariant&) {
    if (closed) closed();
  });
  QObject::connect(close, &QPushButton::clicked, content, [content] { ModalOverlay::closeWith(content); });
  close->setFocus();
  return content;
}

ArchiveProgressDialog::ArchiveProgressDialog(QWidget* parent) : QWidget(parent) {
  setObjectName("archiveProgressDialog");
  auto* lay = new QHBoxLayout(this);
  lay->setContentsMargins(space::xxl, space::xl, space::xxl, space::xl);
  lay->setSpacing(space::lg);
  lay->addWidget(new Spinner(28, this), 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(space::xs);
  auto* working = makeLabel(t().reports.archiveWorking, TextRole::bodyLarge, this);
  working->setObjectName("archiveWorking");
  working->setWordWrap(true);
  texts->addWidget(working);
  progress_ = makeLabel(QString(), TextRole::bodySmall, this);
  progress_->setObjectName("archiveProgress");
  setTextColor(progress_, ColorRole::secondary);
  progress_->hide();
  texts->addWidget(progress_);
  lay->addLayout(texts, 1);
}

ArchiveProgressDialog* ArchiveProgressDialog::open() {
  auto* dialog = new ArchiveProgressDialog;
  auto* overlay =
      ModalOverlay::show(dialog, ModalOverlay::Options{.centered = true, .maxWidth = 420, .dismissOnScrim = false});
  if (!overlay) {
    delete dialog;
    return nullptr;
  }
  // Installed after the overlay's own filter, so it sees the back keys first and keeps them
  // from closing the dialog while the download runs.
  qApp->installEventFilter(dialog);
  return dialog;
}

bool ArchiveProgressDialog::eventFilter(QObject* o, QEvent* e) {
  if (finishing_) return false;
  auto* w = qobject_cast<QWidget*>(o);
  if (!w || w->window() != window()) return false;
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    const bool back = k->key() == Qt::Key_Escape || (k->key() == Qt::Key_Left && k->modifiers() == Qt::AltModifier) ||
                      k->key() == Qt::Key_Back;
    return back;
  }
  if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease) {
    auto* m = static_cast<QMouseEvent*>(e);
    return m->button() == Qt::BackButton;
  }
  return false;
}

void ArchiveProgressDialog::setProgress(const ArchiveProgress& progress) {
  progress_->setVisible(progress.sales > 0);
  progress_->setText(t().reports.archiveProgress(
      {.sales = QString::number(progress.sales), .items = QString::number(progress.items)}));
}

QString ArchiveProgressDialog::progressText() const { return progress_->isHidden() ? QString() : progress_->text(); }

void ArchiveProgressDialog::finish() {
  if (finishing_) return;
  finishing_ = true;
  qApp->removeEventFilter(this);
  ModalOverlay::closeWith(this);
}

}  // namespace zanvo::features::reports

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
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace zanvo::features::reports {

using namespace zanvo::ui;

namespace {

// A line of text that keeps the height its ink needs (a Nastaliq line reaches far above and
// below the font's line), so the dialog's size hint is right before the dialog is placed.
QLabel* dialogLine(const QString& text, TextRole role, const char* name, QWidget* parent) {
  auto* l = makeLabel(text, role, parent);
  l->setObjectName(name);
  l->ensurePolished();
  const QFontMetrics fm(l->font());
  l->setMinimumHeight(std::max(fm.height(), fm.boundingRect(text).height()) + 2);
  return l;
}

// A title, a wrapped body and buttons at the end. The room above the buttons gives way first
// when the box comes out a little short, so the wrapped body is never cut.
QWidget* messageDialog(const QString& title, const QString& body, const char* name, const char* titleName,
                       const char* bodyName) {
  auto* content = new QWidget;
  content->setObjectName(name);
  auto* lay = new QVBoxLayout(content);
  lay->setContentsMargins(space::xxl, space::xxl, space::xxl, space::lg);
  lay->setSpacing(space::md);
  auto* t1 = makeLabel(title, TextRole::titleLarge, content);
  t1->setObjectName(titleName);
  t1->setWordWrap(true);
  lay->addWidget(t1);
  auto* b = makeLabel(body, TextRole::bodyLarge, content);
  b->setObjectName(bodyName);
  b->setWordWrap(true);
  b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  t1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  lay->addWidget(b);
  lay->addItem(new QSpacerItem(0, space::xl, QSizePolicy::Minimum, QSizePolicy::Preferred));
  return content;
}

QPushButton* dialogButton(const QString& text, const char* name, const char* variant, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  setVariant(button, variant);
  button->setMinimumWidth(96);
  keepInkHeight(button);
  return button;
}

}  // namespace

QWidget* showArchiveOffline(std::function<void()> closed) {
  QWidget* content = messageDialog(t().reports.archiveOffline, t().reports.archiveOfflineBody, "archiveOfflineDialog",
                                   "archiveOfflineTitle", "archiveOfflineBody");
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  auto* close = dialogButton(t().common.close, "archiveOfflineClose", "filled", content);
  row->addWidget(close);
  static_cast<QVBoxLayout*>(content->layout())->addLayout(row);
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

QWidget* askArchiveDownload(std::function<void(bool)> answer) {
  const auto& r = t().reports;
  QWidget* content = messageDialog(r.archiveTitle, r.archiveBody, "archivePrompt", "archivePromptTitle",
                                   "archivePromptBody");
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  auto* no = dialogButton(t().common.cancel, "archiveCancel", "text", content);
  auto* yes = dialogButton(r.archiveDownload, "archiveDownload", "filled", content);
  row->addWidget(no);
  row->addWidget(yes);
  static_cast<QVBoxLayout*>(content->layout())->addLayout(row);
  auto* overlay = ModalOverlay::show(content, {}, nullptr);
  if (!overlay) {
    delete content;
    if (answer) answer(false);
    return nullptr;
  }
  overlay->onClosed([answer](const QVariant& result) {
    if (answer) answer(result.toBool());
  });
  QObject::connect(no, &QPushButton::clicked, content, [content] { ModalOverlay::closeWith(content, false); });
  QObject::connect(yes, &QPushButton::clicked, content, [content] { ModalOverlay::closeWith(content, true); });
  yes->setFocus();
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
  texts->addWidget(dialogLine(t().reports.archiveWorking, TextRole::bodyLarge, "archiveWorking", this));
  // The progress line keeps its room from the start (empty until a sale arrives), so the
  // dialog does not need placing again when it fills.
  progress_ = dialogLine(t().reports.archiveProgress({.sales = QStringLiteral("0000"), .items = QStringLiteral("0000")}),
                         TextRole::bodySmall, "archiveProgress", this);
  progress_->clear();
  setTextColor(progress_, ColorRole::secondary);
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
  // Closing the window would leave the download half done behind a closed program.
  if (e->type() == QEvent::Close && w == window()) {
    e->ignore();
    return true;
  }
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
  if (progress.sales <= 0) {
    progress_->clear();
    return;
  }
  // Counts grouped in threes, as amounts are: "12,400 sales" reads at a glance.
  const QLocale grouped(QLocale::English);
  progress_->setText(t().reports.archiveProgress(
      {.sales = grouped.toString(qint64(progress.sales)), .items = grouped.toString(qint64(progress.items))}));
}

QString ArchiveProgressDialog::progressText() const { return progress_->text(); }

void ArchiveProgressDialog::finish() {
  if (finishing_) return;
  finishing_ = true;
  qApp->removeEventFilter(this);
  ModalOverlay::closeWith(this);
}

}  // namespace zanvo::features::reports

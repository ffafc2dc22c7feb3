/*
 * Puts a content widget in a box above a root widget and keeps keys from whatever lies below until
 * the layer closes. The static show() builds and focuses the layer; input then arrives through a
 * filter on the whole application. Scrim clicks, back keys and the content's own buttons all end
 * in close(), which hands the focus on before it reports the result. The confirmation dialog is
 * ordinary content whose buttons close the overlay with false or true.
 */
#include "ui/widgets/ModalOverlay.h"

#include "ui/theme/Theme.h"
#include "ui/widgets/Overlay.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace zanvo::ui {

ModalOverlay::ModalOverlay(QWidget* root, QWidget* content, Options options)
    : QWidget(root), content_(content), options_(options) {
  setObjectName("modalOverlay");
  setAttribute(Qt::WA_DeleteOnClose);
  box_ = new QFrame(this);
  box_->setObjectName("modalBox");
  if (options.centered) {
    setSurface(box_, Surface::card);
    setRadius(box_, 16);
  } else {
    setSurface(box_, Surface::page);
  }
  auto* lay = new QVBoxLayout(box_);
  lay->setContentsMargins(0, 0, 0, 0);
  content->setParent(box_);
  lay->addWidget(content);
  root->installEventFilter(this);
  // Keys are looked at before anything in the window sees them (filters installed later run
  // first), so the page's own back handling never runs while the overlay is open.
  qApp->installEventFilter(this);
  relayout();
}

// Without a root this returns null before touching `content`, which then still belongs to the
// caller; otherwise the box becomes its parent.
ModalOverlay* ModalOverlay::show(QWidget* content, Options options, QWidget* root) {
  if (!root) root = overlayRoot();
  if (!root) return nullptr;
  // Read first, because the setFocus() on the content below moves the focus away.
  QWidget* before = QApplication::focusWidget();
  auto* o = new ModalOverlay(root, content, options);
  if (before && before->window() == root->window()) o->focusBefore_ = before;
  // The base class is named because the static show() hides QWidget::show().
  o->QWidget::show();
  o->relayout();  // again once styled: the border and the fonts are known only now
  o->raise();
  content->setFocus();
  return o;
}

ModalOverlay* ModalOverlay::of(QWidget* w) {
  for (QWidget* p = w; p; p = p->parentWidget())
    if (auto* o = qobject_cast<ModalOverlay*>(p)) return o;
  return nullptr;
}

// Lets content close its layer without holding a pointer to it; outside an overlay nothing
// happens.
void ModalOverlay::closeWith(QWidget* w, const QVariant& result) {
  if (auto* o = of(w)) o->close(result);
}

// The closing_ flag makes the result go out once, even when a handler of it calls close() again.
// Deletion is deferred because the call often comes from this object's own event filter or from a
// click on a button inside it.
void ModalOverlay::close(const QVariant& result) {
  if (closing_) return;
  closing_ = true;
  qApp->removeEventFilter(this);
  if (parentWidget()) parentWidget()->removeEventFilter(this);
  hide();
  // Before the answer: a layer the answer opens takes the focus after this.
  returnFocusBelow(parentWidget(), focusBefore_);
  emit closed(result);
  if (onClosed_) onClosed_(result);
  deleteLater();
}

// The closing layer must be hidden before this runs, or the search would find it again as the
// topmost one. With a sheet and then an overlay over the root, closing the overlay skips it as
// hidden and focuses the sheet. If no layer is left, the focus is not touched.
void returnFocusBelow(QWidget* root, QWidget* before) {
  if (!root) return;
  if (before && before->isVisible() && before->window() == root->window()) {
    before->setFocus(Qt::OtherFocusReason);
    return;
  }
  // Children are kept in stacking order: the last one shown is on top.
  const QObjectList& children = root->children();
  for (auto it = children.crbegin(); it != children.crend(); ++it) {
    auto* w = qobject_cast<QWidget*>(*it);
    if (!w || !w->isVisible()) continue;
    if (auto* sheet = qobject_cast<BottomSheet*>(w)) {
      sheet->setFocus(Qt::OtherFocusReason);
      return;
    }
    if (auto* overlay = qobject_cast<ModalOverlay*>(w)) {
      overlay->content()->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
}

void ModalOverlay::relayout() {
  QWidget* root = parentWidget();
  if (!root) return;
  setGeometry(root->rect());
  if (!options_.centered) {
    box_->setGeometry(rect());
    return;
  }
  // The cap applies only where the page margins leave room for it: with maxWidth 440 in a root
  // 1000 wide the box starts at (1000 - 440) / 2 = 280.
  const int w = std::min(options_.maxWidth, width() - 2 * space::page);
  // The layout measures the inside of the box; the box's styled border comes on top of it.
  const int frameW = box_->width() - box_->contentsRect().width();
  const int frameH = box_->height() - box_->contentsRect().height();
  // heightForWidth() gives -1 when nothing in the layout wraps; the box's size hint is used then.
  const int inner = box_->layout()->heightForWidth(w - frameW);
  const int h = std::min(inner > 0 ? inner + frameH : box_->sizeHint().height(), height() - 2 * space::page);
  box_->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
}

// Sees the events of every object in the application, so each branch first checks that the target
// belongs here. Returning true swallows the event.
bool ModalOverlay::eventFilter(QObject* o, QEvent* e) {
  if (closing_) return false;
  if (o == parentWidget() && e->type() == QEvent::Resize) {
    relayout();
    return false;
  }
  if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::BackButton) {
    auto* w = qobject_cast<QWidget*>(o);
    if (w && w->window() == window()) {
      close();
      return true;
    }
  }
  if (e->type() != QEvent::KeyPress) return false;
  auto* w = qobject_cast<QWidget*>(o);
  // A key press passes through the QWindow before it reaches the focus widget. The window is no
  // QWidget, so that first pass is let through and the key is judged on the second.
  if (!w || w->window() != window()) return false;
  // A sheet opened from the overlay handles its own keys.
  if (auto* sheet = BottomSheet::of(w); sheet && sheet->parentWidget() == parentWidget() && sheet->isVisible())
    return false;
  auto* k = static_cast<QKeyEvent*>(e);
  const bool back = (k->key() == Qt::Key_Escape && k->modifiers() == Qt::NoModifier) ||
                    (k->key() == Qt::Key_Left && k->modifiers() == Qt::AltModifier);
  if (back) {
    // A held key is swallowed but does not close, so the Esc that closed a layer above cannot also
    // close this one by repeating.
    if (!k->isAutoRepeat()) close();
    return true;
  }
  if (!isAncestorOf(w)) return true;  // nothing below the overlay takes keys while it is open
  if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::NoModifier) {
    // Outside a QDialog a push button is not auto-default, so Enter is turned into a click here.
    // The click may close the overlay, which still exists on return thanks to deleteLater().
    if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->isEnabled()) {
      b->click();
      return true;
    }
  }
  return false;
}

// A press that the box's children ignore travels up to the overlay, hence the test against the
// box. When the content fills the window, no point lies outside it.
void ModalOverlay::mousePressEvent(QMouseEvent* e) {
  if (options_.dismissOnScrim && !box_->geometry().contains(e->pos())) close();
}

void ModalOverlay::paintEvent(QPaintEvent*) {
  if (!options_.centered) return;
  QPainter p(this);
  p.fillRect(rect(), QColor(0, 0, 0, 90));
}

// Looks at direct children only. A layer that is closing is already hidden and no longer counts,
// though its deletion is still pending.
bool modalOpen(QWidget* root) {
  if (!root) root = overlayRoot();
  if (!root) return false;
  for (QObject* child : root->children()) {
    auto* w = qobject_cast<QWidget*>(child);
    if (!w || !w->isVisible()) continue;
    if (qobject_cast<BottomSheet*>(w) || qobject_cast<ModalOverlay*>(w)) return true;
  }
  return false;
}

QWidget* askConfirm(const ConfirmText& text, std::function<void(bool)> answer, QWidget* root) {
  auto* content = new QWidget;
  content->setObjectName("confirmDialog");
  auto* lay = new QVBoxLayout(content);
  lay->setContentsMargins(space::xxl, space::xxl, space::xxl, space::lg);
  lay->setSpacing(space::md);
  auto* title = makeLabel(text.title, TextRole::titleLarge, content);
  title->setObjectName("confirmTitle");
  title->setWordWrap(true);
  lay->addWidget(title);
  auto* body = makeLabel(text.body, TextRole::bodyLarge, content);
  body->setObjectName("confirmBody");
  body->setWordWrap(true);
  lay->addWidget(body);
  lay->addSpacing(space::sm);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  auto* no = new QPushButton(text.cancel, content);
  no->setObjectName("confirmNo");
  setVariant(no, "text");
  auto* yes = new QPushButton(text.confirm, content);
  yes->setObjectName("confirmYes");
  setVariant(yes, "filled");
  yes->setMinimumWidth(96);
  row->addWidget(no);
  row->addWidget(yes);
  lay->addLayout(row);
  auto* overlay = ModalOverlay::show(content, {}, root);
  // No root was found, so the content was never adopted: it is freed here and the question counts
  // as declined.
  if (!overlay) {
    delete content;
    if (answer) answer(false);
    return nullptr;
  }
  // Shared, because a std::function may be copied and its copies must agree on whether the reply
  // was given.
  auto replied = std::make_shared<bool>(false);
  overlay->onClosed([answer, replied](const QVariant& result) {
    if (*replied) return;
    *replied = true;
    // Esc and a scrim click close with an empty QVariant, and toBool() turns that into false.
    if (answer) answer(result.toBool());
  });
  QObject::connect(no, &QPushButton::clicked, content, [content] { ModalOverlay::closeWith(content, false); });
  QObject::connect(yes, &QPushButton::clicked, content, [content] { ModalOverlay::closeWith(content, true); });
  // show() focused the content widget itself; Enter needs the focus on a button.
  yes->setFocus();
  return content;
}

}  // namespace zanvo::ui

#include "ui/widgets/Overlay.h"

#include "i18n/Strings.h"
#include "ui/common/UiClock.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ModalOverlay.h"
#include "ui/widgets/ScrollColumn.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zanvo::ui {

namespace {
QPointer<QWidget> g_root;
QPointer<SnackBarHost> g_snack;
}  // namespace

QWidget* overlayRoot() {
  if (g_root) return g_root;
  return QApplication::activeWindow();
}
void setOverlayRoot(QWidget* root) { g_root = root; }

BottomSheet::BottomSheet(QWidget* root, QWidget* content, SheetOptions options)
    : QWidget(root), content_(content), options_(options) {
  setAttribute(Qt::WA_DeleteOnClose);
  setFocusPolicy(Qt::StrongFocus);
  panel_ = new QFrame(this);
  panel_->setObjectName("sheetPanel");
  setSurface(panel_, Surface::sheet);
  auto* lay = new QVBoxLayout(panel_);
  lay->setContentsMargins(0, options.dragHandle ? 8 : 0, 0, 0);
  lay->setSpacing(0);
  if (options.dragHandle) {
    auto* handle = new QFrame(panel_);
    handle->setFixedSize(40, 4);
    setSurface(handle, Surface::divider);
    setRadius(handle, 2);
    lay->addWidget(handle, 0, Qt::AlignHCenter);
    lay->addSpacing(6);
  }
  // The content scrolls inside the panel when the window is too short for it, rather than
  // being squeezed: a field pressed below its own height no longer shows its text.
  auto* scroll = new QScrollArea(panel_);
  scroll->setObjectName("sheetScroll");
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setObjectName("sheetScrollViewport");
  scroll->setStyleSheet(
      QStringLiteral("#sheetScroll, #sheetScrollViewport, #sheetScrollBody { background: transparent; }"));
  auto* body = new QWidget(scroll);
  body->setObjectName("sheetScrollBody");
  auto* bodyLay = new QVBoxLayout(body);
  bodyLay->setContentsMargins(0, 0, 0, 0);
  bodyLay->setSpacing(0);
  content->setParent(body);
  bodyLay->addWidget(content, 1);
  scroll->setWidget(body);
  lay->addWidget(scroll, 1);
  root->installEventFilter(this);
  // The content's size is known only once it is shown, and changes as parts of it appear or
  // go: the panel follows every layout change, not just the first guess.
  content->installEventFilter(this);
  relayout();
}

BottomSheet* BottomSheet::show(QWidget* content, SheetOptions options, QWidget* root) {
  if (!root) root = overlayRoot();
  if (!root) return nullptr;
  QWidget* before = QApplication::focusWidget();
  auto* sheet = new BottomSheet(root, content, options);
  if (before && before->window() == root->window()) sheet->focusBefore_ = before;
  sheet->QWidget::show();
  sheet->raise();
  sheet->setFocus();
  return sheet;
}

BottomSheet* BottomSheet::of(QWidget* w) {
  for (QWidget* p = w; p; p = p->parentWidget())
    if (auto* s = qobject_cast<BottomSheet*>(p)) return s;
  return nullptr;
}

void BottomSheet::closeWith(QWidget* w, const QVariant& result) {
  if (auto* s = of(w)) s->close(result);
}

void BottomSheet::close(const QVariant& result) {
  if (closing_) return;
  closing_ = true;
  if (parentWidget()) parentWidget()->removeEventFilter(this);
  hide();
  returnFocusBelow(parentWidget(), focusBefore_);
  emit closed(result);
  if (onClosed_) onClosed_(result);
  deleteLater();
}

void BottomSheet::relayout() {
  QWidget* root = parentWidget();
  if (!root) return;
  setGeometry(root->rect());
  const int h = root->height();
  const int w = std::min(options_.maxWidth, root->width());
  int ph;
  if (options_.fixedHeightFraction > 0) {
    ph = int(h * options_.fixedHeightFraction);
  } else {
    // The content's own height (wrapped texts need the width they will have to say it), never
    // less: the scroll area below takes over only beyond the sheet's maximum.
    // (A layout keeps a widget at its size hint only when its policy may not shrink it; one
    // that wraps text gets its height for the width from the scroll area instead.)
    // Content that scrolls by itself may be given less than it asks for: its own scroll area
    // then takes over below its fixed parts.
    QWidget* body = content_->parentWidget();
    QLayout* bl = body->layout();
    const bool hfw = bl->hasHeightForWidth();
    const bool shrinks = hfw || content_->property(kScrollsItselfProperty).toBool();
    const QSizePolicy::Policy vertical = shrinks ? QSizePolicy::Preferred : QSizePolicy::Minimum;
    if (body->sizePolicy().verticalPolicy() != vertical) body->setSizePolicy(QSizePolicy::Preferred, vertical);
    const QMargins lm = panel_->layout()->contentsMargins();
    const int sides = std::max(0, panel_->width() - panel_->contentsRect().width()) + lm.left() + lm.right();
    const int need = hfw ? bl->totalHeightForWidth(w - sides) : bl->totalSizeHint().height();
    // The rest of the panel (its frame, margins and drag handle) as its layout sees it.
    auto* scroll = panel_->findChild<QScrollArea*>("sheetScroll", Qt::FindDirectChildrenOnly);
    const int chrome = panel_->layout()->totalSizeHint().height() - scroll->sizeHint().height();
    ph = std::clamp(need + chrome, int(h * options_.minHeightFraction), int(h * options_.maxHeightFraction));
  }
  panel_->setGeometry((root->width() - w) / 2, h - ph, w, ph);
}

bool BottomSheet::eventFilter(QObject* o, QEvent* e) {
  if (o == parentWidget() && e->type() == QEvent::Resize) relayout();
  if (o == content_ && (e->type() == QEvent::LayoutRequest || e->type() == QEvent::Show)) scheduleRelayout();
  return QWidget::eventFilter(o, e);
}

void BottomSheet::scheduleRelayout() {
  if (relayoutPending_) return;
  relayoutPending_ = true;
  QTimer::singleShot(0, this, [this] {
    relayoutPending_ = false;
    if (!closing_) relayout();
  });
}

void BottomSheet::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  scheduleRelayout();
}

void BottomSheet::mousePressEvent(QMouseEvent* e) {
  if (!panel_->geometry().contains(e->pos())) close();
}

void BottomSheet::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(e);
}

void BottomSheet::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0, 0, 0, 90));
}

// ----- snack bars -----

SnackBarHost::SnackBarHost(QWidget* root) : QWidget(root) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_TranslucentBackground);
  root->installEventFilter(this);
  hide();
}

SnackBarHost::~SnackBarHost() = default;

SnackBarHost* SnackBarHost::instance() { return g_snack; }
void SnackBarHost::setInstance(SnackBarHost* host) { g_snack = host; }

void SnackBarHost::clear() {
  timer_.reset();
  follow(false);
  if (bar_) {
    bar_->deleteLater();
    bar_ = nullptr;
  }
  hide();
}

QString SnackBarHost::currentText() const {
  if (!bar_) return {};
  auto* l = bar_->findChild<QLabel*>("snackText");
  return l ? l->text() : QString();
}

void SnackBarHost::showMessage(const QString& text, SnackKind kind) { showMessage(text, kind, SnackOptions{}); }

void SnackBarHost::showMessage(const QString& text, SnackKind kind, const SnackOptions& options) {
  clear();
  bottomOffset_ = options.bottomOffset;
  bar_ = new QFrame(this);
  bar_->setObjectName("snackBar");
  setSurface(bar_, Surface::panel);
  auto* lay = new QHBoxLayout(bar_);
  lay->setContentsMargins(16, 12, 16, 12);
  lay->setSpacing(12);
  const bool ok = kind == SnackKind::success;
  lay->addWidget(new IconLabel(ok ? "check_circle" : "error", ok ? ColorRole::success : ColorRole::error, 20, bar_), 0,
                 Qt::AlignTop);
  auto* label = makeLabel(text, TextRole::bodyLarge, bar_);
  label->setObjectName("snackText");
  label->setWordWrap(true);
  lay->addWidget(label, 1);
  // Only a bar with an action takes clicks; the host covers no more than the bar.
  setAttribute(Qt::WA_TransparentForMouseEvents, !options.action);
  if (options.action) {
    auto* button = new QPushButton(options.actionLabel, bar_);
    button->setObjectName("snackAction");
    setVariant(button, "text");
    connect(button, &QPushButton::clicked, this, [this, action = options.action] {
      clear();
      action();
    });
    lay->addWidget(button, 0, Qt::AlignVCenter);
  }
  if (options.persistent) {
    // A bar that stays needs a way to be put away without taking its action.
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    auto* close = new QToolButton(bar_);
    close->setObjectName("snackClose");
    close->setAutoRaise(true);
    close->setIcon(materialIcon(QStringLiteral("close"), ColorRole::muted, 18));
    close->setToolTip(t().common.close);
    connect(close, &QToolButton::clicked, this, [this] { clear(); });
    lay->addWidget(close, 0, Qt::AlignVCenter);
  }
  place();
  show();
  raise();
  bar_->show();
  follow(true);
  if (options.persistent) return;
  const int ms = options.durationMs > 0 ? options.durationMs : ok ? 2000 : 4000;
  timer_ = uiClock().after(ms, [this] { clear(); });
}

void SnackBarHost::place() {
  QWidget* root = parentWidget();
  if (!root) return;
  if (!bar_) {
    setGeometry(root->rect());
    return;
  }
  const int w = std::min(560, root->width() - 32);
  bar_->setFixedWidth(w);
  bar_->adjustSize();
  // A screen's bottom action bar stays usable: the bar sits above it rather than over its buttons.
  int offset = bottomOffset_;
  for (QWidget* bottomBar : root->findChildren<QWidget*>()) {
    if (!bottomBar->property(kSnackClearanceProperty).toBool() || !bottomBar->isVisibleTo(root)) continue;
    const int top = bottomBar->mapTo(root, QPoint(0, 0)).y();
    offset = std::max(offset, root->height() - top + space::sm);
  }
  setGeometry((root->width() - w) / 2, root->height() - bar_->height() - offset, w, bar_->height());
  bar_->move(0, 0);
}

void SnackBarHost::follow(bool on) {
  // A bottom bar can change under a bar on show: a line appears above its buttons after a
  // print, a page with another bar replaces the page. Its own geometry events tell us.
  if (on == following_ || !qApp) return;
  following_ = on;
  if (on)
    qApp->installEventFilter(this);
  else
    qApp->removeEventFilter(this);
}

bool SnackBarHost::eventFilter(QObject* o, QEvent* e) {
  const QEvent::Type type = e->type();
  if (o == parentWidget() && type == QEvent::Resize) {
    place();
  } else if (bar_ && (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show || type == QEvent::Hide)) {
    if (o->isWidgetType() && o->property(kSnackClearanceProperty).toBool() && parentWidget() &&
        parentWidget()->isAncestorOf(static_cast<QWidget*>(o)))
      place();
  }
  return QWidget::eventFilter(o, e);
}

void showSaved(const QString& message) {
  if (auto* h = SnackBarHost::instance())
    h->showMessage(message.isEmpty() ? t().common.feedback.saved : message, SnackKind::success);
}
void showDeleted() {
  if (auto* h = SnackBarHost::instance()) h->showMessage(t().common.feedback.deleted, SnackKind::success);
}
void showError(const QString& message) {
  if (auto* h = SnackBarHost::instance()) h->showMessage(message, SnackKind::error);
}

}  // namespace zanvo::ui

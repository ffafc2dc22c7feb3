#include "features/vendors/VendorPage.h"

#include "core/navigation/Breakpoint.h"
#include "core/navigation/Location.h"
#include "i18n/Strings.h"
#include "ui/models/LiveListView.h"
#include "ui/models/RowDelegate.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/IconTextButton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace zanvo::features::vendors {

using namespace zanvo::ui;

namespace {
// Keeps the title clear of the shell's floating menu button on narrow windows.
class HeaderFit : public QObject {
public:
  HeaderFit(QWidget* spacer, QObject* parent) : QObject(parent), spacer_(spacer) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Resize || e->type() == QEvent::Show) {
      const int w = static_cast<QWidget*>(o)->window()->width();
      spacer_->setVisible(nav::shellCenterTitle(nav::breakpointForWidth(w)));
    }
    return false;
  }

private:
  QWidget* spacer_;
};
// A scroll area that asks for its content's whole size (QScrollArea caps its hint at a few
// dozen lines), so a sheet opens as tall as its form and scrolls only in a short window.
class SheetScroll : public QScrollArea {
public:
  using QScrollArea::QScrollArea;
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

PageParts buildPage(QWidget* page, const QString& title, const char* objectName, std::function<void()> onBack) {
  PageParts parts;
  page->setObjectName(objectName);
  page->setAttribute(Qt::WA_StyledBackground);
  setSurface(page, Surface::page);
  auto* lay = new QVBoxLayout(page);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  parts.bar = new QWidget(page);
  parts.bar->setObjectName("appBar");
  parts.bar->setMinimumHeight(60);
  parts.bar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* bl = new QHBoxLayout(parts.bar);
  bl->setContentsMargins(space::lg, space::xs, space::lg, space::xs);
  bl->setSpacing(space::sm);
  auto* spacer = new QWidget(parts.bar);
  spacer->setFixedWidth(44);
  bl->addWidget(spacer);
  page->installEventFilter(new HeaderFit(spacer, page));
  if (onBack) {
    auto* back = new QToolButton(parts.bar);
    back->setObjectName("pageBack");
    back->setIcon(materialIcon(page->layoutDirection() == Qt::RightToLeft ? "arrow_forward" : "arrow_back",
                               ColorRole::primary, 22));
    back->setIconSize(QSize(22, 22));
    back->setFixedSize(40, 40);
    back->setToolTip(t().common.back);
    back->setAccessibleName(t().common.back);
    back->setCursor(Qt::PointingHandCursor);
    QObject::connect(back, &QToolButton::clicked, page, [onBack] { onBack(); });
    bl->addWidget(back);
  }
  parts.title = makeLabel(title, TextRole::titleLarge, parts.bar);
  parts.title->setObjectName("pageTitle");
  bl->addWidget(parts.title, 1);
  parts.actions = new QHBoxLayout;
  parts.actions->setSpacing(space::xs);
  bl->addLayout(parts.actions);
  lay->addWidget(parts.bar);
  auto* line = new QFrame(page);
  setSurface(line, Surface::divider);
  line->setFixedHeight(1);
  lay->addWidget(line);
  parts.body = new QVBoxLayout;
  parts.body->setContentsMargins(0, 0, 0, 0);
  parts.body->setSpacing(0);
  lay->addLayout(parts.body, 1);
  return parts;
}

QToolButton* headerAction(const QString& icon, const QString& tooltip, const char* objectName, QWidget* parent,
                          std::function<void()> onTap) {
  auto* b = new QToolButton(parent);
  b->setObjectName(objectName);
  b->setIcon(materialIcon(icon, ColorRole::primary, 22));
  b->setIconSize(QSize(22, 22));
  b->setFixedSize(40, 40);
  b->setToolTip(tooltip);
  b->setAccessibleName(tooltip);
  b->setCursor(Qt::PointingHandCursor);
  QObject::connect(b, &QToolButton::clicked, parent, [onTap] { onTap(); });
  return b;
}

QPushButton* headerTextAction(const QString& icon, const QString& text, const char* objectName, QWidget* parent,
                              std::function<void()> onTap) {
  auto* b = new IconTextButton(icon, ColorRole::primary, parent);
  b->setObjectName(objectName);
  b->setContent(text);
  setVariant(b, "text");
  QObject::connect(b, &QPushButton::clicked, parent, [onTap] { onTap(); });
  return b;
}

QLineEdit* makeNumberField(bool decimal, QWidget* parent) {
  auto* f = new QLineEdit(parent);
  const QRegularExpression re(decimal ? QStringLiteral("[0-9.]*") : QStringLiteral("[0-9]*"));
  f->setValidator(new QRegularExpressionValidator(re, f));
  f->setInputMethodHints(decimal ? Qt::ImhFormattedNumbersOnly : Qt::ImhDigitsOnly);
  return f;
}

void fitListToRows(LiveListView* view, RowDelegate* delegate) {
  QListView* list = view->list();
  list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto fit = [view, list, delegate] {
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

QString vendorPath(const QString& vendorId, const QString& tail) {
  return QStringLiteral("/vendors/") + nav::encodeUriComponent(vendorId) + tail;
}

}  // namespace zanvo::features::vendors

#include "features/onboarding/FormField.h"

#include "ui/theme/Icons.h"
#include "ui/theme/Roles.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/SearchablePickerField.h"
#include "ui/widgets/TextAlign.h"

#include <QAction>
#include <QEvent>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QTextBlock>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;

namespace {
constexpr int kStatusSize = 20;

// Nastaliq ink reaches past the font's line height: a one-line message gets the height of its ink.
int inkHeight(QLabel* l, const QString& text) {
  l->ensurePolished();
  const QFontMetrics fm(l->font());
  return std::max(fm.height(), fm.boundingRect(text).height());
}
}

void FormField::fitLine(QLabel* l) {
  // In the kept room the box holds the height; a line on its own grows to its ink.
  l->setMinimumHeight(l->text().isEmpty() || room_ ? 0 : inkHeight(l, l->text()));
}

void FormField::keepMessageRoom(const QStringList& lines) {
  roomLines_ = lines;
  if (!room_) {
    // The message and the hint move into a box whose height stays put while they come and go.
    room_ = new QWidget(this);
    room_->setObjectName("messageRoom");
    auto* rl = new QVBoxLayout(room_);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(0);
    layout()->removeWidget(error_);
    layout()->removeWidget(hint_);
    error_->setParent(room_);
    hint_->setParent(room_);
    rl->addWidget(error_);
    rl->addWidget(hint_);
    rl->addStretch(1);
    layout()->addWidget(room_);
    measure_ = makeLabel({}, TextRole::bodySmall, this);
    measure_->setWordWrap(true);
    measure_->hide();
  }
  fitLine(error_);
  fitLine(hint_);
  refreshRoom();
}

int FormField::messageHeight(const QString& text, int width) const {
  // The taller of the two lines' shapes: the hint has side margins, so it wraps sooner.
  measure_->ensurePolished();
  int h = 0;
  for (const QLabel* like : {error_, hint_}) {
    measure_->setContentsMargins(like->contentsMargins());
    measure_->setText(text);
    h = std::max(h, measure_->heightForWidth(width));
  }
  // Nastaliq ink reaches past the lines' height.
  return h + std::max(0, inkHeight(measure_, text) - QFontMetrics(measure_->font()).height());
}

void FormField::refreshRoom() {
  if (!room_) return;
  // One message at a time in the room: the rule's message says more than the check's hint.
  const bool error = !error_->text().isEmpty() && !error_->isHidden();
  hint_->setVisible(!error && !hint_->text().isEmpty());
  // As tall as the tallest message the field may show, wrapped at its width: a long one that
  // takes two lines moves nothing below it. A message nobody listed still shows whole.
  const int width = std::max(1, this->width());
  int h = inkHeight(measure_, QString());
  for (const QString& line : roomLines_ + QStringList{error_->text(), hint_->text()})
    if (!line.isEmpty()) h = std::max(h, messageHeight(line, width));
  if (room_->minimumHeight() != h || room_->maximumHeight() != h) room_->setFixedHeight(h);
}

void FormField::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  refreshRoom();
}

FormField::FormField(const QString& label, bool required, const QString& icon, QWidget* parent, int lines)
    : QWidget(parent) {
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(space::xs);
  QLabel* title = required ? requiredLabel(label, this) : makeLabel(label, TextRole::bodyMedium, this);
  setTextRole(title, TextRole::bodyMedium);
  setTextColor(title, ColorRole::secondary);
  setTextWeight(title, 500);
  alignReadingStart(title);
  lay->addWidget(title);
  if (lines > 1) {
    box_ = new QPlainTextEdit(this);
    box_->setTabChangesFocus(true);
    box_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    box_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    box_->installEventFilter(this);
    if (!icon.isEmpty()) {
      // The icon stands where a line edit's leading icon would, beside the first line.
      auto* mark = new IconLabel(icon, ColorRole::secondary, 20, box_);
      mark->setObjectName("fieldIcon");
      mark->setAttribute(Qt::WA_TransparentForMouseEvents);
      mark->resize(20, 20);
    }
    lay->addWidget(box_);
    connect(box_, &QPlainTextEdit::textChanged, this, [this] {
      // Typing, pasting or cutting marks the field touched; a text set from outside does not.
      if (settingText_) return;
      touched_ = true;
      validate();
    });
  } else {
    edit_ = new QLineEdit(this);
    if (!icon.isEmpty()) edit_->addAction(materialIcon(icon, ColorRole::secondary, 20), QLineEdit::LeadingPosition);
    edit_->installEventFilter(this);
    lay->addWidget(edit_);
    connect(edit_, &QLineEdit::textEdited, this, [this] {
      touched_ = true;
      validate();
    });
  }
  error_ = makeLabel({}, TextRole::bodySmall, this);
  error_->setWordWrap(true);
  setTextColor(error_, ColorRole::error);
  alignReadingStart(error_);
  error_->hide();
  lay->addWidget(error_);
  hint_ = makeLabel({}, TextRole::bodySmall, this);
  hint_->setWordWrap(true);
  hint_->setContentsMargins(space::xs, 0, space::xs, 0);
  alignReadingStart(hint_);
  hint_->hide();
  lay->addWidget(hint_);
  if (box_) sizeBox();
}

QWidget* FormField::input() const { return box_ ? static_cast<QWidget*>(box_) : edit_; }

QString FormField::text() const { return box_ ? box_->toPlainText() : edit_->text(); }

void FormField::setText(const QString& text) {
  if (!box_) {
    edit_->setText(text);
    return;
  }
  settingText_ = true;
  box_->setPlainText(text);
  settingText_ = false;
}

void FormField::sizeBox() {
  // Two lines of the box's own font (Nastaliq lines are far taller), its document margins and
  // whatever frame and themed padding sit around the text area once it is laid out.
  box_->ensurePolished();
  const QFontMetrics fm(box_->font());
  const int doc = int(box_->document()->documentMargin());
  const int chrome = box_->viewport()->height() > 0 && box_->height() > box_->viewport()->height()
                         ? box_->height() - box_->viewport()->height()
                         : box_->contentsMargins().top() + box_->contentsMargins().bottom();
  const int want = 2 * fm.lineSpacing() + 2 * doc + chrome;
  if (box_->height() != want || box_->minimumHeight() != want) box_->setFixedHeight(want);
  if (auto* mark = box_->findChild<IconLabel*>("fieldIcon")) {
    // Text starts after the icon, on the reading side.
    const bool rtl = box_->layoutDirection() == Qt::RightToLeft;
    const QString pad = QStringLiteral("QPlainTextEdit { padding-%1: 38px; }").arg(rtl ? "right" : "left");
    if (box_->styleSheet() != pad) box_->setStyleSheet(pad);
    const QRect vp = box_->viewport()->geometry();
    const int y = vp.top() + doc + (fm.lineSpacing() - 20) / 2;
    mark->move(rtl ? box_->width() - 12 - 20 : 12, std::max(0, y));
    mark->raise();
  }
}

bool FormField::validate(bool force) {
  if (force) touched_ = true;
  const auto message = rule_ ? rule_() : std::nullopt;
  const bool show = touched_ && message.has_value();
  error_->setText(message.value_or(QString()));
  fitLine(error_);
  error_->setVisible(show);
  refreshRoom();
  QWidget* field = input();
  if (field->property("error").toBool() != show) {
    field->setProperty("error", show);
    repolish(field);
  }
  return !message.has_value();
}

std::optional<QString> FormField::shownError() const {
  if (error_->isHidden()) return std::nullopt;
  return error_->text();
}

void FormField::makeSecret() {
  edit_->setEchoMode(QLineEdit::Password);
  auto* eye = edit_->addAction(materialIcon("visibility", ColorRole::secondary, 20), QLineEdit::TrailingPosition);
  eye->setObjectName("eye");
  connect(eye, &QAction::triggered, this, [this, eye] {
    const bool show = edit_->echoMode() == QLineEdit::Password;
    edit_->setEchoMode(show ? QLineEdit::Normal : QLineEdit::Password);
    eye->setIcon(materialIcon(show ? "visibility_off" : "visibility", ColorRole::secondary, 20));
  });
}

void FormField::setStatusSpinner(bool on) {
  if (on && !spinner_) {
    spinner_ = new Spinner(kStatusSize, edit_);
    spinner_->setObjectName("checkSpinner");
  }
  if (spinner_) spinner_->setVisible(on);
  if (on && statusIcon_) statusIcon_->hide();
  placeStatus();
}

void FormField::setStatusIcon(const QString& icon, std::optional<ColorRole> role) {
  if (icon.isEmpty() || !role) {
    if (statusIcon_) statusIcon_->hide();
    return;
  }
  if (!statusIcon_) {
    statusIcon_ = new IconLabel(icon, *role, kStatusSize, edit_);
    statusIcon_->setObjectName("checkStatus");
  } else {
    statusIcon_->setIcon(icon, *role);
  }
  statusIcon_->show();
  placeStatus();
}

void FormField::setHint(const QString& text, std::optional<ColorRole> role) {
  hint_->setText(text);
  fitLine(hint_);
  hint_->setVisible(!text.isEmpty());
  refreshRoom();
  setTextColor(hint_, role.value_or(ColorRole::secondary));
}

void FormField::placeStatus() {
  if (!edit_) return;
  // Kept clear of the text: the field's right margin leaves room for the status.
  const bool rtl = edit_->layoutDirection() == Qt::RightToLeft;
  const int x = rtl ? 10 : edit_->width() - kStatusSize - 10;
  const int y = (edit_->height() - kStatusSize) / 2;
  if (spinner_) spinner_->move(x, y);
  if (statusIcon_) statusIcon_->move(x, y);
  const bool any = (spinner_ && !spinner_->isHidden()) || (statusIcon_ && !statusIcon_->isHidden());
  edit_->setTextMargins(rtl && any ? kStatusSize + 6 : 0, 0, !rtl && any ? kStatusSize + 6 : 0, 0);
}

bool FormField::eventFilter(QObject* o, QEvent* e) {
  const auto type = e->type();
  if (edit_ && o == edit_ && (type == QEvent::Resize || type == QEvent::LayoutDirectionChange)) placeStatus();
  if (box_ && o == box_ && (type == QEvent::Resize || type == QEvent::Show || type == QEvent::FontChange))
    sizeBox();
  return QWidget::eventFilter(o, e);
}

}  // namespace zanvo::features

/*
 * Builds the widgets shared by the expense lists, reports and forms, with their theme roles and
 * object names already set. A builder creates its widget under the parent it is given and hands
 * back a plain pointer, leaving the caller to put it in a layout. The category drop-down has a
 * filling and a reading half, joined by the data stored on its items: an empty variant stands for
 * no category. Nothing is saved or checked here; callers read the widgets themselves.
 */
#include "features/expenses/ExpensePage.h"

#include "core/icons/ExpenseIcons.h"
#include "core/input/InputRules.h"
#include "i18n/Strings.h"
#include "ui/input/InputValidators.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/FieldError.h"
#include "ui/widgets/FieldPrefix.h"
#include "ui/widgets/ScrollColumn.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace zanvo::features::expenses {

using namespace zanvo::ui;

QWidget* placeholderCard(const QString& text, const char* objectName, QWidget* parent) {
  auto* card = new QFrame(parent);
  card->setObjectName(objectName);
  setSurface(card, Surface::card);
  auto* l = new QVBoxLayout(card);
  l->setContentsMargins(space::lg, space::xxl, space::lg, space::xxl);
  auto* label = makeLabel(text, TextRole::bodyMedium, card);
  // The text's name derives from the card's, so "barsEmpty" holds a label called "barsEmptyText".
  label->setObjectName(QStringLiteral("%1Text").arg(QString::fromLatin1(objectName)));
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  setTextColor(label, ColorRole::secondary);
  l->addWidget(label);
  return card;
}

QLineEdit* makeAmountField(QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setObjectName("amountField");
  // Amounts read left to right in every language, like the "Rs 1,500" the lists show.
  field->setLayoutDirection(Qt::LeftToRight);
  field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  field->setClearButtonEnabled(false);
  // Only what an amount is written with gets in; a pasted "Rs -1,500" leaves "1,500".
  static const InputRuleList rules{std::make_shared<DenyInputRule>(QStringLiteral("[^0-9.,]")),
                                   std::make_shared<LengthLimitInputRule>(20)};
  // The rules are static, built at the first call and shared by later amount fields. They limit
  // characters and length but not shape: "1.2,3" gets in, so whoever reads the text still has to
  // parse it.
  attachInputRules(field, rules);
  auto* prefix = plainLabel(QStringLiteral("Rs "), field);
  prefix->setObjectName("amountPrefix");
  setTextColor(prefix, ColorRole::secondary);
  prefix->adjustSize();
  const int w = prefix->sizeHint().width() + space::md;
  // The prefix is a label lying over the field, not part of its text. The left margin, its width
  // plus a gap, keeps typed digits from running under it, and text() returns the amount without
  // "Rs ".
  field->setTextMargins(w, 0, 0, 0);
  pinToFieldStart(prefix, field);
  return field;
}

void fillCategoryChoice(QComboBox* box, const std::vector<ExpenseCategory>& categories,
                        const std::optional<QString>& chosen) {
  // Clearing and refilling move the current index; blocked signals keep listeners from taking that
  // for a choice by the user.
  const QSignalBlocker block(box);
  box->clear();
  box->addItem(materialIcon(expenseIcon(std::nullopt), ColorRole::secondary, 18), t().expenses.uncategorised, QVariant());
  // With nothing chosen there is nothing to look for, so found starts true. It can stay false only
  // when chosen holds an id, which is what allows *chosen to be read below.
  bool found = !chosen;
  for (const auto& c : categories) {
    box->addItem(materialIcon(expenseIcon(c.iconKey), ColorRole::secondary, 18), c.name, c.id);
    if (chosen && c.id == *chosen) found = true;
  }
  // A category deleted elsewhere keeps its id unless the user picks another.
  if (!found) box->addItem(materialIcon(expenseIcon(std::nullopt), ColorRole::muted, 18), QStringLiteral("—"), *chosen);
  // With three categories and a stored id that is not among them, items 0 to 3 are the usual ones,
  // the extra item is 4, and findData lands on it.
  const int at = chosen ? box->findData(*chosen) : 0;
  box->setCurrentIndex(at < 0 ? 0 : at);
}

std::optional<QString> chosenCategory(const QComboBox* box) {
  const QVariant v = box->currentData();
  // Both the "Uncategorised" item and a box without a current item end here, as no category.
  if (!v.isValid() || v.isNull()) return std::nullopt;
  return v.toString();
}

QVBoxLayout* sheetColumn(QWidget* sheet) {
  return scrollColumn(sheet, QMargins(space::xl, space::sm, space::xl, space::xl), space::md);
}

QToolButton* formDeleteButton(QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setObjectName("formDelete");
  b->setIcon(materialIcon("delete_outline", ColorRole::error, 22));
  b->setIconSize(QSize(22, 22));
  b->setFixedSize(40, 40);
  b->setToolTip(t().common.delete_);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

QLabel* formErrorBox(QWidget* parent) {
  auto* box = makeLabel(QString(), TextRole::bodyMedium, parent);
  box->setObjectName("formError");
  box->setWordWrap(true);
  box->setContentsMargins(space::md, space::sm, space::md, space::sm);
  setSurface(box, Surface::banner, ColorRole::error);
  setTextColor(box, ColorRole::error);
  box->hide();
  return box;
}

QPushButton* formSaveButton(const QString& text, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName("formSave");
  setVariant(b, "filled");
  b->setMinimumHeight(52);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

FieldParts labelledField(const QString& icon, const QString& label, QWidget* field, const QString& hint,
                         QWidget* parent) {
  FieldParts parts;
  parts.box = new QWidget(parent);
  auto* v = new QVBoxLayout(parts.box);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(space::xs);
  auto* head = new QHBoxLayout;
  head->setSpacing(space::xs);
  head->addWidget(new IconLabel(icon, ColorRole::secondary, 18, parts.box));
  auto* l = makeLabel(label, TextRole::labelLarge, parts.box);
  head->addWidget(l, 1);
  v->addLayout(head);
  // The field may have been made under another parent; from here the box owns it and deletes it.
  // Callers lay out parts.box, not the field, and keep parts.error for messages.
  field->setParent(parts.box);
  v->addWidget(field);
  if (!hint.isEmpty()) {
    auto* h = makeLabel(hint, TextRole::bodySmall, parts.box);
    h->setWordWrap(true);
    setTextColor(h, ColorRole::muted);
    v->addWidget(h);
  }
  parts.error = addFieldError(v, parts.box);
  return parts;
}

}  // namespace zanvo::features::expenses

/*
 * Builds the chips and the shop-name box once, then only shows, hides and restyles them. A tap on
 * a chip changes nothing here by itself: it goes to the owner's callback, and the chips move when
 * the owner answers with setShop. The name check stands apart from the widget: the owner runs it
 * and hands its result to setShopNameError.
 */
#include "ui/widgets/CustomerTypeFields.h"

#include "i18n/Strings.h"
#include "ui/input/InputValidators.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/SearchablePickerField.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zanvo::ui {

std::optional<QString> shopNameError(bool isShop, const QString& shopName) {
  // Blanks at the ends do not count: " A " trims to one character and is refused, "Al" passes. A
  // person gets no message, whatever the name holds.
  if (isShop && shopName.trimmed().size() < 2) return t().ui.enterShopName;
  return std::nullopt;
}

QString capitaliseWords(const QString& text) {
  QString out = text;
  bool start = true;
  for (QChar& c : out) {
    if (c.isSpace()) {
      start = true;
      continue;
    }
    // The first non-blank character ends the word's start even when it has no capital, so "7up"
    // stays "7up". One character replaces one, so the length never changes and a cursor position
    // stays good.
    if (start) c = c.toUpper();
    start = false;
  }
  return out;
}

CustomerTypeFields::CustomerTypeFields(bool isShop, std::function<void(bool)> onChange, QWidget* parent)
    : QWidget(parent), isShop_(isShop), onChange_(std::move(onChange)) {
  setObjectName("customerTypeFields");
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(space::sm);
  auto* chips = new QHBoxLayout;
  chips->setSpacing(space::sm);
  auto makeChip = [this](const QString& text, const QString& icon, const char* name, bool shop) {
    auto* chip = new QPushButton(materialIcon(icon, ColorRole::secondary, 16), text, this);
    chip->setObjectName(name);
    setVariant(chip, "chip");
    chip->setCursor(Qt::PointingHandCursor);
    // A tap always tells the owner, whatever the chip's state.
    connect(chip, &QPushButton::clicked, this, [this, shop] {
      // `shop` is fixed per chip, so a second tap on the chosen chip reports the same value again
      // rather than switching it off.
      if (onChange_) onChange_(shop);
    });
    return chip;
  };
  person_ = makeChip(t().ui.person, "person_outline", "typePerson", false);
  shop_ = makeChip(t().ui.shopBusiness, "storefront", "typeShop", true);
  chips->addWidget(person_);
  chips->addWidget(shop_);
  chips->addStretch(1);
  lay->addLayout(chips);

  shopBox_ = new QWidget(this);
  auto* sl = new QVBoxLayout(shopBox_);
  sl->setContentsMargins(0, space::xs, 0, 0);
  sl->setSpacing(space::xs);
  // One-language texts, the same in every language.
  sl->addWidget(requiredLabel(t().ui.shopName, shopBox_));
  shopName_ = new QLineEdit(shopBox_);
  shopName_->setObjectName("shopNameField");
  shopName_->setPlaceholderText(QStringLiteral("e.g. Ali Kiryana Store"));
  shopName_->addAction(materialIcon("storefront", ColorRole::muted, 18), QLineEdit::LeadingPosition);
  attachProductNameInput(shopName_);
  // textEdited comes only from the user's typing, so the setText below does not call this again,
  // and a name set by code is left as given. setText sends the cursor to the end, hence the saved
  // position: a letter put into the middle of a name leaves the cursor just after it.
  connect(shopName_, &QLineEdit::textEdited, this, [this](const QString& text) {
    const QString capped = capitaliseWords(text);
    if (capped == text) return;
    const int pos = shopName_->cursorPosition();
    shopName_->setText(capped);
    shopName_->setCursorPosition(pos);
  });
  sl->addWidget(shopName_);
  error_ = makeLabel(QString(), TextRole::bodySmall, shopBox_);
  error_->setObjectName("shopNameError");
  error_->setWordWrap(true);
  setTextColor(error_, ColorRole::error);
  error_->hide();
  sl->addWidget(error_);
  lay->addWidget(shopBox_);
  // Last, because it touches both chips and the box.
  setShop(isShop);
}

void CustomerTypeFields::setShop(bool isShop) {
  isShop_ = isShop;
  for (auto [chip, on] : {std::pair{person_, !isShop}, std::pair{shop_, isShop}}) {
    // A changed property does not restyle a widget by itself; the repolish below makes the style
    // sheet look at it again.
    chip->setProperty("selected", on);
    setTextWeight(chip, on ? QFont::Bold : QFont::Normal);
    repolish(chip);
  }
  // The error label sits in this box and goes with it. Its message is not cleared, so it is back
  // when the shop is chosen again.
  shopBox_->setVisible(isShop);
}

QString CustomerTypeFields::shopName() const { return shopName_->text(); }

void CustomerTypeFields::setShopNameError(const std::optional<QString>& message) {
  error_->setVisible(message.has_value());
  error_->setText(message.value_or(QString()));
}

}  // namespace zanvo::ui

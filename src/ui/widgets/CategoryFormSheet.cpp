/*
 * Shows a form for a category's name and icon and stores it through saveCategory. The constructor
 * builds the fields and marks the starting icon through chooseIcon; the button and Enter in the
 * name field both lead to save(). There the name is checked, the form goes busy, the category is
 * written, and the sheet closes with its id. openCategoryFormSheet puts the form in a sheet and
 * turns the close result into the caller's callback. The container is held by reference, so it
 * must outlive the form.
 */
#include "ui/widgets/CategoryFormSheet.h"

#include "core/crash/CrashReporting.h"
#include "core/errors/UserFacingError.h"
#include "core/icons/CategoryIcons.h"
#include "data/stock/CatalogueQueries.h"
#include "data/shared/Session.h"
#include "data/stock/CategoryForm.h"
#include "i18n/Strings.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Roles.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/Flow.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/ShowSheet.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace zanvo::ui {

CategoryFormSheet::CategoryFormSheet(state::ProviderContainer& container, std::optional<Category> category,
                                     QWidget* parent)
    : QWidget(parent), container_(container), category_(std::move(category)) {
  setObjectName("categoryFormSheet");
  // A new category, or one whose icon key is missing or empty, starts with "misc".
  iconKey_ = category_ && category_->iconKey && !category_->iconKey->isEmpty() ? *category_->iconKey
                                                                              : QStringLiteral("misc");
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(space::xl, space::lg, space::xl, space::xl);
  lay->setSpacing(space::md);
  auto* title = makeLabel(category_ ? t().stock.renameCategory : t().stock.newCategory, TextRole::titleLarge, this);
  setTextWeight(title, 700);
  lay->addWidget(title);

  lay->addWidget(makeLabel(t().stock.categoryName, TextRole::labelLarge, this));
  name_ = new QLineEdit(this);
  name_->setObjectName("categoryName");
  name_->addAction(materialIcon("folder_outlined", ColorRole::muted, 20), QLineEdit::LeadingPosition);
  if (category_) name_->setText(category_->name);
  lay->addWidget(name_);
  nameError_ = makeLabel(QString(), TextRole::bodySmall, this);
  nameError_->setObjectName("categoryNameError");
  setTextColor(nameError_, ColorRole::error);
  nameError_->hide();
  lay->addWidget(nameError_);
  // textEdited comes from typing and not from setText, so a new form opens without the
  // required-field message; it appears once the name is emptied by hand or save() finds it blank.
  connect(name_, &QLineEdit::textEdited, this, [this] {
    const bool blank = name_->text().trimmed().isEmpty();
    nameError_->setText(blank ? t().stock.requiredField : QString());
    nameError_->setVisible(blank);
  });
  connect(name_, &QLineEdit::returnPressed, this, [this] { save(); });

  lay->addWidget(makeLabel(t().stock.icon, TextRole::labelLarge, this));
  auto* grid = new QWidget(this);
  auto* flow = new FlowLayout(grid, 0, space::sm, space::sm);
  for (const QString& key : categoryIconChoices()) {
    auto* tile = new QToolButton(grid);
    tile->setObjectName("categoryIcon_" + key);
    tile->setProperty("iconKey", key);
    tile->setFixedSize(48, 48);
    tile->setIconSize(QSize(24, 24));
    tile->setToolTip(key);
    tile->setCursor(Qt::PointingHandCursor);
    setRadius(tile, 10);
    connect(tile, &QToolButton::clicked, this, [this, key] { chooseIcon(key); });
    flow->addWidget(tile);
    tiles_.push_back(tile);
  }
  lay->addWidget(grid);

  error_ = makeLabel(QString(), TextRole::bodyMedium, this);
  error_->setObjectName("categoryFormError");
  error_->setWordWrap(true);
  setSurface(error_, Surface::banner, ColorRole::error);
  setTextColor(error_, ColorRole::error);
  error_->setContentsMargins(space::md, space::sm, space::md, space::sm);
  error_->hide();
  lay->addWidget(error_);

  saveButton_ = new QPushButton(category_ ? t().stock.saveChanges : t().stock.createCategory, this);
  saveButton_->setObjectName("categorySave");
  setVariant(saveButton_, "filled");
  connect(saveButton_, &QPushButton::clicked, this, [this] { save(); });
  lay->addWidget(saveButton_);
  // Runs last because it styles the tiles gathered in tiles_ above.
  chooseIcon(iconKey_);
}

// Restyles every tile, so the earlier choice loses its mark in the same pass. The key is kept even
// when no tile carries it: a category with such an icon shows no marked tile and keeps its icon on
// saving.
void CategoryFormSheet::chooseIcon(const QString& key) {
  iconKey_ = key;
  for (auto* tile : tiles_) {
    const QString k = tile->property("iconKey").toString();
    const bool on = k == key;
    const QString icon = categoryIconForKey(k).value_or(QString::fromLatin1(kPieceFallbackIcon));
    tile->setIcon(materialIcon(icon, on ? ColorRole::primary : ColorRole::secondary, 24));
    setSurface(tile, on ? Surface::tint : Surface::sunken, on ? std::optional(ColorRole::primary) : std::nullopt);
    tile->setProperty("selected", on);
    // A changed dynamic property does not restyle a widget by itself.
    repolish(tile);
  }
}

// isVisible() is also false while a parent is hidden, so a message set before the sheet is on
// screen reads as empty here.
QString CategoryFormSheet::errorText() const { return error_->isVisible() ? error_->text() : QString(); }

// An empty message hides the banner. Either way the form's height can change, so the sheet around
// it, when there is one, is laid out again.
void CategoryFormSheet::setError(const QString& message) {
  error_->setText(message);
  error_->setVisible(!message.isEmpty());
  if (auto* sheet = BottomSheet::of(this)) sheet->relayout();
}

void CategoryFormSheet::setBusy(bool busy) {
  busy_ = busy;
  saveButton_->setEnabled(!busy);
  saveButton_->setText(busy ? t().stock.saving
                            : (category_ ? t().stock.saveChanges : t().stock.createCategory));
}

bool CategoryFormSheet::save() {
  if (busy_) return false;
  const QString name = name_->text().trimmed();
  if (name.isEmpty()) {
    nameError_->setText(t().stock.requiredField);
    nameError_->show();
    name_->setFocus();
    return false;
  }
  nameError_->hide();
  const auto& shop = container_.read(currentShopIdProvider);
  if (!shop.hasValue() || !shop.value()) return false;
  const auto& live = container_.read(categoriesProvider);
  const std::vector<Category> none;
  // No id means a new category; the same value goes to the name check and to the write.
  const auto editingId = category_ ? std::optional<QString>(category_->id) : std::nullopt;
  if (auto refusal = categoryNameRefusal(live.hasValue() ? live.value() : none, name, editingId)) {
    setError(*refusal);
    return false;
  }
  setBusy(true);
  // Clears the refusal or failure of an earlier try before the new one starts.
  setError(QString());
  QString id;
  try {
    id = saveCategory(iconKey_, editingId, name, *shop.value());
  } catch (const std::exception& error) {
    reportOperationFailure(error, QString(), QStringLiteral("ui.category_form_sheet"));
    // Makes the form usable again, with its text and icon untouched, so the user can try once
    // more.
    setBusy(false);
    setError(describeForUser(error).message);
    return false;
  }
  // The form stays busy after a success, so a second Enter while the sheet is closing does not
  // save again. Listeners get the id before the close begins.
  emit saved(id);
  BottomSheet::closeWith(this, id);
  return true;
}

CategoryFormSheet* openCategoryFormSheet(state::ProviderContainer& container, std::optional<Category> category,
                                         std::function<void(std::optional<QString>)> done) {
  auto* sheet = new CategoryFormSheet(container, std::move(category));
  auto* bottom = showSheet(sheet, {.maxWidth = 560});
  // Returns before the close handler is attached, so `done` does not run in this case.
  if (!bottom) return nullptr;
  bottom->onClosed([done = std::move(done)](const QVariant& result) {
    if (!done) return;
    // A dismissed sheet gives an invalid or empty result, which reaches the caller as no id.
    if (result.isValid() && !result.toString().isEmpty()) done(result.toString());
    else done(std::nullopt);
  });
  sheet->nameField()->setFocus();
  return sheet;
}

}  // namespace zanvo::ui

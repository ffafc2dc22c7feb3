/*
 * Lets the user pick one text from a list through a bottom sheet and shows the choice in a form
 * field. A tap on the field's box opens a PickerSheet, where each edit of the search text
 * refilters the options into `listed_` and the list model. A row tap or Enter ends in choose(),
 * which closes the sheet with the option; the closed signal carries it back to applyResult(),
 * which stores it, redraws and then tells the listeners. The field's visible state is derived in
 * refresh() from `value_` and `error_`, so code that changes either must call it.
 */
#include "ui/widgets/SearchablePickerField.h"

#include "core/search/FuzzySearch.h"
#include "ui/models/LiveListModel.h"
#include "ui/models/LiveListView.h"
#include "ui/models/RowDelegate.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/ShowSheet.h"
#include "ui/widgets/ThemedRichLabel.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zanvo::ui {

QLabel* requiredLabel(const QString& text, QWidget* parent) {
  // The star's colour lives in the label's rich text.
  return new ThemedRichLabel(
      [text] {
        // Escaped because the result is read as HTML: an ampersand or angle bracket in `text`
        // would otherwise act as markup. The colour is filled into the star's part before the
        // join, so a label that itself contains %1 stays as written.
        return text.toHtmlEscaped() + QString("<span style=\"color:%1; font-weight:700;\"> *</span>")
                                          .arg(roleColor(ColorRole::error).name());
      },
      text + QStringLiteral(" *"), parent);
}

QStringList pickerOptionsFor(const QStringList& options, const QString& search) {
  // A search of spaces alone counts as empty and lists everything.
  if (search.trimmed().isEmpty()) return options;
  return fuzzyFilter(options, search, [](const QString& s) { return s; });
}

std::optional<QString> pickerSubmitChoice(const QStringList& listed) {
  if (listed.isEmpty()) return std::nullopt;
  return listed.first();
}

// ----- the sheet -----

PickerSheet::PickerSheet(QStringList options, std::optional<QString> current, const QString& searchHint,
                         const QString& emptyMessage, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), current_(std::move(current)), emptyMessage_(emptyMessage) {
  setObjectName("pickerSheet");
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(16, 8, 16, 0);
  lay->setSpacing(8);
  search_ = new QLineEdit(this);
  search_->setObjectName("pickerSearch");
  search_->setPlaceholderText(searchHint);
  search_->addAction(materialIcon("search", ColorRole::secondary, 20), QLineEdit::LeadingPosition);
  auto* clear = search_->addAction(materialIcon("close", ColorRole::secondary, 20), QLineEdit::TrailingPosition);
  clear->setVisible(false);
  connect(clear, &QAction::triggered, this, [this] { search_->clear(); });
  // clear() on the box also ends up here, so the clear button hides itself and brings the whole
  // list back without code of its own.
  connect(search_, &QLineEdit::textChanged, this, [this, clear](const QString& text) {
    clear->setVisible(!text.isEmpty());
    relist();
  });
  // Enter takes the top row as filtered now; with nothing listed the sheet stays open.
  connect(search_, &QLineEdit::returnPressed, this, [this] {
    if (const auto first = pickerSubmitChoice(listed_)) choose(*first);
  });
  lay->addWidget(search_);
  // Option lists (cities, categories) can be long: painted rows over a list model.
  model_ = new LiveListModel<QString>([](const QString& o) { return o; }, this);
  model_->setText([](const QString& o) { return o; });
  auto* delegate = new RowDelegate(
      [this](const QModelIndex& i) {
        RowView v;
        v.title = model_->at(i.row());
        if (current_ && *current_ == v.title) v.endIcon = QStringLiteral("check");
        return v;
      },
      RowStyle{.iconSide = 24}, this);
  list_ = new LiveListView(model_, delegate, this);
  list_->setObjectName("pickerList");
  list_->setEmptyText(emptyMessage_);
  connect(list_, &LiveListView::rowTapped, this, [this](int row) { choose(model_->at(row)); });
  lay->addWidget(list_, 1);
  setFocusProxy(search_);
  // Fills the list for the first time; it reads `search_` and writes `model_`, so both must exist
  // by now.
  relist();
}

bool PickerSheet::emptyMessageShown() const { return listed_.isEmpty(); }

// Listeners of chosen() run before the sheet is asked to close.
void PickerSheet::choose(const QString& option) {
  emit chosen(option);
  BottomSheet::closeWith(this, option);
}

// `listed_` and the model are set together from one result, so the option Enter picks is the first
// row on screen.
void PickerSheet::relist() {
  listed_ = pickerOptionsFor(options_, search_->text());
  model_->setRows(std::vector<QString>(listed_.cbegin(), listed_.cend()));
}

// ----- the field -----

SearchablePickerField::SearchablePickerField(Args args, QWidget* parent)
    : QWidget(parent), args_(std::move(args)), value_(args_.initialValue) {
  // `value_` is initialised from `args_` because `args` has been moved from by then; this relies
  // on `args_` being declared before `value_`.
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(4);
  box_ = new Tappable(this, 10);
  box_->setObjectName("pickerBox");
  box_->setMinimumHeight(52);
  box_->setOnTap([this] { open(); });
  setSurface(box_, Surface::card);
  setRadius(box_, 10);
  auto* bl = new QHBoxLayout(box_);
  bl->setContentsMargins(12, 6, 12, 6);
  bl->setSpacing(10);
  if (!args_.prefixIcon.isEmpty()) bl->addWidget(new IconLabel(args_.prefixIcon, ColorRole::secondary, 20, box_));
  auto* col = new QVBoxLayout;
  col->setSpacing(0);
  // The same label is built twice, small above the value and large in its place; refresh() shows
  // one of the two.
  floating_ = args_.required ? requiredLabel(args_.label, box_) : plainLabel(args_.label, box_);
  setTextRole(floating_, TextRole::labelSmall);
  setTextWeight(floating_, 400);
  inside_ = args_.required ? requiredLabel(args_.label, box_) : plainLabel(args_.label, box_);
  setTextRole(inside_, TextRole::bodyLarge);
  setTextColor(inside_, ColorRole::secondary);
  valueText_ = new ElidedLabel(QString(), box_);
  valueText_->setObjectName("pickerValue");
  setTextRole(valueText_, TextRole::bodyLarge);
  col->addWidget(floating_);
  col->addWidget(inside_);
  col->addWidget(valueText_);
  bl->addLayout(col, 1);
  bl->addWidget(new IconLabel("search", ColorRole::secondary, 20, box_));
  // The whole box opens the sheet: a rich-text label (the required star) would otherwise keep
  // a click on the words for itself, and only the icon would answer.
  for (QWidget* part : box_->findChildren<QWidget*>()) part->setAttribute(Qt::WA_TransparentForMouseEvents);
  lay->addWidget(box_);
  errorLabel_ = makeLabel({}, TextRole::bodySmall, this);
  errorLabel_->setObjectName("pickerError");
  errorLabel_->setIndent(space::md);
  setTextColor(errorLabel_, ColorRole::error);
  lay->addWidget(errorLabel_);
  refresh();
}

// An empty string is still a value: it shows the small label over a blank line, while only nullopt
// brings the large label back.
void SearchablePickerField::refresh() {
  const bool empty = !value_.has_value();
  floating_->setVisible(!empty);
  inside_->setVisible(empty);
  valueText_->setVisible(!empty);
  valueText_->setFullText(value_.value_or(QString()));
  errorLabel_->setVisible(error_.has_value());
  errorLabel_->setText(error_.value_or(QString()));
  // The property reads as false until first set, so a field without an error skips the restyling;
  // after that it runs only when the error appears or goes, not when its wording changes.
  if (box_->property("error").toBool() != error_.has_value()) {
    box_->setProperty("error", error_.has_value());
    repolish(box_);
  }
}

// Without a validator any value passes. `error_` is assigned only here, so a message stays up
// after a new choice until validation runs again.
bool SearchablePickerField::validate() {
  error_ = args_.validator ? args_.validator(value_) : std::nullopt;
  refresh();
  return !error_;
}

PickerSheet* SearchablePickerField::open() {
  auto* sheet = new PickerSheet(args_.options, value_, args_.searchHint, args_.emptyMessage);
  auto* bs = showSheet(sheet, {.fixedHeightFraction = 0.75});
  if (!bs) return nullptr;
  QPointer<SearchablePickerField> self(this);
  // With the field as context, the connection ends when the field is destroyed, and a sheet that
  // outlives it reports to nobody.
  connect(bs, &BottomSheet::closed, this, [self](const QVariant& result) {
    if (!self) return;
    // An invalid variant means dismissed; an option that is an empty string still arrives as a
    // valid one and counts as a choice.
    self->applyResult(result.isValid() ? std::optional<QString>(result.toString()) : std::nullopt);
  });
  sheet->searchBox()->setFocus();
  return sheet;
}

// The value and the display are updated before anyone is told, so a listener that calls value() or
// validate() sees the new choice. Picking the current option again notifies too.
void SearchablePickerField::applyResult(const std::optional<QString>& result) {
  if (!result) return;  // dismissed: nothing changes
  value_ = result;
  refresh();
  emit changed();
  if (args_.onChanged) args_.onChanged(*result);
}

}  // namespace zanvo::ui

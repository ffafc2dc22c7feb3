#pragma once
// A form field whose value is one text of a fixed list, chosen in a searchable bottom sheet
// rather than a drop-down (cities, categories), and the label that marks a required field.
#include "ui/widgets/Tappable.h"

#include <QLabel>
#include <QStringList>
#include <functional>
#include <optional>

class QLineEdit;

namespace zanvo::ui {

class ElidedLabel;
class LiveListView;
template <class T> class LiveListModel;

// A label of one rich line: `text` followed by " *" in bold in the error colour.
QLabel* requiredLabel(const QString& text, QWidget* parent = nullptr);

// The options the sheet lists for a search text: all of them in their order for an empty
// text, else the fuzzy matches best first (ties in the given order).
QStringList pickerOptionsFor(const QStringList& options, const QString& search);
// What Enter in the sheet picks: the first listed option, or none when the list is empty.
std::optional<QString> pickerSubmitChoice(const QStringList& listed);

// The sheet's content: a search box over the list of options.
class PickerSheet : public QWidget {
  Q_OBJECT
public:
  PickerSheet(QStringList options, std::optional<QString> current, const QString& searchHint,
              const QString& emptyMessage, QWidget* parent = nullptr);
  QLineEdit* searchBox() const { return search_; }
  const QStringList& listed() const { return listed_; }
  bool emptyMessageShown() const;
  // Chooses the option (closes the sheet with it).
  void choose(const QString& option);

signals:
  void chosen(const QString& option);

private:
  void relist();
  QStringList options_;
  std::optional<QString> current_;
  QString emptyMessage_;
  QLineEdit* search_;
  LiveListModel<QString>* model_;
  LiveListView* list_;
  QStringList listed_;
};

class SearchablePickerField : public QWidget {
  Q_OBJECT
public:
  struct Args {
    std::optional<QString> initialValue;
    QString label;
    bool required = false;       // draws the label with requiredLabel
    QString emptyMessage;        // shown in the sheet when nothing matches
    std::function<void(const QString&)> onChanged;
    QStringList options;
    QString prefixIcon;
    QString searchHint;
    std::function<std::optional<QString>(const std::optional<QString>&)> validator;
  };
  explicit SearchablePickerField(Args args, QWidget* parent = nullptr);

  const std::optional<QString>& value() const { return value_; }
  std::optional<QString> errorText() const { return error_; }
  // Runs the validator (as the enclosing form does) and shows its message; true when valid.
  bool validate();
  // Opens the sheet; returns it (null when no window is there to hold it).
  PickerSheet* open();
  // The result of the sheet: none when dismissed.
  void applyResult(const std::optional<QString>& result);

signals:
  void changed();  // the enclosing form is told the field changed

private:
  void refresh();
  Args args_;
  std::optional<QString> value_;
  std::optional<QString> error_;
  Tappable* box_;
  QLabel* floating_;
  QLabel* inside_;
  ElidedLabel* valueText_;
  QLabel* errorLabel_;
};

}  // namespace zanvo::ui

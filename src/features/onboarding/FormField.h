#pragma once
// A labelled line edit of the onboarding forms: the label (marked when required), the field
// with a leading icon, an optional status at its end (a spinner or an icon), the message of
// its rule under it once the user has touched it, and an optional hint line. A field of two
// lines (the address) is a text box two lines of its font high that wraps its text.
//
// Texts that stay English in every language sit on the reading start of an Urdu page like
// the Urdu ones, though they still read left to right.
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

class QPlainTextEdit;
#include <functional>
#include <optional>

namespace zanvo::ui {
class IconLabel;
class Spinner;
enum class ColorRole;
}  // namespace zanvo::ui

namespace zanvo::features {

class FormField : public QWidget {
  Q_OBJECT
public:
  FormField(const QString& label, bool required, const QString& icon, QWidget* parent = nullptr, int lines = 1);
  // The one-line edit; none for a field of two lines.
  QLineEdit* edit() const { return edit_; }
  // The two-line box; none for a one-line field.
  QPlainTextEdit* box() const { return box_; }
  // Whichever takes the typing.
  QWidget* input() const;
  QString text() const;
  void setText(const QString& text);

  // The rule shown under the field; runs once the field was touched (or `force`d).
  void setRule(std::function<std::optional<QString>()> rule) { rule_ = std::move(rule); }
  // Shows the rule's message when touched; true when the rule passes.
  bool validate(bool force = false);
  bool touched() const { return touched_; }
  std::optional<QString> shownError() const;

  // Hidden input with an eye at the end that shows it.
  void makeSecret();
  // The status at the field's end: none, a spinner, or an icon in a colour role.
  void setStatusSpinner(bool on);
  void setStatusIcon(const QString& icon, std::optional<ui::ColorRole> role);
  // The small line under the field (hidden when empty).
  void setHint(const QString& text, std::optional<ui::ColorRole> role = std::nullopt);
  QLabel* hintLabel() const { return hint_; }
  // Keeps the room of a message under the field whether one shows or not, as tall as the
  // tallest of `lines` wrapped at the field's width in the message face: a message or hint that
  // comes and goes while the user types moves nothing below it. The room shows one at a time,
  // the rule's message before the hint.
  void keepMessageRoom(const QStringList& lines);

protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

private:
  void placeStatus();
  void sizeBox();
  void fitLine(QLabel* label);
  void refreshRoom();
  int messageHeight(const QString& text, int width) const;
  QLineEdit* edit_ = nullptr;
  QPlainTextEdit* box_ = nullptr;
  QLabel* error_;
  QLabel* hint_;
  QWidget* room_ = nullptr;     // holds the message and the hint at a height of its own
  QLabel* measure_ = nullptr;   // never shown: measures the messages as the lines would show them
  QStringList roomLines_;
  ui::Spinner* spinner_ = nullptr;
  ui::IconLabel* statusIcon_ = nullptr;
  std::function<std::optional<QString>()> rule_;
  bool touched_ = false;
  bool settingText_ = false;
};

}  // namespace zanvo::features

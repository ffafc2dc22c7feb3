#pragma once
// The on-screen number pad of the weight and udhari sheets: twelve keys in four rows of three.
// Keys are clicked with the mouse; the sheet that holds the pad maps the keyboard onto the
// same keys (keyForEvent), so a cashier can type on either.
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

class QKeyEvent;
class QPushButton;

namespace zanvo::ui {

enum class ColorRole;

class Keypad : public QWidget {
  Q_OBJECT
public:
  // `keys`: twelve labels, row by row. `special`: the keys drawn in `specialTone` on the
  // alternate surface (clear and backspace).
  Keypad(const QStringList& keys, const QStringList& special, ColorRole specialTone, QWidget* parent = nullptr);
  QPushButton* button(const QString& key) const;

signals:
  void pressed(const QString& key);

private:
  QList<QPushButton*> buttons_;
};

// The pad key a key press stands for: digits of any keyboard row or the numpad, "." and ","
// as ".", Backspace as "⌫", Delete as `clearKey` (when given). None for other keys.
std::optional<QString> keyForEvent(const QKeyEvent* e, const QString& clearKey = {});

inline constexpr const char* kBackspaceKey = "\u232B";

}  // namespace zanvo::ui

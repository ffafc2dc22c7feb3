#pragma once
// Small pieces the stock screens share: labelled fields with their error line, the error bar,
// floating buttons, the money prefix, and leaving a page.
#include "ui/screens/ScreenRegistry.h"

#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <functional>
#include <initializer_list>

class QBoxLayout;

namespace zanvo::features::stock {

// A field with its label above (plain or required) and an error line below.
class LabeledField : public QWidget {
  Q_OBJECT
public:
  LabeledField(const QString& label, bool required, QWidget* parent = nullptr);
  QLineEdit* edit() const { return edit_; }
  void setLabel(const QString& label, bool required);
  void setError(const QString& error);  // empty hides the line
  QString error() const { return error_->isVisible() ? error_->text() : QString(); }

private:
  QLabel* label_ = nullptr;
  QLineEdit* edit_;
  QLabel* error_;
};

// The tinted error box; hidden while its text is empty.
QLabel* errorBar(QWidget* parent, const char* objectName);
void setErrorBar(QLabel* bar, const QString& message);

// Keeps a label or button as tall as its text's ink (Nastaliq reaches far above and below
// the line), plus `padding` for a button's frame.
void holdInk(QWidget* w, const QString& text, int padding = 0);

// Room kept under a list for the floating button in front of it.
inline constexpr int kFloatingRoom = 80;

// Stacks floating buttons at the bottom end of `host` (the first lowest), clear of its edges;
// call from the host's resize.
void placeFloating(std::initializer_list<QWidget*> bottomUp, QWidget* host);

// "Rs " inside a money field at its reading start; the field reads left to right.
void addRsPrefix(QLineEdit* field);

// Pops the page when the router can, else goes to `path`.
void popOrGo(ui::Router* router, const QString& path);

}  // namespace zanvo::features::stock

#pragma once
// Small pieces the udhari screens share: the page bar with its back arrow, filter chips, the
// search field with its clear button and the foot bar with its one button.
#include <QString>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace zanvo::ui {
class IconTextButton;
}

namespace zanvo::features::udhari {

// A full-page app bar: back arrow, then the title (one line, elided). `back` runs on a tap.
QWidget* pageBar(QWidget* parent, const QString& title, std::function<void()> back, QLabel** titleOut = nullptr,
                 const QString& backName = QStringLiteral("pageBack"));
// A shell page's title bar (no back arrow; room for the drawer's button on narrow windows).
QWidget* shellBar(QWidget* parent, const QString& title, QWidget* under = nullptr);

// A filter chip, optionally with an icon; `selected` draws it chosen.
QPushButton* chip(QWidget* parent, const QString& text, const QString& name, const QString& icon = {});
void setChipSelected(QPushButton* chip, bool selected);

// A search field with a search icon and a clear (x) action shown while it holds text.
QLineEdit* searchField(QWidget* parent, const QString& hint, const QString& name);

// The page shown while the customer is loading: the bar's back arrow and a running bar.
QWidget* loadingPage(QWidget* parent, std::function<void()> back);

// A horizontal rule in the border colour.
QWidget* divider(QWidget* parent);

// The raised bar at the foot of `page` (added to `pageLayout` under a divider) holding one
// filled button across it, named `name`; the caller sets its text and what a tap does.
ui::IconTextButton* footButton(QWidget* page, QVBoxLayout* pageLayout, const QString& icon, const QString& name);

}  // namespace zanvo::features::udhari

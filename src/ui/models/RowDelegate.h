#pragma once
// The painted row of the program's lists: a tinted icon square, a title line (with an
// optional small icon and pills after it), a second line, a trailing amount with a small
// line under it, a small trailing label and a chevron. Search hits, ledger rows and sale
// tiles are this row with different parts filled (RowViews.h builds them).
//
// Rows are painted, not built from widgets, so a list of any length costs only the rows on
// screen. Heights come from the font metrics of the view's font (Urdu in Nastaliq needs far
// more line height than Latin text), and everything mirrors in a right-to-left layout.
#include <QColor>
#include <QFont>
#include <QStringList>
#include <QStyledItemDelegate>
#include <functional>
#include <vector>

class QPainter;

namespace zanvo::ui {

// A colour role of the theme for icons, amounts and pills.
enum class Tone { neutral, primary, success, warning, error, muted };
QColor toneColor(Tone tone);

struct Pill {
  QString text;
  Tone tone = Tone::neutral;
  bool operator==(const Pill&) const = default;
};

struct RowView {
  QString icon;  // Material icon name on a tinted square; empty: no square
  Tone iconTone = Tone::primary;
  QString title{};
  QString titleIcon{};  // a small icon right after the title (e.g. "receipt_long")
  std::vector<Pill> pills{};
  QString subtitle{};     // the second line; empty: the title is centred
  int subtitleLines = 1;  // the subtitle wraps onto up to this many lines, the last one elided
  QString footnote{};     // small line under the subtitle
  Tone footnoteTone = Tone::muted;  // any other tone draws the line bold in that colour
  QString amount{};                 // trailing, bold
  Tone amountTone = Tone::neutral;
  QString amountNote{};               // small line under the amount
  Tone amountNoteTone = Tone::muted;  // any other tone draws the note bold in that colour
  bool amountNoteAbove = false;       // the note as a caption over the amount ("Owes")
  QString trailing{};                 // a small muted label before the chevron
  bool chevron = false;
  QString endIcon{};  // an icon in the chevron's place (e.g. "check" on the chosen option)
  Tone endIconTone = Tone::primary;
  bool operator==(const RowView&) const = default;
};

// How the rows of one list look: bordered cards with a gap under each, or plain rows with a
// divider between them.
struct RowStyle {
  bool card = false;
  int gap = 8;  // below a card
  int iconSide = 38;
  // Rows are as tall as their texts (a wrapped subtitle, a footnote) rather than one height.
  bool fitTexts = false;
};

// Fonts of the row parts, derived from the view's font (its family decides the script).
namespace rowfont {
QFont sized(const QFont& base, int pixelSize, int weight = QFont::Normal);
QFont title(const QFont& base);     // 14 px semi-bold
QFont subtitle(const QFont& base);  // 12 px
QFont amount(const QFont& base);    // 14 px extra-bold
QFont small(const QFont& base);     // 11 px
QFont pill(const QFont& base);      // 10 px bold
}  // namespace rowfont

// Painting helpers shared by the delegates. Rects are given in left-to-right coordinates
// inside `box`; they are mirrored for a right-to-left layout.
namespace rowpaint {
QRect mirrored(Qt::LayoutDirection dir, const QRect& box, const QRect& r);
// Draws `text` on one line in `r`, elided at its end, aligned to the reading start (or end).
void text(QPainter& p, const QRect& r, const QString& text, const QFont& font, const QColor& color,
          Qt::LayoutDirection dir, bool alignEnd = false);
// The width a pill of `text` takes, and drawing it.
int pillWidth(const QString& text, const QFont& base);
int pillHeight(const QFont& base);
void pill(QPainter& p, const QRect& r, const Pill& pill, const QFont& base);
void iconSquare(QPainter& p, const QRect& r, const QString& icon, const QColor& tint, const QColor& iconColor, int iconSize);
}  // namespace rowpaint

// Taps: connect the view's clicked (mouse) and activated (keyboard) signals.
class RowDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  using ViewFn = std::function<RowView(const QModelIndex&)>;
  RowDelegate(ViewFn view, RowStyle style = {}, QObject* parent = nullptr);

  // Every row has the same height for one font (views may use uniform item sizes).
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // The height of a row for `font` (two lines, padding, the card's gap).
  int rowHeight(const QFont& font) const;
  const RowStyle& style() const { return style_; }
  // What the row at `index` shows.
  RowView viewFor(const QModelIndex& index) const { return view_(index); }

  // Where the parts of a row go inside `rect` (exposed for tests).
  struct Layout {
    QRect card, icon, title, subtitle, amount, amountNote, trailing, chevron, footnote;
    QStringList subtitleParts;  // one per line of a wrapped subtitle, each in a line of `subtitle`
    int contentHeight = 0;      // the tallest of the icon, the texts and the amounts
    std::vector<QRect> pillsAndIcon;  // the title icon (when there is one), then each pill
  };
  Layout layout(const QRect& rect, const RowView& view, const QFont& font, Qt::LayoutDirection dir) const;

private:
  ViewFn view_;
  RowStyle style_;
};

}  // namespace zanvo::ui

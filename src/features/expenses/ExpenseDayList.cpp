/*
 * Turns a flat list of expenses into rows with a header per day, and paints both kinds in one list
 * view. groupByDay makes the rows, the list model holds them, and the delegate looks up each row
 * by its number to see which kind it is. Headers are measured and drawn here, while expense rows
 * go to an inner RowDelegate fed by expenseView.
 */
#include "features/expenses/ExpenseDayList.h"

#include "core/expenses/ExpenseRules.h"
#include "core/format/Format.h"
#include "core/icons/ExpenseIcons.h"
#include "core/periods/ReportPeriods.h"
#include "i18n/Strings.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Fonts.h"

#include <QPainter>
#include <map>

namespace zanvo::features::expenses {

using namespace zanvo::ui;

std::vector<ExpenseListRow> groupByDay(const std::vector<Expense>& expenses, const QDate& today) {
  // The order of the days rests on the ymd text sorting like the dates themselves, turned round by
  // std::greater. The lists only point into the caller's vector, which stays untouched until the
  // rows have been copied out.
  std::map<QString, std::vector<const Expense*>, std::greater<>> days;
  // The day is the local one: at UTC+5 an expense at 20:30 UTC on 5 March belongs to 6 March.
  for (const auto& e : expenses) days[ymd(e.expenseDate.toLocalTime().date())].push_back(&e);
  std::vector<ExpenseListRow> out;
  // One row for each expense and one for each day, so five expenses over two days reserve seven.
  out.reserve(expenses.size() + days.size());
  for (const auto& [day, list] : days) {
    ExpenseListRow head;
    head.header = true;
    // Headers and expenses share the key field, and the prefix sets a day's key apart from an
    // expense's id.
    head.key = QStringLiteral("day:") + day;
    head.dayLabel = expenseDayLabel(day, today);
    for (const auto* e : list) head.dayTotal += e->amount;
    out.push_back(std::move(head));
    for (const auto* e : list) out.push_back({false, e->id, QString(), 0, *e});
  }
  return out;
}

namespace {

RowView expenseView(const Expense& e) {
  RowView v;
  v.icon = expenseIcon(e.categoryIconKey);
  v.iconTone = Tone::warning;
  v.title = e.categoryName.value_or(t().expenses.uncategorised);
  // Line breaks become spaces so that a note typed over several lines flows into the two subtitle
  // lines.
  v.subtitle = e.description.value_or(QString()).trimmed().replace(QLatin1Char('\n'), QLatin1Char(' '));
  v.subtitleLines = 2;
  v.amount = formatPkr(e.amount);
  if (e.createdByName) v.footnote = *e.createdByName;
  return v;
}

int headerHeight(const QFont& font) {
  const QFontMetrics fm(rowfont::subtitle(font));
  // Of these 20 px, paint leaves 10 free above the text and 4 below; change the two together.
  return fm.height() + 20;
}

}  // namespace

ExpenseDayDelegate::ExpenseDayDelegate(ExpenseListModel* model, QObject* parent)
    : QStyledItemDelegate(parent), model_(model) {
  // The inner delegate is a child of this one, but the model is only pointed to and has to outlive
  // both. Rows are looked up by index.row(), so the view must show this model directly, without a
  // sorting or filtering proxy between.
  rows_ = new RowDelegate([model](const QModelIndex& i) { return expenseView(model->at(i.row()).expense); },
                          RowStyle{.card = true, .fitTexts = true}, this);
}

QSize ExpenseDayDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (model_->at(index.row()).header) return {option.rect.width(), headerHeight(option.font)};
  return rows_->sizeHint(option, index);
}

void ExpenseDayDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const ExpenseListRow& row = model_->at(index.row());
  if (!row.header) {
    rows_->paint(p, option, index);
    return;
  }
  const AppColorExtension& c = appColors();
  const QRect r = option.rect.adjusted(4, 10, -4, -4);
  const QFont f = rowfont::sized(option.font, 12, QFont::Bold);
  const Qt::LayoutDirection dir = option.direction;
  p->save();
  // The total is measured first and the label gets what remains, less a gap of 8. In 300 px,
  // figures 76 px wide take 80 and leave 212 for the day.
  const int amountWidth = QFontMetrics(ui::withLatinFigures(f)).horizontalAdvance(formatPkr(row.dayTotal)) + 4;
  rowpaint::text(*p, rowpaint::mirrored(dir, r, QRect(r.left(), r.top(), r.width() - amountWidth - 8, r.height())),
                 row.dayLabel, f, c.textSecondary, dir);
  rowpaint::text(*p, rowpaint::mirrored(dir, r, QRect(r.right() - amountWidth, r.top(), amountWidth, r.height())),
                 formatPkr(row.dayTotal), f, c.textSecondary, dir, true);
  p->restore();
}

}  // namespace zanvo::features::expenses

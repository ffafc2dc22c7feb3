#pragma once
// The frame around every shell page: a sidebar beside the page on wide windows (840 px and
// more), a drawer opened from a floating "More" button on narrow ones, the sync banners above
// the page, a short cross-fade between pages, and the back action for the pages inside it.
#include "core/navigation/NavRegistry.h"
#include "core/navigation/Redirect.h"
#include "data/auth/Roles.h"
#include "platform/state/State.h"
#include "ui/shell/KeptPages.h"
#include "ui/theme/TextWarmUp.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;
class QScrollArea;
class QToolButton;
class QStackedLayout;

namespace zanvo::ui {

class Router;
class SyncFeed;

struct ShellActions {
  std::function<void()> lock;    // lockAppNow
  std::function<void()> search;  // showGlobalSearch
  std::function<void()> quit;    // leave the program
};

class AppShell : public QWidget {
  Q_OBJECT
public:
  AppShell(state::ProviderContainer& container, Router& router, SyncFeed& feed, ShellActions actions,
           QWidget* parent = nullptr);
  ~AppShell() override;

  // Shows `page` for `path` (the location's path without its query), fading it in. With a
  // `keepKey` the page is kept built after it is left, and keptPage(keepKey) gives it back.
  void setPage(QWidget* page, const QString& path, const QString& keepKey = {});
  // The page kept under `keepKey` for the signed-in user, role, shop and local day, or null.
  QWidget* keptPage(const QString& keepKey);
  QWidget* page() const { return page_; }
  // What a page stands in (setPage puts it there).
  QWidget* pageHost() const { return pageHost_; }
  const QString& path() const { return path_; }

  // The shell's back action (Esc, Alt+Left, the mouse back button). At "/home" two backs within
  // 2 s quit, a phone's gesture; `mayExit` is false for Esc, which on a desktop is pressed to
  // close things and must never end the program (and a cart in progress with it).
  void handleBack(bool mayExit = true);
  bool wideLayout() const;
  bool drawerOpen() const;
  void openDrawer();
  void closeDrawer();
  // The navigation as it stands (for tests): labels of the visible entries in order.
  QStringList visibleLabels() const;
  // The texts and icons a shell draws, to load their glyphs ahead while a screen waits.
  static TextWarmUp warmUpWork();

protected:
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;

private:
  nav::NavContext navContext();
  void rebuild();
  // What the sidebar's widgets are made from, except the identity texts: when it is unchanged
  // a change of the user's row, the shop or the sync status updates those texts in place.
  QString navShape();
  QString keepEpoch();
  std::pair<QString, QString> badgeTexts(bool roleLoaded);
  void refreshSoon();
  void refresh();
  void markCurrent();
  QWidget* buildNav(bool inDrawer, QWidget* host);
  void buildNavHeader(QWidget* panel, QVBoxLayout* lay, bool collapsed, bool inDrawer);
  void buildIdentityBadge(QWidget* panel, QVBoxLayout* lay, bool roleLoaded, bool inDrawer);
  void buildNewSaleButton(QWidget* panel, QVBoxLayout* lay, bool showCollapsedHeader, bool inDrawer);
  void buildSearchEntry(QWidget* panel, QVBoxLayout* lay, bool showCollapsedHeader);
  QScrollArea* buildNavList(QWidget* panel, const nav::NavContext& ctx, bool rail, bool inDrawer);
  void addRailGroup(QWidget* list, QVBoxLayout* ll, const nav::NavGroup& g, const nav::NavContext& ctx,
                    const nav::NavItem* current, bool inDrawer);
  void addRailTiles(QWidget* list, QVBoxLayout* ll, const nav::NavGroup& g, const nav::NavContext& ctx,
                    const nav::NavItem* current, bool inDrawer);
  void addSectionHeader(QWidget* list, QVBoxLayout* ll, nav::NavSection section, bool expanded);
  void buildLockEntry(QWidget* panel, QVBoxLayout* lay, bool showCollapsedHeader, bool inDrawer);
  void go(const QString& path, bool fromDrawer);
  void placeFloating();
  QRect drawerRect() const;

  state::ProviderContainer& container_;
  Router& router_;
  SyncFeed& feed_;
  ShellActions actions_;
  QString path_;
  QPointer<QWidget> page_;
  QWidget* sidebar_ = nullptr;
  QWidget* sidebarDivider_ = nullptr;
  QWidget* pageArea_ = nullptr;
  QWidget* pageHost_ = nullptr;
  QPointer<QWidget> fade_;  // the page fading in, while it does
  QToolButton* hamburger_ = nullptr;
  QWidget* drawerScrim_ = nullptr;
  std::optional<qint64> lastExitHintMicros_;
  bool lastWide_ = true;
  bool refreshQueued_ = false;
  QString builtShape_;
  KeptPages kept_{7};
  std::vector<state::Subscription> subs_;
};

}  // namespace zanvo::ui

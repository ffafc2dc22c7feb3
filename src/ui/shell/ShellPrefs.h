#pragma once
// App-wide shell state: the sidebar's collapsed flag and the collapsed navigation sections
// (both kept in the device preferences), and the back claim of a screen that handles the
// back action itself.
#include "core/navigation/NavRegistry.h"
#include "platform/state/State.h"

#include <QList>

namespace zanvo::ui {

inline constexpr const char* kSidebarCollapsedKey = "sidebar_collapsed";
inline constexpr const char* kNavCollapsedSectionsKey = "nav_collapsed_sections";

class SidebarCollapsedNotifier : public state::Notifier<bool> {
public:
  SidebarCollapsedNotifier() : Notifier(false) {}
  void restore();
  void toggle();
};

// Sections in insertion order.
class CollapsedNavSectionsNotifier : public state::Notifier<QList<nav::NavSection>> {
public:
  CollapsedNavSectionsNotifier() : Notifier({}) {}
  void restore();
  void toggle(nav::NavSection section);
};

class BackClaimNotifier : public state::Notifier<bool> {
public:
  BackClaimNotifier() : Notifier(false) {}
  void set(bool v) { setState(v); }
};

extern const state::NotifierProvider<SidebarCollapsedNotifier> sidebarCollapsedProvider;
extern const state::NotifierProvider<CollapsedNavSectionsNotifier> collapsedNavSectionsProvider;
extern const state::NotifierProvider<BackClaimNotifier> backHandledByScreenProvider;

// The stored form of the collapsed sections: a JSON array of section names.
QString encodeSectionList(const QList<nav::NavSection>& sections);
QList<nav::NavSection> decodeSectionList(const QString& stored);

}  // namespace zanvo::ui

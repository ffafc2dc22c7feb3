/*
 * Holds the shell's notifiers and mirrors two of them to the preferences. The provider builders
 * call restore() before they hand a notifier over, so the first reader already sees the stored
 * value. toggle() changes the state first and then writes that new state back. The back claim is
 * not stored and starts as false.
 */
#include "ui/shell/ShellPrefs.h"

#include "platform/prefs/Preferences.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace zanvo::ui {

void SidebarCollapsedNotifier::restore() {
  if (const auto v = preferences().getBool(kSidebarCollapsedKey)) setState(*v);
}

void SidebarCollapsedNotifier::toggle() {
  setState(!state());
  preferences().setBool(kSidebarCollapsedKey, state());
}

QString encodeSectionList(const QList<nav::NavSection>& sections) {
  QJsonArray arr;
  // Sections are stored by name, so reordering the enum does not change what a saved list means.
  for (auto s : sections) arr.append(nav::navSectionName(s));
  return QString::fromUtf8(QJsonDocument(arr).toJson(QJsonDocument::Compact));
}

QList<nav::NavSection> decodeSectionList(const QString& stored) {
  QList<nav::NavSection> out;
  const QJsonDocument doc = QJsonDocument::fromJson(stored.toUtf8());
  for (const auto& v : doc.array()) {
    const auto s = nav::navSectionFromName(v.toString());
    // Names that match no section and repeats are dropped, and text that is not a JSON array gives
    // an empty list.
    if (s && !out.contains(*s)) out.append(*s);
  }
  return out;
}

void CollapsedNavSectionsNotifier::restore() {
  if (const auto v = preferences().getString(kNavCollapsedSectionsKey)) setState(decodeSectionList(*v));
}

void CollapsedNavSectionsNotifier::toggle(nav::NavSection section) {
  QList<nav::NavSection> copy = state();
  // Toggling A, B and then A again leaves only B; a section collapsed anew goes to the end.
  if (copy.contains(section)) copy.removeAll(section);
  else copy.append(section);
  setState(copy);
  preferences().setString(kNavCollapsedSectionsKey, encodeSectionList(copy));
}

const state::NotifierProvider<SidebarCollapsedNotifier> sidebarCollapsedProvider{
    "sidebarCollapsedProvider", [](state::Ref&) {
      auto n = std::make_unique<SidebarCollapsedNotifier>();
      n->restore();
      return n;
    },
    state::keepAlive};

const state::NotifierProvider<CollapsedNavSectionsNotifier> collapsedNavSectionsProvider{
    "collapsedNavSectionsProvider", [](state::Ref&) {
      auto n = std::make_unique<CollapsedNavSectionsNotifier>();
      n->restore();
      return n;
    },
    state::keepAlive};

const state::NotifierProvider<BackClaimNotifier> backHandledByScreenProvider{
    "backHandledByScreenProvider", [](state::Ref&) { return std::make_unique<BackClaimNotifier>(); }, state::keepAlive};

}  // namespace zanvo::ui

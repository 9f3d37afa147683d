// What screen readers hear of the menus. An item is named by its caption without the mnemonic
// mark and the shortcut text ("Save As", not "Save &As\tSh+Ct+S"); its key is given as the key
// binding; an empty recent or bookmark slot is hidden; the status item right of the menus is a
// status bar of three named values (selection length, offset, line) that follow the document.
// Sighted users see the menus exactly as before: only the accessible interfaces differ.
#pragma once

#include <QString>
#include <cstdint>

class QAction;
class QMenuBar;
class QWidget;

namespace vemlo {

// Makes Qt build our accessible interfaces for the items marked below (once per process).
void InstallMenuAccessibility();
// Marks an item (or a popup's title) as one of ours; owner: the menu or bar showing it.
void MarkMenuItem(QAction* item, QWidget* owner);
// Gives an item whose caption is a sign a name to be heard by ("Previous recent file").
void SetAccessibleItemName(QAction* item, const QString& name, const QString& description = {});
// Marks the status item: its three values become accessible objects under it, and screen
// readers are told when they change.
void MarkStatusItem(QAction* item, QWidget* owner);
// The bar of the items right of the menus: its children are its items in order, and it is
// heard as the last child of the menu bar whose corner it stands in.
void MarkStatusBar(QMenuBar* bar);

// The parts of an item as a screen reader hears them.
QString AccessibleItemName(std::uint16_t id, const QString& caption);
QString AccessibleItemDescription(std::uint16_t id, const QString& caption);
// The key that runs the command: from the accelerator table, or the Edit control's own keys
// (Undo, Cut, Copy, Delete) and the window's (Paste, Select All); empty when it has none.
QString AccessibleKeyBinding(std::uint16_t id);
// A recent or bookmark slot with no file in it.
bool IsEmptySlot(std::uint16_t id, const QString& caption);

}  // namespace vemlo

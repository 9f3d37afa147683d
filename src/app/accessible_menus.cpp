// The accessible interfaces of the menu items, the status item and its values, built by a
// factory Qt asks before its own (which would name an item by its whole caption, shortcut text
// and all).
#include "app/accessible_menus.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QWindow>
#include <algorithm>
#include <map>

#include "ids/commands.h"
#include "platform/accelerators.h"
#include "res/accelerator_table.h"

namespace vemlo {

namespace {

// These dynamic properties carry what the Mark functions know to the accessible interfaces, which
// Factory builds later from the object alone. Writer and reader must use the same key.
constexpr char kOwnerProperty[] = "vemloAccessibleOwner";
constexpr char kNameProperty[] = "vemloAccessibleName";
constexpr char kDescriptionProperty[] = "vemloAccessibleDescription";
constexpr char kStatusItemProperty[] = "vemloStatusItem";
constexpr char kStatusValueProperty[] = "vemloStatusValue";
// The text a status value had at its last change, kept as the "before" of the next update event.
constexpr char kShownProperty[] = "vemloShownValue";
// The object name by which Factory and BarAccessible recognise the bar of status items;
// MarkStatusBar sets it.
constexpr char kStatusBarName[] = "statusItems";

// The status text's three parts, in order ("%lu  0x%X  %d/%d").
const char* const kStatusValueNames[] = {"Selection length", "Offset", "Line"};
// Must match the number of names above and the number of parts in the status text, and the upper
// bound in StatusValueAccessible::Index() is this less one.
constexpr int kStatusValues = 3;

// Null for an item that was never marked, which is how Factory tells our items from others.
QWidget* OwnerOf(const QObject* item) {
    return qobject_cast<QWidget*>(item->property(kOwnerProperty).value<QObject*>());
}

// "&&" stands for "&"; any other "&" marks the next character as the mnemonic.
QString WithoutMnemonics(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Skips the sign and takes the next character as it stands, whatever it is: "&File" gives
        // "File" and "A && B" gives "A & B". A lone "&" at the very end is dropped by the next
        // branch.
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        else if (text[i] == u'&')
            continue;
        out += text[i];
    }
    return out;
}

// A caption is the item's words, a tab and its shortcut text: "Open\tCtrl+O" gives "Open". Without
// a tab the whole caption is the words.
QString BeforeTab(const QString& caption) {
    const qsizetype tab = caption.indexOf(u'\t');
    return tab < 0 ? caption : caption.left(tab);
}

// The other half of BeforeTab: empty when the caption has no tab.
QString AfterTab(const QString& caption) {
    const qsizetype tab = caption.indexOf(u'\t');
    return tab < 0 ? QString() : caption.mid(tab + 1);
}

// Both ends of the range belong to it, as with the bookmarks below.
bool IsRecentSlot(std::uint16_t id) {
    return id >= cmd::kRecentFirst && id <= cmd::kRecentLast;
}
bool IsBookmark(std::uint16_t id) {
    return id >= cmd::kBookmarkFirst && id <= cmd::kBookmarkLast;
}

// A bookmark's caption without its "Alt+&N  " head: the file name.
QString BookmarkPath(const QString& caption) {
    QString text = caption.trimmed();
    // The head is six characters, "Alt+&" and one digit or letter. "Alt+&1  notes.txt" leaves "
    // notes.txt", and the second trim removes the spaces.
    if (text.startsWith("Alt+&")) text = text.mid(6);
    return text.trimmed();
}

// actionGeometry is relative to the widget, while accessibility wants screen coordinates, so the
// rectangle is moved by the widget's origin on the screen. An owner that is neither a bar nor a
// menu gives an empty rectangle.
QRect ItemRect(QWidget* owner, QAction* action) {
    QRect rect;
    if (auto* bar = qobject_cast<QMenuBar*>(owner))
        rect = bar->actionGeometry(action).translated(bar->mapToGlobal(QPoint(0, 0)));
    else if (auto* menu = qobject_cast<QMenu*>(owner))
        rect = menu->actionGeometry(action).translated(menu->mapToGlobal(QPoint(0, 0)));
    return rect;
}

QWindow* WindowOf(QWidget* widget) {
    if (!widget) return nullptr;
    // A child widget often has no native window of its own; the nearest ancestor that has one then
    // answers.
    if (QWindow* w = widget->windowHandle()) return w;
    if (QWidget* native = widget->nativeParentWidget()) return native->windowHandle();
    return nullptr;
}

// A menu item of ours: named without its shortcut text, its key as the key binding.
class MenuItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
  public:
    MenuItemAccessible(QAction* action, QWidget* owner) : action_(action), owner_(owner) {}

    // Both are QPointers that turn null when the object is deleted. A screen reader may hold this
    // interface longer than the menu lives, so the methods test this before using them.
    bool isValid() const override { return action_ && owner_; }
    QObject* object() const override { return action_; }
    QWindow* window() const override { return WindowOf(owner_); }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(owner_);
    }
    // The only child an item can have is its submenu.
    int childCount() const override { return action_ && action_->menu() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        if (index == 0 && childCount() == 1)
            return QAccessible::queryAccessibleInterface(action_->menu());
        return nullptr;
    }
    // Compares the underlying objects, not the interface pointers, and must agree with child().
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && childCount() == 1 && child->object() == action_->menu() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // childCount() and child() are virtual, so a derived class is searched through its own
        // children.
        for (int i = childCount() - 1; i >= 0; --i)
            if (QAccessibleInterface* c = child(i); c && c->rect().contains(x, y)) return c;
        return nullptr;
    }
    QString text(QAccessible::Text t) const override {
        if (!isValid()) return {};
        const QVariant name = action_->property(kNameProperty);
        switch (t) {
            case QAccessible::Name:
                // A name set by SetAccessibleItemName comes first; otherwise the name is worked
                // out from the current caption on each call, so a changed caption needs no update
                // here.
                return name.isValid() ? name.toString() : AccessibleItemName(Id(), action_->text());
            case QAccessible::Description: {
                const QVariant d = action_->property(kDescriptionProperty);
                if (d.isValid()) return d.toString();
                // The insert indicator shows its mode by being enabled or not, which a listener
                // would hear only as "disabled". This line is reached because MarkMenuItem gives
                // the indicator an empty description, which is not stored.
                if (Id() == cmd::kInsIndicator) return action_->isEnabled() ? "On" : "Off";
                return AccessibleItemDescription(Id(), action_->text());
            }
            case QAccessible::Accelerator:
                return Key();
            default:
                return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return isValid() ? ItemRect(owner_, action_) : QRect(); }
    QAccessible::Role role() const override { return QAccessible::MenuItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        // An empty recent file or bookmark slot stays in the list of children, so the indexes do
        // not shift, but is reported as invisible.
        if (!owner_->testAttribute(Qt::WA_WState_Visible) || !action_->isVisible() ||
            IsEmptySlot(Id(), action_->text()))
            s.invisible = true;
        // The highlighted item of a menu or bar is reported as the focused one.
        if (auto* menu = qobject_cast<QMenu*>(owner_.data());
            menu && menu->activeAction() == action_)
            s.focused = true;
        if (auto* bar = qobject_cast<QMenuBar*>(owner_.data());
            bar && bar->activeAction() == action_)
            s.focused = true;
        if (!action_->isEnabled()) s.disabled = true;
        if (action_->isCheckable()) s.checkable = true;
        if (action_->isChecked()) s.checked = true;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        // With two base classes the action interface lies at another address than this object, and
        // the caller gets only a void pointer. The cast must therefore be made here.
        if (t == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    QStringList actionNames() const override {
        if (!action_) return {};
        // One action for each item: opening for an item with a submenu, pressing for the others.
        // doAction accepts the same names.
        return {action_->menu() ? showMenuAction() : pressAction()};
    }
    void doAction(const QString& name) override {
        // A disabled item ignores the request, as it would a click.
        if (!isValid() || !action_->isEnabled()) return;
        if (name == pressAction()) {
            action_->trigger();
        } else if (name == showMenuAction() && action_->menu()) {
            // The action works as a switch: a submenu that is showing is closed, otherwise the
            // item is made active in its bar or menu.
            if (action_->menu()->isVisible())
                action_->menu()->hide();
            else if (auto* bar = qobject_cast<QMenuBar*>(owner_.data()))
                bar->setActiveAction(action_);
            else if (auto* menu = qobject_cast<QMenu*>(owner_.data()))
                menu->setActiveAction(action_);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override {
        const QString key = action_ ? Key() : QString();
        // An item without a key gives an empty list rather than a list with an empty text.
        return key.isEmpty() ? QStringList() : QStringList{key};
    }

  protected:
    // The command's number is stored as the action's data; an action without data gives 0.
    std::uint16_t Id() const { return static_cast<std::uint16_t>(action_->data().toInt()); }
    // The command's key; a menu's title on the bar opens with Alt and its mnemonic.
    QString Key() const {
        QString key = AccessibleKeyBinding(Id());
        // Only a title directly on a bar gets this key; in a menu the mnemonic works without Alt.
        if (key.isEmpty() && action_->menu() && qobject_cast<QMenuBar*>(owner_.data())) {
            const QString caption = action_->text();
            const qsizetype amp = caption.indexOf(u'&');
            // Looks at the first "&" only: "&File" gives Alt+F. A first "&" that is doubled or
            // stands at the end gives no key.
            if (amp >= 0 && amp + 1 < caption.size() && caption[amp + 1] != u'&')
                key = QKeySequence(Qt::ALT | caption[amp + 1].toUpper().unicode())
                          .toString(QKeySequence::PortableText);
        }
        return key;
    }

    QPointer<QAction> action_;
    QPointer<QWidget> owner_;
};

// The status item: a status bar whose children are its three values.
class StatusItemAccessible : public MenuItemAccessible {
  public:
    using MenuItemAccessible::MenuItemAccessible;

    // The number is fixed, even if a value object should be absent; child() then finds a null
    // object.
    int childCount() const override { return kStatusValues; }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= kStatusValues) return nullptr;
        // The values are QObjects below the action, and the query brings Factory to build a
        // StatusValueAccessible for each.
        return QAccessible::queryAccessibleInterface(Values().value(index));
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child ? static_cast<int>(Values().indexOf(child->object())) : -1;
    }
    QString text(QAccessible::Text t) const override {
        // Only a name is given here; the numbers themselves are read from the three children.
        return t == QAccessible::Name ? QStringLiteral("Selection and caret") : QString();
    }
    QAccessible::Role role() const override { return QAccessible::StatusBar; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid())
            s.invalid = true;
        else if (!owner_->testAttribute(Qt::WA_WState_Visible))
            s.invisible = true;
        return s;
    }
    // Hides the action interface the base class offers, so the status item is not presented as
    // something to press.
    void* interface_cast(QAccessible::InterfaceType) override { return nullptr; }

  private:
    QList<QObject*> Values() const {
        // Starts with three nulls and fills them by the index each object carries, so neither the
        // order of the children nor other children of the action matter.
        QList<QObject*> values(kStatusValues, nullptr);
        if (!action_) return values;
        for (QObject* o : action_->children()) {
            const QVariant index = o->property(kStatusValueProperty);
            if (index.isValid() && index.toInt() >= 0 && index.toInt() < kStatusValues)
                values[index.toInt()] = o;
        }
        return values;
    }
};

// One part of the status text: its name, and the part itself as its text and value.
QString StatusValue(const QAction* item, int index) {
    // The parts are separated by two spaces: "12  0x1F  3/40" gives "12", "0x1F" and "3/40". With
    // any other number of parts each value is empty, so no part is read under the wrong name.
    const QStringList parts = item->text().split("  ", Qt::SkipEmptyParts);
    return parts.size() == kStatusValues ? parts[index].trimmed() : QString();
}

class StatusValueAccessible : public QAccessibleInterface, public QAccessibleTextInterface {
  public:
    explicit StatusValueAccessible(QObject* value) : value_(value) {}

    // A value is valid only while its object lives and still has an action as its parent.
    bool isValid() const override { return value_ && Item(); }
    QObject* object() const override { return value_; }
    QWindow* window() const override { return WindowOf(OwnerOf(Item())); }
    QAccessibleInterface* parent() const override {
        // The parent is the action's interface, which Factory makes a StatusItemAccessible, so
        // that going up from a value and down again leads to the same objects.
        return QAccessible::queryAccessibleInterface(Item());
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        if (!isValid()) return {};
        // Asks isValid() first because Index() reads the value object without testing it.
        if (t == QAccessible::Name) return kStatusValueNames[Index()];
        if (t == QAccessible::Value) return Value();
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    // The three values are parts of one caption and have no place of their own, so each reports
    // the rectangle of the whole item.
    QRect rect() const override { return isValid() ? ItemRect(OwnerOf(Item()), Item()) : QRect(); }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.readOnly = true;
        // A value has no visibility of its own; it follows the widget that shows the item.
        QWidget* owner = OwnerOf(Item());
        if (!owner || !owner->testAttribute(Qt::WA_WState_Visible)) s.invisible = true;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        // As with the menu items, the cast gives the address of the text interface inside this
        // object. Without it a reader would see the value but could not read it as text.
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return nullptr;
    }

    // The value as read-only text.
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override {
        const QString v = Value();
        // A negative or too large end means the end of the text. For "0x1F", 2 and -1 give "1F"; a
        // start of 9 is drawn back to 4 and gives an empty text.
        if (end < 0 || end > v.size()) end = static_cast<int>(v.size());
        start = std::clamp(start, 0, end);
        return v.mid(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(Value().size()); }
    // Single characters have no known position, so this is empty and offsetAtPoint finds none.
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }

  private:
    // The link goes through the QObject parent, set when MarkStatusItem creates the value. Giving
    // the value another parent would make it invalid.
    QAction* Item() const { return value_ ? qobject_cast<QAction*>(value_->parent()) : nullptr; }
    // The clamp keeps the index inside kStatusValueNames and the parts of the text, whatever the
    // property holds.
    int Index() const { return std::clamp(value_->property(kStatusValueProperty).toInt(), 0, 2); }
    // Read from the action's text on each call, so there is no stored copy that could fall behind
    // the status line.
    QString Value() const { return Item() ? StatusValue(Item(), Index()) : QString(); }

    QPointer<QObject> value_;
};

// A menu bar whose children are its items in order, then the bar of the items right of the
// menus when it stands in this bar's corner (Qt's own would find only menu items, so a screen
// reader would never reach the status items).
class BarAccessible : public QAccessibleWidget {
  public:
    explicit BarAccessible(QMenuBar* bar) : QAccessibleWidget(bar, QAccessible::MenuBar) {}
    int childCount() const override {
        // The corner bar counts as one more child after the actions: with 5 actions and a corner
        // there are 6 children, and index 5 is the corner. child() and indexOfChild() must keep to
        // the same numbering.
        return static_cast<int>(Bar()->actions().size()) + (Corner() ? 1 : 0);
    }
    QAccessibleInterface* child(int index) const override {
        const QList<QAction*> actions = Bar()->actions();
        if (index >= 0 && index < actions.size())
            return QAccessible::queryAccessibleInterface(actions[index]);
        // Reached only past the actions; without a status bar in the corner this index has no
        // child.
        if (index == actions.size() && Corner())
            return QAccessible::queryAccessibleInterface(Corner());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        // The corner is a widget, not an action, so it is tested before the search among the
        // actions.
        if (Corner() && child->object() == Corner())
            return static_cast<int>(Bar()->actions().size());
        // An object that is not an action casts to null, which is not in the list and gives -1.
        return static_cast<int>(Bar()->actions().indexOf(qobject_cast<QAction*>(child->object())));
    }
    QString text(QAccessible::Text t) const override {
        // Only the status bar gets a fixed name; the main menu bar keeps the one Qt gives it.
        if (t == QAccessible::Name && Bar()->objectName() == kStatusBarName)
            return QStringLiteral("Status");
        return QAccessibleWidget::text(t);
    }

  private:
    // The constructor takes only a QMenuBar, so the widget can be cast without a test.
    QMenuBar* Bar() const { return static_cast<QMenuBar*>(widget()); }
    // Another widget in the corner is not counted as a child; only one that MarkStatusBar has
    // named is.
    QWidget* Corner() const {
        QWidget* corner = Bar()->cornerWidget(Qt::TopRightCorner);
        return corner && corner->objectName() == kStatusBarName ? corner : nullptr;
    }
};

// Qt calls this with the name of the object's class and then of its base classes, until a factory
// answers. Null means that others may answer.
QAccessibleInterface* Factory(const QString& className, QObject* object) {
    if (className == QLatin1String("QAction")) {
        auto* action = static_cast<QAction*>(object);
        QWidget* owner = OwnerOf(action);
        if (!owner) return nullptr;  // not ours: Qt's own
        // Tested before the general case because a status item has an owner too and would
        // otherwise become an ordinary menu item.
        if (action->property(kStatusItemProperty).toBool())
            return new StatusItemAccessible(action, owner);
        return new MenuItemAccessible(action, owner);
    }
    // Every QObject can arrive under this class name, so the index property is what singles out
    // the status values.
    if (className == QLatin1String("QObject") && object->property(kStatusValueProperty).isValid())
        return new StatusValueAccessible(object);
    if (className == QLatin1String("QMenuBar")) {
        auto* bar = static_cast<QMenuBar*>(object);
        const QWidget* corner = bar->cornerWidget(Qt::TopRightCorner);
        // Either bar qualifies: the status bar itself, or the menu bar that holds it in its
        // corner. Other menu bars are left to Qt.
        if (bar->objectName() == kStatusBarName ||
            (corner && corner->objectName() == kStatusBarName))
            return new BarAccessible(bar);
    }
    return nullptr;
}

}  // namespace

void InstallMenuAccessibility() {
    // A static local is initialised once, so further calls do not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}

void MarkMenuItem(QAction* item, QWidget* owner) {
    // This property makes the item ours: without it Factory turns the item down. The item's data
    // must be set before this call, since the number is read below to find a fixed name.
    item->setProperty(kOwnerProperty, QVariant::fromValue<QObject*>(owner));
    // The items right of the menus whose captions are signs or short words.
    static const struct {
        std::uint16_t id;
        const char* name;
        const char* description;
    } kSigns[] = {
        {cmd::kRecentPrevious, "Previous recent file", ""},
        {cmd::kRecentNext, "Next recent file", ""},
        {cmd::kInsIndicator, "Insert mode", ""},
        {cmd::kUp, "Up", "Caret to the start"},
        {cmd::kDn, "Down", "Caret to the end"},
    };
    const int id = item->data().toInt();
    // Items not in the table get no fixed name and are named from their caption when asked.
    for (const auto& sign : kSigns)
        if (sign.id == id) SetAccessibleItemName(item, sign.name, sign.description);
}

void SetAccessibleItemName(QAction* item, const QString& name, const QString& description) {
    item->setProperty(kNameProperty, name);
    // An empty description is not stored, so the item falls back to the one worked out from its
    // state or caption. It does not clear a description set earlier.
    if (!description.isEmpty()) item->setProperty(kDescriptionProperty, description);
}

void MarkStatusItem(QAction* item, QWidget* owner) {
    // Sets the owner first, which Factory needs before it looks at the status property.
    MarkMenuItem(item, owner);
    item->setProperty(kStatusItemProperty, true);
    QObject* values[kStatusValues];
    for (int i = 0; i < kStatusValues; ++i) {
        // The item is the parent, so it deletes the values with itself, and a value finds its
        // action through it. The handler below can therefore keep the plain pointers.
        values[i] = new QObject(item);
        values[i]->setObjectName(kStatusValueNames[i]);
        values[i]->setProperty(kStatusValueProperty, i);
    }
    // A screen reader that shows or speaks a value hears of each change.
    QObject::connect(item, &QAction::changed, item, [item, values] {
        for (int i = 0; i < kStatusValues; ++i) {
            const QString now = StatusValue(item, i);
            const QString before = values[i]->property(kShownProperty).toString();
            // The signal comes for any change of the action, its enabled state included, so only
            // parts whose text differs go on. From "12  0x1F  3/40" to "12  0x1F  4/40" only the
            // line is announced.
            if (now == before) continue;
            // Stored even when no screen reader is active, so that one started later gets the
            // right earlier text with its first event. It is set on the value and not on the item,
            // so it does not raise the signal again.
            values[i]->setProperty(kShownProperty, now);
            if (!QAccessible::isActive()) continue;
            QAccessibleTextUpdateEvent event(values[i], 0, before, now);
            QAccessible::updateAccessibility(&event);
        }
    });
}

void MarkStatusBar(QMenuBar* bar) {
    // Name the bar before its interface is first asked for: Qt keeps an interface once built, and
    // Factory chooses by this name.
    bar->setObjectName(kStatusBarName);
}

QString AccessibleItemName(std::uint16_t id, const QString& caption) {
    // The empty slots come first, since their captions hold nothing worth reading out.
    if (IsEmptySlot(id, caption)) return QStringLiteral("Empty slot");
    if (id == cmd::kClipPreview) {
        // The caption of this item is the clipboard's text, so mnemonics are not removed: an "&"
        // in it is read as it stands.
        const QString preview = caption.trimmed();
        return preview.isEmpty() ? QStringLiteral("Clipboard holds no text")
                                 : QStringLiteral("Clipboard: ") + preview;
    }
    // Bookmarks are handled before the tab is looked for, because their key stands at the head of
    // the caption and not after a tab.
    if (IsBookmark(id)) return WithoutMnemonics(BookmarkPath(caption));
    // The Function Keys list: the key and what it does, both heard.
    if (id == cmd::kInert && caption.contains(u'\t'))
        return BeforeTab(caption).trimmed() + u' ' + AfterTab(caption).trimmed();
    // The usual case: "&Open\tCtrl+O" gives "Open". The shortcut is reported through the key
    // binding or the description instead.
    return WithoutMnemonics(BeforeTab(caption)).trimmed();
}

QString AccessibleItemDescription(std::uint16_t id, const QString& caption) {
    // For these items the text after the tab is already part of the name and would be heard twice.
    if (id == cmd::kInert) return {};
    // Shortcut text that is more than the key: the modifiers that choose a variant
    // ("Ctrl,Shift", "Ctrl+U,Shift").
    const QString shortcut = AfterTab(caption).trimmed();
    // A plain shortcut such as "Ctrl+O" is left out when the command has a key binding, which says
    // the same. It is returned when no binding is known, or when a comma shows that it lists more
    // than one key.
    if (!shortcut.isEmpty() && (AccessibleKeyBinding(id).isEmpty() || shortcut.contains(u',')))
        return shortcut;
    return {};
}

QString AccessibleKeyBinding(std::uint16_t id) {
    // Built at the first call and kept, so later changes to the table would not be seen.
    static const std::map<std::uint16_t, QString> keys = [] {
        std::map<std::uint16_t, QString> m;
        const auto text = [](const QKeySequence& k) {
            return k.toString(QKeySequence::PortableText);
        };
        // The keys the Edit control and the window take before the table.
        m[cmd::kUndo] = text(QKeySequence(Qt::CTRL | Qt::Key_Z));
        m[cmd::kCut] = text(QKeySequence(Qt::CTRL | Qt::Key_X));
        m[cmd::kCopy] = text(QKeySequence(Qt::CTRL | Qt::Key_C));
        m[cmd::kPaste] = text(QKeySequence(Qt::CTRL | Qt::Key_V));
        m[cmd::kDelete] = text(QKeySequence(Qt::Key_Delete));
        m[cmd::kSelectAll] = text(QKeySequence(Qt::CTRL | Qt::Key_A));
        // The keys set above stay, because a command already in the map is passed over.
        for (const AcceleratorRow& row : Accel1()) {
            if (m.count(row.id)) continue;  // the first row of a command names its key
            // A row holds either a key code with its modifiers or a character. A character may
            // have several sequences, of which the first is taken.
            m[row.id] = row.type == AcceleratorRow::VirtKey
                            ? text(VirtualKeySequence(row.key, row.shift, row.ctrl, row.alt))
                            : text(CharacterSequences(row.key, row.alt).front());
        }
        return m;
    }();
    const auto it = keys.find(id);
    // A command without a key gives an empty text, which the callers take as "no binding".
    return it == keys.end() ? QString() : it->second;
}

// Only recent file and bookmark numbers can be empty slots; any other item counts as filled, even
// with an empty caption.
bool IsEmptySlot(std::uint16_t id, const QString& caption) {
    if (IsRecentSlot(id)) {
        const QString text = caption.trimmed();
        // A slot that holds only the ">" sign has no file name and counts as empty as well.
        return text.isEmpty() || text == ">";
    }
    // Uses the same path as the name does, so a bookmark with only its "Alt+&1" head is empty.
    if (IsBookmark(id)) return BookmarkPath(caption).isEmpty();
    return false;
}

}  // namespace vemlo
